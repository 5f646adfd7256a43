/*
 * Exercises the registry store through real files in a scratch folder, comparing the bytes on disk
 * as well as the values read back. Calls are made in the test process itself, in a forked child
 * whose stderr goes to a file, or by a separate probe program that stands for another process
 * writing the same store. The children also take on file size limits and a change of user, which
 * must not leak into the test process. The lock wait and the umask belong to the whole process, so
 * tests that change them set them again at their end. Several tests put files in place behind the
 * store's back, then check what it reads, keeps, moves aside or refuses.
 */
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/scratch.h"
#include "tests/support/text_count.h"

namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;
using platform::RegistryValue;

RegistryValue dword(uint32_t v) {
    RegistryValue value;
    value.type = RegistryValue::Type::kDword;
    value.dword = v;
    return value;
}

RegistryValue text(const std::wstring& t) {
    RegistryValue value;
    value.type = RegistryValue::Type::kString;
    value.text = t;
    return value;
}

// The folder that holds the store is registry and its parent is dir, both from scratch::Test.
// Tests put things in dir that must not be counted among the store's own files, such as a child's
// stderr.
class RegistryStore : public scratch::Test {
protected:
    fs::path file() const { return registry / "HKEY_CURRENT_USER.reg"; }

    // Passes false for the create flag, so a lookup adds no key. The success result is dropped: an
    // empty optional means either that the value is missing or that the read failed, and a test
    // that must tell them apart calls registry_read itself.
    std::optional<RegistryValue> read(const std::wstring& key, const std::wstring& name) {
        std::optional<RegistryValue> value;
        platform::registry_read(RegistryRoot::kCurrentUser, key, name, false, value);
        return value;
    }

    // Goes past the store and its lock, as an editor would. The folder is made first because many
    // tests remove it between cases.
    void write_file(const std::string& bytes) {
        fs::create_directories(registry);
        scratch::write_bytes(file(), bytes);
    }
};

// The probe, in a process of its own, writes "mine0" = 0 under Software\Race; true when it
// ended well.
bool another_process_writes_mine0() {
    // The probe is executed rather than merely forked, so it starts without anything the store has
    // remembered in this process.
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // If the exec fails the child leaves with 127, which the parent sees as failure. Leaving by
    // _exit keeps the child from running the test program's exit handlers or flushing its copied
    // output buffers a second time.
    if (pid == 0) {
        ::execl(METRONOME_CORE_PROBE, METRONOME_CORE_PROBE, "write", "mine", "1",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is checked first; a probe
    // killed by a signal counts as failed.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(RegistryStore, EnvironmentPutsEveryRootInOneFolder) {
    EXPECT_EQ(platform::registry_file(RegistryRoot::kCurrentUser), file().string());
    EXPECT_EQ(platform::registry_file(RegistryRoot::kLocalMachine),
              (registry / "HKEY_LOCAL_MACHINE.reg").string());
}

TEST_F(RegistryStore, WritesARegeditFileThatReadsBack) {
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Zorquin", L"Log",
                                         dword(1)));
    // The text holds a backslash, quotes, a line feed and a letter outside ASCII. The first three
    // must be escaped to stay on one line inside quotes, and the letter is expected as the two
    // UTF-8 bytes C3 BC.
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser,
                                         L"Software\\Zorquin\\Metronome", L"Skin",
                                         text(L"C:\\a \"b\"\n\u00FC")));
    // An empty value name is the key's default value, stored as @. It is written last, yet its
    // section comes first in the expected bytes, ahead of the subkeys written before it.
    ASSERT_TRUE(
        platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"", text(L"def")));
    EXPECT_EQ(scratch::read_bytes(file()),
              "REGEDIT4\n"
              "\n[HKEY_CURRENT_USER\\Software]\n@=\"def\"\n"
              "\n[HKEY_CURRENT_USER\\Software\\Zorquin]\n\"Log\"=dword:00000001\n"
              "\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\n"
              "\"Skin\"=\"C:\\\\a \\\"b\\\"\\n\xC3\xBC\"\n");
    // Keys and value names are looked up without regard to case, though the file keeps the
    // spelling they were written with.
    const auto skin = read(L"software\\zorquin\\METRONOME", L"skin");
    ASSERT_TRUE(skin.has_value());
    EXPECT_EQ(skin->text, L"C:\\a \"b\"\n\u00FC");
    EXPECT_EQ(read(L"Software\\Zorquin\\", L"Log")->dword, 1u) << "a trailing separator is fine";
}

TEST_F(RegistryStore, HandEditedFilesAreReadAndTheirOtherValuesKept) {
    // Gathers what a hand-edited file may hold: a byte order mark, a comment before the header,
    // CRLF line ends, spaces around the equals sign, a short number, a hex value continued on a
    // second line, and a section spelt in another case with no empty line before it.
    const std::string hand =
        "\xEF\xBB\xBF; edited by hand\r\n"
        "REGEDIT4\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Zorquin]\r\n"
        "  \"Log\" = dword:1\r\n"
        "\"Flicker\"=dword:0000000A\r\n"
        "\"Blob\"=hex:01,02,\\\r\n"
        "  03\r\n"
        "[hkey_current_user\\software\\ZORQUIN\\Metronome]\r\n"
        "\"Skin\"=\"night.skin\"\r\n";
    write_file(hand);
    EXPECT_EQ(read(L"Software\\Zorquin", L"Log")->dword, 1u);
    // The digits after dword: are hexadecimal, so 0000000A reads as 10.
    EXPECT_EQ(read(L"Software\\Zorquin", L"Flicker")->dword, 10u);
    // A value of a type the store does not interpret is still reported as present, with the type
    // kOther, rather than as missing or as damage.
    EXPECT_EQ(read(L"Software\\Zorquin", L"Blob")->type, RegistryValue::Type::kOther);
    EXPECT_EQ(read(L"Software\\Zorquin\\Metronome", L"Skin")->text, L"night.skin");

    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Zorquin", L"Log",
                                         dword(0)));
    // Only the changed line is new; the mark, the comment, the line ends, the values of other
    // types and the keys as they were spelt are kept byte for byte.
    std::string expected = hand;
    const std::string log_line = "  \"Log\" = dword:1";
    // The changed line is written afresh in the store's own form: the indent and the spaces around
    // the equals sign go, and the number gets eight digits. The CRLF is not part of log_line, so
    // it must survive.
    expected.replace(expected.find(log_line), log_line.size(), "\"Log\"=dword:00000000");
    EXPECT_EQ(scratch::read_bytes(file()), expected);
    EXPECT_EQ(read(L"Software\\Zorquin", L"Log")->dword, 0u);
}

