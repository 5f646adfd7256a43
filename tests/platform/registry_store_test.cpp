#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/runtime/scratch.h"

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

class RegistryStore : public scratch::Test {
protected:
    fs::path file() const { return registry / "HKEY_CURRENT_USER.reg"; }

    std::optional<RegistryValue> read(const std::wstring& key, const std::wstring& name) {
        std::optional<RegistryValue> value;
        platform::registry_read(RegistryRoot::kCurrentUser, key, name, false, value);
        return value;
    }

    void write_file(const std::string& bytes) {
        fs::create_directories(registry);
        scratch::write_bytes(file(), bytes);
    }
};

TEST_F(RegistryStore, EnvironmentPutsEveryRootInOneFolder) {
    EXPECT_EQ(platform::registry_file(RegistryRoot::kCurrentUser), file().string());
    EXPECT_EQ(platform::registry_file(RegistryRoot::kLocalMachine),
              (registry / "HKEY_LOCAL_MACHINE.reg").string());
}

TEST_F(RegistryStore, WritesARegeditFileThatReadsBack) {
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Zorquin", L"Log",
                                         dword(1)));
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser,
                                         L"Software\\Zorquin\\Metronome", L"Skin",
                                         text(L"C:\\a \"b\"\n\u00FC")));
    ASSERT_TRUE(
        platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"", text(L"def")));
    EXPECT_EQ(scratch::read_bytes(file()),
              "REGEDIT4\n"
              "\n[HKEY_CURRENT_USER\\Software]\n@=\"def\"\n"
              "\n[HKEY_CURRENT_USER\\Software\\Zorquin]\n\"Log\"=dword:00000001\n"
              "\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\n"
              "\"Skin\"=\"C:\\\\a \\\"b\\\"\\n\xC3\xBC\"\n");
    const auto skin = read(L"software\\zorquin\\METRONOME", L"skin");
    ASSERT_TRUE(skin.has_value());
    EXPECT_EQ(skin->text, L"C:\\a \"b\"\n\u00FC");
    EXPECT_EQ(read(L"Software\\Zorquin\\", L"Log")->dword, 1u) << "a trailing separator is fine";
}

TEST_F(RegistryStore, HandEditedFilesAreReadAndTheirOtherValuesKept) {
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
    EXPECT_EQ(read(L"Software\\Zorquin", L"Flicker")->dword, 10u);
    EXPECT_EQ(read(L"Software\\Zorquin", L"Blob")->type, RegistryValue::Type::kOther);
    EXPECT_EQ(read(L"Software\\Zorquin\\Metronome", L"Skin")->text, L"night.skin");

    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Zorquin", L"Log",
                                         dword(0)));
    const std::string rewritten = scratch::read_bytes(file());
    EXPECT_NE(rewritten.find("\"Blob\"=hex:01,02,03\n"), std::string::npos)
        << "values of other types survive a rewrite\n"
        << rewritten;
    EXPECT_NE(rewritten.find("[HKEY_CURRENT_USER\\software\\ZORQUIN\\Metronome]"),
              std::string::npos)
        << "keys keep the case they were made with";
    EXPECT_EQ(read(L"Software\\Zorquin", L"Log")->dword, 0u);
}