// Line ends as hand editing and conversions leave them: a file is read, a key added after its
// last line reads back, and what was there is kept.
TEST_F(RegistryStore, OddLineEndsAreReadAndAKeyAddedAfterThemReadsBack) {
    struct Case {
        const char* name;
        std::string eol;            // between the lines
        std::string last_line_end;  // after the last
    };
    // The last line end is varied apart from the others because a new section is added right
    // behind it. Without a proper line break there, the new text would run on from the last value.
    for (const Case& c :
         {Case{"no line end at the end", "\r\n", ""}, Case{"a lone CR at the end", "\r\n", "\r"},
          Case{"two CRs at the end", "\r\n", "\r\r"},
          Case{"CRLF converted twice", "\r\r\n", "\r\r\n"}}) {
        SCOPED_TRACE(c.name);
        // Takes away the lock and any .damaged copy of the case before, so the check for a
        // .damaged file speaks for this case alone.
        fs::remove_all(registry);
        const std::string hand = "REGEDIT4" + c.eol + "[HKEY_CURRENT_USER]" + c.eol +
                                 "\"Other\"=\"a\"" + c.last_line_end;
        write_file(hand);
        ASSERT_TRUE(read(L"", L"Other").has_value());
        EXPECT_EQ(read(L"", L"Other")->text, L"a");
        ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Zorquin",
                                             L"Log", dword(7)));
        const auto log = read(L"Software\\Zorquin", L"Log");
        ASSERT_TRUE(log.has_value());
        EXPECT_EQ(log->dword, 7u);
        EXPECT_EQ(read(L"", L"Other")->text, L"a");
        EXPECT_FALSE(fs::exists(file().string() + ".damaged"));
        // Only the first hand.size() bytes are compared. How the store ends the last line and lays
        // out the new section after it is left open here.
        EXPECT_EQ(scratch::read_bytes(file()).substr(0, hand.size()), hand) << "kept as it was";
    }
}

TEST_F(RegistryStore, ADamagedFileIsMovedAsideNeverOverwrittenAndReported) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each entry breaks one rule of the format. In "bad number" a letter follows the eight digits,
    // and in "key of another root" the section is well formed but belongs in the other root's
    // file.
    const Case cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\Software]\n"},
        {"value before any key", "REGEDIT4\n\"Log\"=dword:1\n"},
        {"key of another root", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n"},
        {"bad number", "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"Log\"=dword:12345678Z\n"},
        {"unclosed string", "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"Skin\"=\"abc\n"},
        {"stray text", "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\nLog=1\n"},
    };
    // The folder is not emptied between cases, on purpose: each damaged file must find a free name
    // beside the copies already set aside.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        write_file(c.bytes);
        testing::internal::CaptureStderr();
        std::optional<RegistryValue> value;
        // With the create flag set, the read succeeds although the file was damaged: the bad file
        // is moved away, the key is made in a fresh one, and the value is simply absent.
        EXPECT_TRUE(
            platform::registry_read(RegistryRoot::kCurrentUser, L"Software", L"Log", true, value))
            << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(value.has_value()) << c.name << ": starts from the defaults";
        // The message has to name the file and say that defaults are used, so that the user can
        // find the settings that seem lost.
        EXPECT_NE(said.find(file().string()), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find("defaults"), std::string::npos) << c.name << ": " << said;
        // The first copy is named .damaged and later ones get a number: for i = 0 nothing is
        // added, for i = 1 the name ends in .damaged.1, and the sixth case ends in .damaged.5.
        const fs::path aside =
            registry / ("HKEY_CURRENT_USER.reg.damaged" + (i == 0 ? "" : "." + std::to_string(i)));
        EXPECT_EQ(scratch::read_bytes(aside), c.bytes) << c.name << ": kept as it was";
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the file begins with the header.
        EXPECT_NE(scratch::read_bytes(file()).rfind("REGEDIT4\n", 0), std::string::npos)
            << c.name << ": a fresh file replaced it";
    }
    EXPECT_EQ(scratch::read_bytes(registry / "HKEY_CURRENT_USER.reg.damaged"), cases[0].bytes)
        << "the first copy was never overwritten";
}

// An import deletes with "[-KEY]" and "name"=-; in a stored file those lines delete nothing,
// set nothing, and are kept like every other line.
TEST_F(RegistryStore, DeletionLinesAreKeptAndSetNothing) {
    struct Case {
        const char* name;
        std::string lines;  // under [HKEY_CURRENT_USER\Software\Other]
        const wchar_t* key;
        const wchar_t* value;
        // An empty optional means the value must not be found, which differs from finding an empty
        // string.
        std::optional<std::wstring> reads;
    };
    // In the first case the value line below the deletion section must not turn up under the key
    // named there. In the last case the deletion comes after a real value of the same name, and
    // the earlier value still counts.
    const Case cases[] = {
        {"key deletion", "[-HKEY_CURRENT_USER\\Software\\Gone]\n\"x\"=\"1\"\n", L"Software\\Gone",
         L"x", std::nullopt},
        {"value deletion", "\"d\"=-\n\"x\"=\"1\"\n", L"Software\\Other", L"d", std::nullopt},
        {"value deletion after the value", "\"d\"=\"kept\"\n\"d\" = -\n", L"Software\\Other", L"d",
         L"kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(registry);
        const std::string bytes =
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n" + c.lines +
            "\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\n\"TempoBPM\"=dword:00000064\n";
        write_file(bytes);
        testing::internal::CaptureStderr();
        const auto tempo = read(L"Software\\Zorquin\\Metronome", L"TempoBPM");
        ASSERT_TRUE(tempo.has_value());
        // The stored 00000064 is hexadecimal for 100; writing 101 below turns it into 00000065.
        EXPECT_EQ(tempo->dword, 100u);
        const auto value = read(c.key, c.value);
        // Compares optionals as a whole, so a value that should be missing and one that reads
        // differently both fail here.
        EXPECT_EQ(value ? std::optional<std::wstring>(value->text) : std::nullopt, c.reads);
        ASSERT_TRUE(platform::registry_write(
            RegistryRoot::kCurrentUser, L"Software\\Zorquin\\Metronome", L"TempoBPM", dword(101)));
        // Silence matters as much as the bytes: neither the reads nor the save may report deletion
        // lines as damage.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        std::string expected = bytes;
        // Only the eight digits differ, since the line was already in the form the store writes.
        // The deletion lines must come through the save unchanged.
        expected.replace(expected.find("00000064"), 8, "00000065");
        EXPECT_EQ(scratch::read_bytes(file()), expected);
        EXPECT_FALSE(fs::exists(registry / "HKEY_CURRENT_USER.reg.damaged"));
    }
}

TEST_F(RegistryStore, SavingReplacesTheFileAsAWhole) {
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(1)));
    const std::string before = scratch::read_bytes(file());
    // A reader that opened the old file keeps seeing it complete: the new one is renamed over
    // it, never written in place.
    const int old_fd = ::open(file().c_str(), O_RDONLY);
    ASSERT_GE(old_fd, 0);
    struct stat old_stat {};
    ASSERT_EQ(::fstat(old_fd, &old_stat), 0);
    // A temporary file left by a crash mid-save is neither read nor in the way.
    scratch::write_bytes(registry / "HKEY_CURRENT_USER.reg.tmp", "garbage");

    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"B", dword(2)));

    // The buffer has 16 bytes more than the old content, so that text added to the old file in
    // place would make the read longer and fail the comparison.
    std::string old_bytes(before.size() + 16, '\0');
    const ssize_t n = ::pread(old_fd, old_bytes.data(), old_bytes.size(), 0);
    ::close(old_fd);
    ASSERT_GE(n, 0);
    old_bytes.resize(static_cast<size_t>(n));
    EXPECT_EQ(old_bytes, before);
    struct stat new_stat {};
    ASSERT_EQ(::stat(file().c_str(), &new_stat), 0);
    // The save took place while old_fd was still open, so the old inode could not be freed and its
    // number given to the new file. Different numbers therefore prove a different file.
    EXPECT_NE(new_stat.st_ino, old_stat.st_ino);
    // The save uses up the temporary name, so the leftover garbage is gone along with it.
    EXPECT_FALSE(fs::exists(registry / "HKEY_CURRENT_USER.reg.tmp"));
    EXPECT_EQ(read(L"Software", L"A")->dword, 1u);
    EXPECT_EQ(read(L"Software", L"B")->dword, 2u);
}

TEST_F(RegistryStore, ReadingWithoutCreateLeavesNoTrace) {
    EXPECT_FALSE(read(L"Software\\Zorquin", L"Log").has_value());
    EXPECT_FALSE(platform::registry_subkeys(RegistryRoot::kCurrentUser, L"Software").has_value());
    // Not even the folder may appear, which also rules out a lock file left by a mere lookup.
    EXPECT_FALSE(fs::exists(registry));
}

TEST_F(RegistryStore, AStoreThatCannotBeWrittenFails) {
    // A plain file takes the folder's name, so the folder can be neither made nor entered. Both a
    // write and a read that has to create the key must then report failure.
    scratch::write_bytes(registry, "a file where the folder should be");
    EXPECT_FALSE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(1)));
    std::optional<RegistryValue> value;
    EXPECT_FALSE(
        platform::registry_read(RegistryRoot::kCurrentUser, L"Software", L"A", true, value));
}

TEST_F(RegistryStore, MalformedKeyPathsAreRefused) {
    // Both paths contain an empty key name, one at the front and one in the middle. A single
    // trailing separator is accepted, as an earlier test shows.
    for (const wchar_t* key : {L"\\Software", L"Software\\\\Zorquin"}) {
        EXPECT_FALSE(platform::registry_write(RegistryRoot::kCurrentUser, key, L"A", dword(1)))
            << key;
    }
}

// Reads of a file unchanged for a while come from memory; they must still see every change.
TEST_F(RegistryStore, RememberedReadsSeeEveryLaterChange) {
    // Sets the access and modification times far back, so the file looks long unchanged and reads
    // may come from memory. An ASSERT inside the lambda leaves only the lambda: the test records
    // the failure and carries on.
    auto age_file = [this] {
        const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
        ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), old_times, 0), 0);
    };
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Race", L"mine0",
                                         dword(7)));
    // Each round starts with 7 stored, has the probe put 0 in its place, and writes 7 back for the
    // next round. Repeating it shows that a change is noticed after the memory has been filled
    // again, not just the first time.
    for (int round = 0; round < 3; ++round) {
        age_file();
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 7u) << "round " << round;
        // The same read twice in a row: if the first one fills the memory, the second is answered
        // from it.
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 7u) << "round " << round;
        // Misses are asked for as well, since a remembered file must not answer with a value of
        // another name or from another key.
        EXPECT_FALSE(read(L"Software\\Race", L"other").has_value());
        EXPECT_FALSE(read(L"Software\\Elsewhere", L"mine0").has_value());

        ASSERT_TRUE(another_process_writes_mine0());
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 0u) << "round " << round;

        age_file();
        // The file is aged again after the probe's write, so the new content, not the earlier 7,
        // must be what is remembered.
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 0u) << "round " << round;
        ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Race",
                                             L"mine0", dword(7)));
    }
    // Edited in place by hand (same size, same inode): still seen.
    age_file();
    EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 7u);
    std::string bytes = scratch::read_bytes(file());
    // Old and new text are both 14 characters, 6 for "dword:" and 8 digits, so the file keeps its
    // size.
    bytes.replace(bytes.find("dword:00000007"), 14, "dword:00000009");
    // Opened without O_TRUNC and written from offset 0, the file keeps its inode. With the size
    // equal too, its timestamps are what is left to show the change.
    const int fd = ::open(file().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 9u);
}