TEST_F(RegistryStore, ADamagedFileIsMovedAsideNeverOverwrittenAndReported) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\Software]\n"},
        {"value before any key", "REGEDIT4\n\"Log\"=dword:1\n"},
        {"key of another root", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n"},
        {"bad number", "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"Log\"=dword:12345678Z\n"},
        {"unclosed string", "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"Skin\"=\"abc\n"},
        {"stray text", "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\nLog=1\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        write_file(c.bytes);
        testing::internal::CaptureStderr();
        std::optional<RegistryValue> value;
        EXPECT_TRUE(
            platform::registry_read(RegistryRoot::kCurrentUser, L"Software", L"Log", true, value))
            << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(value.has_value()) << c.name << ": starts from the defaults";
        EXPECT_NE(said.find(file().string()), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find("defaults"), std::string::npos) << c.name << ": " << said;
        const fs::path aside =
            registry / ("HKEY_CURRENT_USER.reg.damaged" + (i == 0 ? "" : "." + std::to_string(i)));
        EXPECT_EQ(scratch::read_bytes(aside), c.bytes) << c.name << ": kept as it was";
        EXPECT_NE(scratch::read_bytes(file()).rfind("REGEDIT4\n", 0), std::string::npos)
            << c.name << ": a fresh file replaced it";
    }
    EXPECT_EQ(scratch::read_bytes(registry / "HKEY_CURRENT_USER.reg.damaged"), cases[0].bytes)
        << "the first copy was never overwritten";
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

    std::string old_bytes(before.size() + 16, '\0');
    const ssize_t n = ::pread(old_fd, old_bytes.data(), old_bytes.size(), 0);
    ::close(old_fd);
    ASSERT_GE(n, 0);
    old_bytes.resize(static_cast<size_t>(n));
    EXPECT_EQ(old_bytes, before);
    struct stat new_stat {};
    ASSERT_EQ(::stat(file().c_str(), &new_stat), 0);
    EXPECT_NE(new_stat.st_ino, old_stat.st_ino);
    EXPECT_FALSE(fs::exists(registry / "HKEY_CURRENT_USER.reg.tmp"));
    EXPECT_EQ(read(L"Software", L"A")->dword, 1u);
    EXPECT_EQ(read(L"Software", L"B")->dword, 2u);
}

TEST_F(RegistryStore, ReadingWithoutCreateLeavesNoTrace) {
    EXPECT_FALSE(read(L"Software\\Zorquin", L"Log").has_value());
    EXPECT_FALSE(platform::registry_subkeys(RegistryRoot::kCurrentUser, L"Software").has_value());
    EXPECT_FALSE(fs::exists(registry));
}

TEST_F(RegistryStore, AStoreThatCannotBeWrittenFails) {
    scratch::write_bytes(registry, "a file where the folder should be");
    EXPECT_FALSE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software", L"A", dword(1)));
    std::optional<RegistryValue> value;
    EXPECT_FALSE(
        platform::registry_read(RegistryRoot::kCurrentUser, L"Software", L"A", true, value));
}

TEST_F(RegistryStore, MalformedKeyPathsAreRefused) {
    for (const wchar_t* key : {L"\\Software", L"Software\\\\Zorquin"}) {
        EXPECT_FALSE(platform::registry_write(RegistryRoot::kCurrentUser, key, L"A", dword(1)))
            << key;
    }
}

// Reads of a file unchanged for a while come from memory; they must still see every change.
TEST_F(RegistryStore, RememberedReadsSeeEveryLaterChange) {
    auto age_file = [this] {
        const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
        ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), old_times, 0), 0);
    };
    ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Race", L"mine0",
                                         dword(7)));
    for (int round = 0; round < 3; ++round) {
        age_file();
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 7u) << "round " << round;
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 7u) << "round " << round;
        EXPECT_FALSE(read(L"Software\\Race", L"other").has_value());
        EXPECT_FALSE(read(L"Software\\Elsewhere", L"mine0").has_value());

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execl(METRONOME_CORE_PROBE, METRONOME_CORE_PROBE, "write", "mine", "1",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 0u) << "round " << round;

        age_file();
        EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 0u) << "round " << round;
        ASSERT_TRUE(platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Race",
                                             L"mine0", dword(7)));
    }
    // Edited in place by hand (same size, same inode): still seen.
    age_file();
    EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 7u);
    std::string bytes = scratch::read_bytes(file());
    bytes.replace(bytes.find("dword:00000007"), 14, "dword:00000009");
    const int fd = ::open(file().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    EXPECT_EQ(read(L"Software\\Race", L"mine0")->dword, 9u);
}

TEST_F(RegistryStore, TwoProcessesWritingAtOnceLoseNothing) {
    const int kCount = 40;
    std::vector<pid_t> children;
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
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (const wchar_t* prefix : {L"first", L"second", L"third"}) {
        for (int i = 0; i < kCount; ++i) {
            const auto value = read(L"Software\\Race", prefix + std::to_wstring(i));
            ASSERT_TRUE(value.has_value()) << prefix << i;
            EXPECT_EQ(value->dword, static_cast<uint32_t>(i));
        }
    }
}

}  // namespace