TEST_F(RegistryStore, TwoProcessesWritingAtOnceLoseNothing) {
    const int kCount = 40;
    std::vector<pid_t> children;
    // The children are all started before any is waited for, so that their writes overlap. Each
    // uses a prefix of its own, so they compete for the file but not for a value.
    for (const char* prefix : {"first", "second", "third"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execl(METRONOME_CORE_PROBE, METRONOME_CORE_PROBE, "write", prefix,
                    std::to_string(kCount).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(pid);
    }
    // Every child must have ended well before the values are counted; otherwise a missing value
    // might only mean a write that never happened.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (const wchar_t* prefix : {L"first", L"second", L"third"}) {
        for (int i = 0; i < kCount; ++i) {
            // Each save replaces the whole file, so a process that saved from an outdated copy
            // would drop the others' values. All 3 times 40 names must be there, each holding its
            // own index.
            const auto value = read(L"Software\\Race", prefix + std::to_wstring(i));
            ASSERT_TRUE(value.has_value()) << prefix << i;
            EXPECT_EQ(value->dword, static_cast<uint32_t>(i));
        }
    }
}

// Hand-edited and imported files are ANSI text. Whatever the store does not change comes back
// byte for byte, and what it reads is the Windows-1252 text the bytes stand for.
TEST_F(RegistryStore, AnsiFilesAreReadAsWindows1252AndKeptByteForByte) {
    struct Case {
        const char* name;
        std::string file;
        std::wstring key, value_name, text;  // a value the file holds, as read
    };
    const std::string header = "REGEDIT4\r\n\r\n";
    // A hex escape in C++ takes in every hex digit that follows, so the literal is split after
    // \x93 to keep the 5 out of it. In the mixed case the bytes C3 BC are read as one UTF-8 letter
    // and the lone FC as Windows-1252, so three bytes give two letters.
    const Case cases[] = {
        {"Latin-1 in another program's value",
         header + "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Place\"=\"Caf\xE9\"\r\n",
         L"Software\\Other", L"Place", L"Caf\u00E9"},
        {"Windows-1252 quotes and euro sign",
         header + "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Price\"=\"\x93"
                  "5 \x80\x94\"\r\n",
         L"Software\\Other", L"Price", L"\u201C5 \u20AC\u201D"},
        {"Latin-1 in a key and a value name",
         header + "[HKEY_CURRENT_USER\\Software\\Caf\xE9]\r\n\"N\xFEme\"=\"x\"\r\n",
         L"Software\\Caf\u00E9", L"N\u00FEme", L"x"},
        {"UTF-8 and Latin-1 side by side",
         header + "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=\"\xC3\xBC\xFC\"\r\n",
         L"Software\\Other", L"A", L"\u00FC\u00FC"},
        {"our own key in Latin-1, a comment and no last line end",
         "REGEDIT4\n; mine\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\n"
         "\"Skin\"=\"Caf\xE9\"\n\"TempoBPM\"=dword:00000078",
         L"Software\\Zorquin\\Metronome", L"Skin", L"Caf\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.file);
        const auto value = read(c.key, c.value_name);
        ASSERT_TRUE(value.has_value());
        // The text is compared in decoded form, while the checks after it compare the undecoded
        // bytes; a store that turned the file into UTF-8 would pass here and fail there.
        EXPECT_EQ(value->text, c.text);
        // Storing what is already stored changes nothing.
        ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, c.key, c.value_name,
                                             text(c.text)));
        EXPECT_EQ(scratch::read_bytes(file()), c.file);
        // A changed setting of ours changes its own line only.
        ASSERT_TRUE(platform::registry_write(
            RegistryRoot::kCurrentUser, L"Software\\Zorquin\\Metronome", L"TempoBPM", dword(0x3C)));
        const std::string after = scratch::read_bytes(file());
        // Found only in the case that already holds the tempo; in the others the write has to add
        // the key.
        const size_t tempo = c.file.find("\"TempoBPM\"=dword:00000078");
        std::string expected = c.file;
        if (tempo != std::string::npos) {
            // The 25 characters are 10 for the quoted name, 1 for the equals sign, 6 for "dword:"
            // and 8 digits. The new value 0x3C is 60. That file has no last line end, and none may
            // be added.
            expected.replace(tempo, 25, "\"TempoBPM\"=dword:0000003c");
        } else {
            // Added lines take the line end the file already uses, so a CRLF file does not end up
            // mixed.
            const std::string eol = c.file.find("\r\n") != std::string::npos ? "\r\n" : "\n";
            expected += eol + "[HKEY_CURRENT_USER\\Software]" + eol + eol +
                        "[HKEY_CURRENT_USER\\Software\\Zorquin]" + eol + eol +
                        "[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]" + eol +
                        "\"TempoBPM\"=dword:0000003c" + eol;
            // A section such as Software\Other implies that Software exists, even without a
            // section of its own. The store then adds sections for Zorquin and Metronome but none
            // for Software.
            if (c.file.find("[HKEY_CURRENT_USER\\Software]") == std::string::npos &&
                c.file.find("\\Software\\") != std::string::npos) {
                // The parent is known from its subkey's section: only the new keys are added.
                expected = c.file + eol + "[HKEY_CURRENT_USER\\Software\\Zorquin]" + eol + eol +
                           "[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]" + eol +
                           "\"TempoBPM\"=dword:0000003c" + eol;
            }
        }
        EXPECT_EQ(after, expected);
        EXPECT_EQ(read(c.key, c.value_name)->text, c.text);
        // The last check that the added or changed line is not only in the right place but is also
        // understood when read.
        EXPECT_EQ(read(L"Software\\Zorquin\\Metronome", L"TempoBPM")->dword, 0x3Cu);
        EXPECT_FALSE(fs::exists(registry / "HKEY_CURRENT_USER.reg.damaged"));
    }
}

// A file name that is not UTF-8 reaches the store with its bytes as U+DC80..U+DCFF; they are
// stored as those bytes (never U+FFFD), which read back as the file's ANSI text.
TEST_F(RegistryStore, FileNameBytesThatAreNotUtf8AreStoredAsThoseBytes) {
    struct Case {
        const char* name;
        std::wstring stored;
        std::string bytes;  // the value's data in the file
        std::wstring reads;
    };
    // Each stored unit is 0xDC00 plus the raw byte, so DCE7 becomes the byte E7, which reads back
    // as a c with cedilla. What is read therefore differs from what was stored, while the bytes
    // stay the same. The literals are split where the next letter, such as the a of "ais", would
    // count as a hex digit.
    const Case cases[] = {
        {"a Latin-1 name",
         L"Fran\xDCE7"
         L"ais",
         "\"Fran\xE7"
         "ais\"",
         L"Fran\u00E7ais"},
        {"a Windows-1252 name",
         L"\xDC80 \xDC93"
         L"x",
         "\"\x80 \x93x\"", L"\u20AC \u201Cx"},
        {"beside UTF-8", L"\u00FC\xDCFC", "\"\xC3\xBC\xFC\"", L"\u00FC\u00FC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(registry);
        ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"Skin",
                                             text(c.stored)));
        // The whole file is compared, so an escape or a replacement character in place of the raw
        // byte would show.
        EXPECT_EQ(scratch::read_bytes(file()),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"Skin\"=" + c.bytes + "\n");
        const auto value = read(L"Software", L"Skin");
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->text, c.reads);
    }
}

// A section line cannot hold a line break: such a name would break the whole file.
TEST_F(RegistryStore, KeyNamesWithControlCharactersAreRefused) {
    ASSERT_TRUE(
        platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"Kept", dword(1)));
    const std::string before = scratch::read_bytes(file());
    // The null case gives its length, 8 for Software plus the separator, the a and the null, which
    // makes 11. Built from the bare literal, the string would stop before the null and name an
    // ordinary key.
    const struct {
        const char* name;
        std::wstring key;
    } cases[] = {
        {"line feed", L"Software\\a\nb"},
        {"carriage return", L"Software\\a\rb"},
        {"tab at the end", L"Software\\a\t"},
        {"escape", L"Software\\\x1B[0m"},
        {"null", std::wstring(L"Software\\a\0b", 11)},
        {"delete", L"Software\\a\x7F"},
        {"next line (C1)", L"Software\\a\x85"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(platform::registry_write(RegistryRoot::kCurrentUser, c.key, L"A", dword(2)));
        std::optional<RegistryValue> value;
        // A read with the create flag would have to write the section line too, so it is refused
        // like the write.
        EXPECT_FALSE(platform::registry_read(RegistryRoot::kCurrentUser, c.key, L"A", true, value));
        // Checked after both calls: a refusal must come before anything reaches the disk.
        EXPECT_EQ(scratch::read_bytes(file()), before);
    }
    EXPECT_EQ(read(L"Software", L"Kept")->dword, 1u);
    // A key a file already holds is written into as it is.
    write_file("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\a\tb\x81]\n");
    // The section line is already in the file, so nothing new has to be spelt out. Its byte 81 is
    // matched by U+0081, which shows that the rule is about creating such names, not about finding
    // them.
    EXPECT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\a\tb\u0081", L"A",
                                         dword(3)));
    EXPECT_EQ(read(L"Software\\a\tb\u0081", L"A")->dword, 3u);
    EXPECT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Caf\u00E9 [1]",
                                         L"line\nbreak", text(L"a\nb")))
        << "other characters, and line breaks in value names and data, are fine";
    // Case is ignored for accented letters too, and the brackets in the key name do not end its
    // section line early. A line break in a value name is acceptable because names and data are
    // quoted and escaped, unlike section lines.
    EXPECT_EQ(read(L"Software\\caf\u00C9 [1]", L"line\nbreak")->text, L"a\nb");
}

TEST_F(RegistryStore, AFileOfOnlyCommentsKeepsThemAndGetsItsHeader) {
    // There is no header here, yet this is not damage: the file holds no section or value, only a
    // byte order mark, a comment and an empty line.
    const std::string comments = "\xEF\xBB\xBF; my settings\r\n\r\n";
    write_file(comments);
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"", L"A", dword(1)));
    // The header goes between the byte order mark and the comment, because the mark has to stay at
    // the very start. An empty key path means the root itself, and the added lines use CRLF like
    // the rest.
    EXPECT_EQ(scratch::read_bytes(file()),
              "\xEF\xBB\xBFREGEDIT4\r\n; my settings\r\n\r\n\r\n"
              "[HKEY_CURRENT_USER]\r\n\"A\"=dword:00000001\r\n");
    EXPECT_EQ(read(L"", L"A")->dword, 1u);
    EXPECT_FALSE(fs::exists(registry / "HKEY_CURRENT_USER.reg.damaged"));
}

// What a child process said on stderr and whether its writes succeeded.
struct ChildRun {
    // Stays -1 when the child could not be started or did not exit normally, so a crash is not
    // mistaken for zero successful writes. It may also hold a special exit code from the prepare
    // step.
    int succeeded = -1;  // how many of its writes succeeded
    std::string err;
};

// Forks without exec, so the child begins with a copy of this process's store and then changes
// only its own. The number of good writes comes back as the exit status, so writes has to stay
// small: a status holds only 8 bits, and prepare may leave with a code of its own.
ChildRun in_child(const fs::path& err_file, const std::function<void()>& prepare, int writes) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened and put in place of stderr before prepare runs, since prepare may give up the
        // rights needed to open it, and its own messages should be caught too.
        const int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 2);
        prepare();
        int ok = 0;
        // Each write names a new value, Value0, Value1 and so on, so each of them needs a save of
        // its own.
        for (int i = 0; i < writes; ++i) {
            ok += platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Zorquin",
                                           L"Value" + std::to_wstring(i), dword(1))
                      ? 1
                      : 0;
        }
        ::_exit(ok);
    }
    ChildRun run;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.succeeded = WEXITSTATUS(status);
    // Read only after the wait, when the child can write no more.
    run.err = scratch::read_bytes(err_file);
    return run;
}

// A folder's permissions bind root only once it is another user: nobody.
constexpr int kCannotDropRoot = 99;

void drop_root() {
    // The group is changed first, because after setuid the process would no longer be allowed to
    // change it. A process that is not root needs no change, as permissions already bind it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(kCannotDropRoot);
}

using test_support::count;

TEST_F(RegistryStore, AFailedSaveIsSaidOnceWithItsReason) {
    // The two steps are kept apart because before arranges files from the test process, while
    // prepare changes limits or the user and so must stay in the child.
    struct Case {
        const char* name;
        std::function<void()> before;   // in this process
        std::function<void()> prepare;  // in the child, before its writes
        const char* reason;
    };
    const Case cases[] = {
        {"the settings file is a folder", [this] { fs::create_directories(file()); }, [] {},
         "Is a directory"},
        {"the disk is full",  // as far as this process may write: less than the store
         [this] {
             // Each of the 200 lines is at least 24 bytes, which makes 4800 or more, well over the
             // 2048 the child may write to one file.
             std::string big = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n";
             for (int i = 0; i < 200; ++i)
                 big += "\"Value" + std::to_string(i) + "\"=dword:00000000\n";
             write_file(big);
         },
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             // With SIGXFSZ ignored, going over the limit makes the write fail with an error
             // instead of killing the child. The limit holds for stderr.txt as well, as that is a
             // regular file.
             const rlimit limit{2048, 2048};  // the message on stderr still fits
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         "File too large"},
        {"the folder is read-only",
         [this] {
             fs::create_directories(registry);
             scratch::write_bytes(file(), "REGEDIT4\n");
             // Read and enter rights for others are needed because the child may be running as
             // another user: it must reach the file and fail only at writing to the folder.
             fs::permissions(registry, fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
         },
         [] { drop_root(); }, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(registry);
        c.before();
        const ChildRun run = in_child(dir / "stderr.txt", c.prepare, 3);
        // The child ended in drop_root before any write, so the case says nothing about the store
        // and is skipped.
        if (run.succeeded == kCannotDropRoot) {
            fs::permissions(registry, fs::perms::owner_all, fs::perm_options::add);
            std::printf("skipped \"%s\": root cannot become another user here\n", c.name);
            continue;
        }
        EXPECT_EQ(run.succeeded, 0);
        // Three writes fail for the same reason, but the message appears once.
        EXPECT_EQ(count(run.err, "could not be saved"), 1u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(file().string()), std::string::npos) << run.err;
        // Gives the write right back, without which the folder could not be cleared for the next
        // case or at the end of the test.
        fs::permissions(registry, fs::perms::owner_all, fs::perm_options::add);
    }
}

// A settings file too long to be one (a link to an endless device) is refused unread: said
// once, never moved aside nor replaced.
TEST_F(RegistryStore, AFileLongerThanAnySettingsFileIsRefusedAndKept) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a link to an endless device",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a file of more than 16 MiB",
         [](const fs::path& p) {
             scratch::write_bytes(p, "REGEDIT4\n");
             // One byte over 16 MiB, so the limit is tested right at its edge.
             fs::resize_file(p, (16 << 20) + 1);  // sparse: nothing much is written
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(registry);
        fs::create_directories(registry);
        c.make(file());
        // In a child, which says each fault once for itself.
        const ChildRun run = in_child(
            dir / "stderr.txt",
            [] {
                // The child reads first and then writes, so both paths meet the same oversized
                // file. A read that claims success ends the child with 50, which fails the
                // comparison with 0 below.
                std::optional<RegistryValue> value;
                if (platform::registry_read(RegistryRoot::kCurrentUser, L"Software", L"A", false,
                                            value))
                    ::_exit(50);
            },
            3);
        EXPECT_EQ(run.succeeded, 0) << "nothing read, nothing saved";
        EXPECT_EQ(count(run.err, "longer than 16 MiB"), 1u) << run.err;
        // Counts the prefix of the store's messages as well, so a second complaint in other words
        // would also be caught.
        EXPECT_EQ(count(run.err, "metronome:"), 1u) << run.err;
        // The child's stderr file lies in dir, outside this folder, and so does not count.
        EXPECT_EQ(std::distance(fs::directory_iterator(registry), fs::directory_iterator()), 2)
            << "only the file and its lock: nothing moved aside";
        // The link must still be there with its old target; a file must still have its full
        // length.
        if (fs::is_symlink(file())) {
            EXPECT_EQ(fs::read_symlink(file()), "/dev/zero");
        } else {
            EXPECT_EQ(fs::file_size(file()), (16u << 20) + 1);
        }
    }
}

TEST_F(RegistryStore, ADamagedFileInAReadOnlyFolderIsReportedOnce) {
    fs::create_directories(registry);
    scratch::write_bytes(file(), "not a registry file\n");
    fs::permissions(registry, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const ChildRun run = in_child(
        dir / "stderr.txt",
        [this] {
            drop_root();
            // Many reads of the same damaged file, followed by two writes: the reads together give
            // one message and the writes one of another kind.
            for (int i = 0; i < 45; ++i) {
                std::optional<RegistryValue> value;
                platform::registry_read(RegistryRoot::kCurrentUser, L"Software", L"Log", false,
                                        value);
            }
        },
        2);
    // Comes before the skip, which returns from the test at once and would leave a folder that
    // cannot be emptied.
    fs::permissions(registry, fs::perms::owner_all, fs::perm_options::add);
    if (run.succeeded == kCannotDropRoot)
        GTEST_SKIP() << "root cannot become another user here";
    EXPECT_EQ(run.succeeded, 0);
    EXPECT_EQ(count(run.err, "cannot be read"), 1u) << run.err;
    EXPECT_EQ(count(run.err, "could not be saved"), 1u) << run.err;
    // Moving a file aside needs write access to its folder, so the damaged file has to stay where
    // it is, unchanged.
    EXPECT_EQ(scratch::read_bytes(file()), "not a registry file\n");
}

// Settings kept elsewhere (a dotfiles repository) and linked in stay linked: the file the link
// names is replaced, in its own folder.
TEST_F(RegistryStore, ASettingsFileThatIsALinkIsWrittenThroughIt) {
    struct Case {
        const char* name;
        std::string link_text;  // relative to the registry folder, or absolute
        fs::path target;
        bool exists;
    };
    // A relative link counts from the folder it lies in, so ../dotfiles leads from registry to
    // dir/dotfiles. In "link to a link" the chain goes through hop.reg to user.reg, and the last
    // file is the one to be written.
    const Case cases[] = {
        {"relative link", "../dotfiles/user.reg", dir / "dotfiles" / "user.reg", true},
        {"absolute link", (dir / "dotfiles" / "abs.reg").string(), dir / "dotfiles" / "abs.reg",
         true},
        {"link to a link", "../dotfiles/hop.reg", dir / "dotfiles" / "user.reg", true},
        {"link to a missing file", "../dotfiles/new.reg", dir / "dotfiles" / "new.reg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(registry);
        fs::remove_all(dir / "dotfiles");
        fs::create_directories(registry);
        fs::create_directories(dir / "dotfiles");
        if (c.exists) {
            scratch::write_bytes(c.target,
                                 "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"A\"=\"b\"\n");
        }
        if (std::string(c.name) == "link to a link")
            fs::create_symlink("user.reg", dir / "dotfiles" / "hop.reg");
        fs::create_symlink(c.link_text, file());

        ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Zorquin",
                                             L"Log", dword(1)));
        // A rename onto the link's own name would have put a plain file in its place.
        EXPECT_TRUE(fs::is_symlink(file()));
        EXPECT_EQ(fs::read_symlink(file()).string(), c.link_text);
        const std::string stored = scratch::read_bytes(c.target);
        EXPECT_NE(stored.find("\"Log\"=dword:00000001"), std::string::npos) << stored;
        // Asks for equality rather than presence: where the target existed its old value must have
        // been kept, and where it did not there is nothing to find.
        EXPECT_EQ(c.exists, stored.find("\"A\"=\"b\"") != std::string::npos) << stored;
        EXPECT_EQ(read(L"Software\\Zorquin", L"Log")->dword, 1u);
        // The temporary file could have been made beside the link or beside its target, so both
        // folders are searched for leftovers.
        for (const fs::path& folder : {registry, dir / "dotfiles"}) {
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
        }
    }
}

// The file that replaces the settings file has its mode, whatever the umask: a private file
// stays private, a shared one stays shared.
TEST_F(RegistryStore, ASaveKeepsTheModeOfTheFileItReplaces) {
    struct Case {
        const char* name;
        fs::perms mode;
        bool behind_link;
    };
    using P = fs::perms;
    const Case cases[] = {
        {"private", P::owner_read | P::owner_write, false},
        {"private behind a link", P::owner_read | P::owner_write, true},
        {"group-writable", P::owner_read | P::owner_write | P::group_read | P::group_write, false},
    };
    // With this mask a newly created file loses its group write bit, so the group-writable case
    // passes only if the store sets the mode itself. The private cases catch the opposite, a new
    // file more open than the old one.
    const mode_t old_umask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(registry);
        fs::remove_all(dir / "dotfiles");
        fs::create_directories(registry);
        fs::create_directories(dir / "dotfiles");
        const fs::path target = c.behind_link ? dir / "dotfiles" / "user.reg" : file();
        scratch::write_bytes(target, "REGEDIT4\n");
        // A chmod is not subject to the umask, so the file starts with exactly the mode of the
        // case.
        fs::permissions(target, c.mode, fs::perm_options::replace);
        if (c.behind_link)
            fs::create_symlink("../dotfiles/user.reg", file());
        ASSERT_TRUE(
            platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(1)));
        EXPECT_NE(scratch::read_bytes(target).find("\"A\"=dword:00000001"), std::string::npos);
        EXPECT_EQ(fs::status(target).permissions(), c.mode);
    }
    ::umask(old_umask);
}

// Names beside the settings file that someone else could have made links of are never
// followed: neither the temporary file nor the lock writes through them.
TEST_F(RegistryStore, LinksPlantedAtTheTemporaryAndLockNamesAreNotFollowed) {
    fs::create_directories(registry);
    const fs::path victim = dir / "victim.txt";
    scratch::write_bytes(victim, "precious");
    fs::create_symlink(victim, registry / "HKEY_CURRENT_USER.reg.tmp");
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(1)));
    EXPECT_EQ(scratch::read_bytes(victim), "precious");
    // Had the planted link been used as the temporary file and renamed, the settings file would
    // now be a link to the victim.
    EXPECT_FALSE(fs::is_symlink(file()));
    EXPECT_EQ(read(L"Software", L"A")->dword, 1u);

    // Nothing exists at this path, so a lock file opened through the link with permission to
    // create would bring it into being.
    const fs::path missing = dir / "made-by-the-lock";
    // The write above left a lock file, which has to go before the link can take its name.
    fs::remove(registry / "HKEY_CURRENT_USER.reg.lock");
    fs::create_symlink(missing, registry / "HKEY_CURRENT_USER.reg.lock");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(2)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
    EXPECT_NE(said.find("could not be saved"), std::string::npos) << said;
    // The save refused for want of a lock changed nothing, and a plain read still works.
    EXPECT_EQ(read(L"Software", L"A")->dword, 1u);
}

// The file is read from disk once, and again only when another process changed it.
TEST_F(RegistryStore, AStoreIsReadAgainOnlyWhenTheFileChanged) {
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Race", L"mine0",
                                         dword(7)));
    // Non-blocking, so that draining the events ends with an error once none are left instead of
    // waiting for the next.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The folder is watched rather than the file, because each save puts a new file under the name
    // and a watch on the file would stay with the old one.
    ASSERT_GE(::inotify_add_watch(watch, registry.c_str(), IN_OPEN), 0);
    // Counts the opens since the last call and uses up their events, so each call starts a new
    // period. Opens of the lock or the temporary file carry other names and are not counted.
    auto opens_of_the_file = [&] {
        int n = 0;
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0 && std::string(e->name) == "HKEY_CURRENT_USER.reg")
                    ++n;
                // Events vary in length: the name follows the fixed part and takes len bytes,
                // padding included.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return n;
    };
    // Each round mixes a lookup, a write and a read that creates a key, so the file keeps
    // changing, but only by this process's own hand.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 7u);
        ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Race",
                                             L"n" + std::to_wstring(i), dword(i)));
        std::optional<RegistryValue> value;
        ASSERT_TRUE(platform::registry_read(
            RegistryRoot::kCurrentUser, L"Software\\New" + std::to_wstring(i), L"x", true, value));
    }
    EXPECT_EQ(opens_of_the_file(), 0) << "a file just written by this process is not read";

    ASSERT_TRUE(another_process_writes_mine0());
    // Called for its side effect: it clears the events, so the count below covers only what this
    // process opens.
    opens_of_the_file();  // the probe's own
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 0u);
    EXPECT_EQ(read(L"Software\\Race", L"n29")->dword, 29u);
    // Eleven reads follow the probe's write, and only the first needs the disk.
    EXPECT_EQ(opens_of_the_file(), 1) << "changed by another process: read once";
    ::close(watch);
}

TEST_F(RegistryStore, ALockHeldElsewhereFailsTheCallAfterAWait) {
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(1)));
    const int holder = ::open((registry / "HKEY_CURRENT_USER.reg.lock").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    // The lock from flock belongs to the open file description, so a descriptor opened here
    // conflicts with one the store opens itself, even within one process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // A short wait keeps the failing calls quick; the length of the wait itself is tested
    // separately.
    platform::registry_set_lock_wait(std::chrono::milliseconds(50));
    ::alarm(30);  // a call that waits for ever fails the test instead of hanging it
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(2)));
    EXPECT_FALSE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"B", dword(2)));
    std::optional<RegistryValue> value;
    EXPECT_FALSE(
        platform::registry_read(RegistryRoot::kCurrentUser, L"Software\\New", L"x", true, value));
    const std::string said = testing::internal::GetCapturedStderr();
    ::alarm(0);
    // Two writes and a creating read fail on the same lock, with one message for all three.
    EXPECT_EQ(count(said, "locked by another process"), 1u) << said;
    EXPECT_EQ(read(L"Software", L"A")->dword, 1u) << "a known state is still read";
    ::close(holder);
    // Closing the only descriptor released the lock, so the store must recover without being told.
    EXPECT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(3)));
    // The setting would otherwise carry over into the tests that run after this one in the same
    // process.
    platform::registry_set_lock_wait(std::chrono::seconds(3));
}

// A lock held for minutes costs one wait, not one per call; once the lock is got again, a call
// waits again.
TEST_F(RegistryStore, ALockHeldForLongIsWaitedForOnceUntilItIsGotAgain) {
    using Clock = std::chrono::steady_clock;
    // Long enough that three calls which merely try the lock fit well within it, so the two
    // behaviours can be told apart by the clock.
    const auto wait = std::chrono::milliseconds(1000);
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(1)));
    const int holder = ::open((registry / "HKEY_CURRENT_USER.reg.lock").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    platform::registry_set_lock_wait(wait);
    ::alarm(60);  // a call that waits for ever fails the test instead of hanging it
    testing::internal::CaptureStderr();
    auto write = [](uint32_t v) {
        return platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(v));
    };
    auto start = Clock::now();
    EXPECT_FALSE(write(2));
    EXPECT_GE(Clock::now() - start, wait) << "the first call waits";
    start = Clock::now();
    // Timed together: the three calls must take less than one wait between them, so none of them
    // may have waited in full.
    for (uint32_t v = 3; v < 6; ++v)
        EXPECT_FALSE(write(v));
    EXPECT_LT(Clock::now() - start, wait) << "the later calls only try";
    ::flock(holder, LOCK_UN);
    // This success is what brings the waiting back; the next call that finds the lock held must
    // wait its full time again.
    EXPECT_TRUE(write(6));
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    start = Clock::now();
    EXPECT_FALSE(write(7));
    EXPECT_GE(Clock::now() - start, wait) << "got once more: a call waits again";
    // The messages are not examined here; the call ends the capture and drops them.
    testing::internal::GetCapturedStderr();
    ::alarm(0);
    ::close(holder);
    // Of all the writes, 6 was the last to succeed; the failed 7 must have left no trace in memory
    // or on disk.
    EXPECT_EQ(read(L"Software", L"A")->dword, 6u);
    platform::registry_set_lock_wait(std::chrono::seconds(3));
}

}  // namespace
