/*
 * Exercises os::File, liba::read_text and os::find_files against real files below a scratch
 * folder. A case prepares its input with scratch::write_bytes or std::filesystem, which do not go
 * through the code under test, then compares return values, positions and the bytes left on disk.
 * The same file is named as dir / "x" for the host and as wpath("x") for the runtime. An os::File
 * reports a failed open through has_errors, so cases look at that first, and inner blocks close
 * one file before the next open. The finder cases share one folder tree built in SetUp and judge a
 * walk by the callbacks it made.
 */
#include "runtime/file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/finder.h"
#include "runtime/text_file.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public scratch::Test {};

// A failed open does not throw: the object keeps its error text, and the calls below answer 0 or
// false. Even seek(0), which asks for the start, is refused.
TEST_F(FileTest, MissingFileIsInertAndSaysWhy) {
    os::File file(wpath("missing.bin"), os::File::kRead);
    ASSERT_TRUE(file.has_errors());
    EXPECT_EQ(file.get_errors(), std::vector<std::wstring>{L"can't open file"});
    char buffer[4] = {};
    EXPECT_EQ(file.read(buffer, 4), 0);
    EXPECT_EQ(file.write("ab", 2), 0);
    EXPECT_EQ(file.skip(3), 0);
    EXPECT_EQ(file.get_size(), 0u);
    EXPECT_FALSE(file.seek(0));
    EXPECT_EQ(file.tell(), 0u);
    EXPECT_FALSE(file.flush());
    EXPECT_FALSE(fs::exists(dir / "missing.bin")) << "reading never creates";
}

TEST_F(FileTest, AFolderCannotBeOpenedAsAFile) {
    fs::create_directory(dir / "folder");
    for (int mode : {0, 1, 2, 3}) {
        os::File file(wpath("folder"), mode);
        EXPECT_TRUE(file.has_errors()) << "mode " << mode;
    }
}

TEST_F(FileTest, ModesCreateEmptyAndAppend) {
    scratch::write_bytes(dir / "f.bin", "0123456789");
    {
        // The block closes the file at its end, so the bytes are compared after the close and the
        // next open does not meet a writer that is still active.
        os::File append(wpath("f.bin"), os::File::kAppend);
        ASSERT_FALSE(append.has_errors());
        EXPECT_EQ(append.tell(), 10u) << "append starts at the end";
        EXPECT_EQ(append.write("AB", 2), 2);
        char c;
        EXPECT_EQ(append.read(&c, 1), 0) << "append is write only";
    }
    EXPECT_EQ(scratch::read_bytes(dir / "f.bin"), "0123456789AB");
    {
        // Mode 3 keeps the 12 bytes already there and starts at 0. Writing "xy" at position 2
        // overwrites in place, giving "01xy456789AB", so the first four bytes read back as "01xy".
        os::File both(wpath("f.bin"), 3);
        ASSERT_FALSE(both.has_errors());
        EXPECT_EQ(both.tell(), 0u);
        EXPECT_TRUE(both.seek(2));
        EXPECT_EQ(both.write("xy", 2), 2);
        EXPECT_TRUE(both.seek(0));
        // One byte more than is read, zeroed, so the text is terminated when it becomes a
        // std::string.
        char buffer[5] = {};
        EXPECT_EQ(both.read(buffer, 4), 4);
        EXPECT_EQ(std::string(buffer), "01xy");
    }
    {
        // Opening alone empties the file; nothing is written before the size is checked.
        os::File write(wpath("f.bin"), os::File::kWrite);
        ASSERT_FALSE(write.has_errors());
        EXPECT_EQ(write.get_size(), 0u) << "mode 1 empties an existing file";
    }
    EXPECT_EQ(fs::file_size(dir / "f.bin"), 0u);
    {
        // The ".." is not folded away as text: the host has to enter new/ first, so the open fails
        // although the folder that would hold g.bin exists.
        os::File created(wpath("new/../g.bin"), 7);  // any other mode: read and write, created
        EXPECT_TRUE(created.has_errors()) << "the folder new/ does not exist";
        os::File made(wpath("g.bin"), 7);
        EXPECT_FALSE(made.has_errors());
    }
    EXPECT_TRUE(fs::exists(dir / "g.bin"));
}

// A file open for writing is shared for reading only: a second writer, in this process or
// another, fails and leaves the file as the first writer keeps writing it.
TEST_F(FileTest, ASecondWriterFailsAndEmptiesNothing) {
    // The modes of the two openers, and whether the second one is expected to get the file.
    struct Case {
        const char* name;
        int first, second;
        bool second_opens;
    };
    // Two writing modes exclude each other in the pairs listed, also when neither would have
    // emptied the file first. A reader on either side is let in.
    const Case cases[] = {
        {"write then write", os::File::kWrite, os::File::kWrite, false},
        {"write then append", os::File::kWrite, os::File::kAppend, false},
        {"write then read and write", os::File::kWrite, os::File::kReadWrite, false},
        {"append then write", os::File::kAppend, os::File::kWrite, false},
        {"read and write then write", os::File::kReadWrite, os::File::kWrite, false},
        {"write then read", os::File::kWrite, os::File::kRead, true},
        {"read then write", os::File::kRead, os::File::kWrite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "shared.txt";
        // Each row starts from an empty file, so an appending first writer begins at position 0
        // like the others and the expected text is the same for them.
        scratch::write_bytes(path, "");
        os::File first(wpath("shared.txt"), c.first);
        ASSERT_FALSE(first.has_errors());
        if (c.first != os::File::kRead) {
            ASSERT_EQ(first.write("first ", 6), 6);
        }
        // The second opener is another process, as a second start of the program is.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child reports through its exit status, 0 for opened and 1 for refused. It leaves
        // with _exit so that it does not go on to run the rest of the tests or the destructors of
        // objects copied from the parent.
        if (pid == 0) {
            os::File second(wpath("shared.txt"), c.second);
            if (!second.has_errors() && c.second != os::File::kRead)
                second.write("second", 6);
            ::_exit(second.has_errors() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status) == 0, c.second_opens);
        if (c.first != os::File::kRead) {
            // The first writer goes on at position 6, so 6 + 5 bytes make "first still". Had the
            // second opener emptied the file, a writer that keeps its position would leave six
            // zero bytes before "still".
            ASSERT_EQ(first.write("still", 5), 5);
            EXPECT_EQ(scratch::read_bytes(path), "first still") << "nothing emptied, no hole";
            // In this process too.
            os::File again(wpath("shared.txt"), c.second);
            EXPECT_EQ(again.has_errors(), !c.second_opens);
            EXPECT_EQ(scratch::read_bytes(path), "first still");
        }
    }
    {
        // The last row lets the child write into the file beside a mere reader, so finding it
        // empty below shows that this open also truncated it.
        os::File after(wpath("shared.txt"), os::File::kWrite);
        EXPECT_FALSE(after.has_errors()) << "once the first writer closed the file";
    }
    EXPECT_EQ(scratch::read_bytes(dir / "shared.txt"), "");
}

TEST_F(FileTest, PositionsSkipAndReadAtTheEnd) {
    scratch::write_bytes(dir / "f.bin", "abcdefgh");
    // Backslashes reach the host as "/".
    std::wstring path = wpath("f.bin");
    // Turns the whole path around, the leading separator included.
    std::replace(path.begin(), path.end(), L'/', L'\\');
    os::File file(path, os::File::kRead);
    ASSERT_FALSE(file.has_errors());
    EXPECT_EQ(file.get_size(), 8u);
    // skip answers the distance really moved. From 3, -2 leads to 1; from there -5 would lead to
    // -4, so the move is refused as a whole, not cut short at 0, and the position stays 1.
    EXPECT_EQ(file.skip(3), 3);
    EXPECT_EQ(file.tell(), 3u);
    EXPECT_EQ(file.skip(-2), -2);
    EXPECT_EQ(file.tell(), 1u);
    EXPECT_EQ(file.skip(-5), 0) << "cannot move before the start";
    EXPECT_EQ(file.tell(), 1u);
    EXPECT_EQ(file.skip(0), 0);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, 0), 0);
    // Seven of the eight bytes remain after position 1. A short count is the normal answer for a
    // request that reaches past the end.
    EXPECT_EQ(file.read(buffer, 16), 7);
    EXPECT_EQ(std::string(buffer), "bcdefgh");
    EXPECT_EQ(file.read(buffer, 16), 0) << "at the end";
    EXPECT_EQ(file.write("x", 1), 0) << "read only";
}

TEST_F(FileTest, ReadTextTellsWideFromNarrow) {
    // wide is the expected return value; narrow and text are the expected results for the output
    // that the answer selects.
    struct Case {
        const char* name;
        std::string bytes;
        bool wide;
        std::string narrow;
        std::wstring text;
    };
    // Text counts as wide when it starts with the bytes FF FE and its size is even; the rest is
    // handed over as raw bytes, mark included. Lengths are given where a literal holds zero bytes,
    // which would otherwise end it. In the surrogate row the units D83D and DE35 combine to
    // 0x10000 + (0x3D << 10) + 0x235 = 0x1F635.
    const Case cases[] = {
        {"empty file", "", false, "", L""},
        {"only the mark", "\xFF\xFE", true, "", L""},
        {"utf-16le", std::string("\xFF\xFEH\0i\0", 6), true, "", L"Hi"},
        {"surrogate pair", std::string("\xFF\xFE\x3D\xD8\x35\xDE", 6), true, "", L"\U0001F635"},
        {"big-endian mark is narrow", std::string("\xFE\xFF\0H", 4), false,
         std::string("\xFE\xFF\0H", 4), L""},
        {"odd size is narrow", std::string("\xFF\xFEH\0i", 5), false,
         std::string("\xFF\xFEH\0i", 5), L""},
        {"one byte", "x", false, "x", L""},
        {"utf-8", "Men\xC3\xBC", false, "Men\xC3\xBC", L""},
    };
    for (const Case& c : cases) {
        scratch::write_bytes(dir / "t.txt", c.bytes);
        os::File file(wpath("t.txt"), os::File::kRead);
        // Both outputs start with a marker text, so the checks can tell an output that was set to
        // empty from one that was not touched.
        std::string narrow = "unchanged";
        std::wstring wide = L"unchanged";
        EXPECT_EQ(liba::read_text(file, narrow, wide), c.wide) << c.name;
        if (c.wide) {
            EXPECT_EQ(wide, c.text) << c.name;
            EXPECT_EQ(narrow, "unchanged") << c.name;
        } else {
            EXPECT_EQ(wide, L"unchanged") << c.name;
            // An empty file is the exception: narrow keeps its old text instead of becoming empty.
            EXPECT_EQ(narrow, c.bytes.empty() ? std::string("unchanged") : c.narrow) << c.name;
        }
    }
}

TEST_F(FileTest, ReadTextStartsAtThePositionAndHonoursTheLimit) {
    // Eight bytes: "ab", the mark at position 2, then "OK" in two-byte units. Whether the text is
    // wide is decided at the current position, not at the start of the file.
    scratch::write_bytes(dir / "t.txt", std::string("ab\xFF\xFEO\0K\0", 8));
    os::File file(wpath("t.txt"), os::File::kRead);
    ASSERT_TRUE(file.seek(2));
    EXPECT_EQ(liba::read_text_wide(file), L"OK");
    ASSERT_TRUE(file.seek(2));
    // The limit counts bytes and includes the mark: FF FE plus one unit leaves just "O".
    EXPECT_EQ(liba::read_text_wide(file, 4), L"O");
    ASSERT_TRUE(file.seek(20));  // past the end: nothing to read
    std::string narrow = "unchanged";
    std::wstring wide;
    EXPECT_FALSE(liba::read_text(file, narrow, wide));
    EXPECT_EQ(narrow, "unchanged");
    ASSERT_TRUE(file.seek(0));
    // The two bytes before the mark carry no mark themselves, so they are taken as narrow text.
    EXPECT_EQ(liba::read_text_wide(file, 2), L"ab") << "narrow text is widened";
}

TEST_F(FileTest, ReadTextWideOfAnInertFileIsEmpty) {
    os::File file(wpath("missing.txt"), os::File::kRead);
    EXPECT_EQ(liba::read_text_wide(file), L"");
}

// Records every call, and can refuse one name to stop the walk of its directory.
class RecordingFinder : public os::Finder {
public:
    // The call is recorded before the answer, so a refused path is in the list too. The test for
    // an empty stop_at is needed because searching for an empty text finds it at 0, which would
    // refuse every path.
    bool on_file(const std::wstring& path) override {
        calls.push_back(L"file " + path);
        return path.find(stop_at) == std::wstring::npos || stop_at.empty();
    }
    bool on_directory(const std::wstring& path) override {
        calls.push_back(L"dir " + path);
        return path.find(stop_at) == std::wstring::npos || stop_at.empty();
    }
    // Hosts list folders in no fixed order, so expectations compare a sorted copy. Sorting goes by
    // character code, which puts "B.SKIN" before "a.skin".
    std::vector<std::wstring> sorted() const {
        auto c = calls;
        std::sort(c.begin(), c.end());
        return c;
    }
    // Part of a path to refuse; empty refuses nothing.
    std::wstring stop_at;
    std::vector<std::wstring> calls;
};

class FinderTest : public scratch::Test {
protected:
    // The base has to run first, since the folders are made below its dir. Blue.d and B.SKIN are
    // there for the dot in a folder name and for matching without case.
    void SetUp() override {
        scratch::Test::SetUp();
        root = wpath("skins");
        for (const char* d : {"skins/Blue.d", "skins/green", "skins/green/deep"}) {
            fs::create_directories(dir / d);
        }
        for (const char* f : {"skins/a.skin", "skins/B.SKIN", "skins/notes.txt",
                              "skins/green/g.skin", "skins/green/deep/d.skin"}) {
            scratch::write_bytes(dir / f, "x");
        }
    }
    std::wstring root;
};

TEST_F(FinderTest, MasksMatchWithoutCaseAndFoldersAreNeverFiles) {
    RecordingFinder finder;
    // The first mask selects files and the second folders; the second matches no folder here, so
    // no "dir" call is expected.
    EXPECT_TRUE(os::find_files(finder, root, L"*.skin", L"find.nothing", false));
    EXPECT_EQ(finder.sorted(), (std::vector<std::wstring>{L"file " + root + L"\\B.SKIN",
                                                          L"file " + root + L"\\a.skin"}));
}

TEST_F(FinderTest, RecursiveWalkVisitsEverySubfolderButNotDotEntries) {
    os::FinderCollector collector;
    RecordingFinder finder;
    // The trailing "/" must not show up in the results: names are joined to the folder with a
    // single backslash.
    EXPECT_TRUE(os::find_files(finder, root + L"/", L"*.skin", L"*", true));
    const std::wstring g = root + L"\\green";
    EXPECT_EQ(finder.sorted(),
              (std::vector<std::wstring>{
                  L"dir " + root + L"\\Blue.d", L"dir " + g, L"dir " + g + L"\\deep",
                  L"file " + root + L"\\B.SKIN", L"file " + root + L"\\a.skin",
                  L"file " + g + L"\\deep\\d.skin", L"file " + g + L"\\g.skin"}));

    EXPECT_TRUE(os::find_files(collector, root, L"*", L"*", true));
    EXPECT_EQ(collector.paths.size(), 5u) << "files only, every level";
}

TEST_F(FinderTest, AFalseAnswerEndsOnlyThatFoldersWalk) {
    RecordingFinder finder;
    finder.stop_at = L"g.skin";
    // This relies on a folder's files being offered before its subfolders are entered.
    os::find_files(finder, root, L"*.skin", L"*", true);
    const auto calls = finder.sorted();
    // green's own walk ends at g.skin, so its subfolder deep is never reached ...
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"dir " + root + L"\\green\\deep"), 0);
    // ... while the parent goes on with its other folders.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"dir " + root + L"\\Blue.d"), 1);
}

TEST_F(FinderTest, EmptyDirectoryMeansTheCurrentOneAndBareNames) {
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the expectation
    // and later cases are not affected.
    fs::current_path(dir / "skins");
    os::FinderCollector collector;
    os::find_files(collector, L"", L"*.txt", L"find.nothing", false);
    fs::current_path(before);
    EXPECT_EQ(collector.paths, std::vector<std::wstring>{L"notes.txt"});
}

TEST_F(FinderTest, AMissingFolderGivesNoCalls) {
    RecordingFinder finder;
    // A folder that cannot be listed counts as a finished walk, not as a failure.
    EXPECT_TRUE(os::find_files(finder, wpath("nowhere"), L"*", L"*", true));
    EXPECT_TRUE(finder.calls.empty());
}

TEST_F(FinderTest, AttributesTellFoldersFromFiles) {
    EXPECT_TRUE(os::is_directory(root));
    EXPECT_TRUE(os::is_directory(root + L"\\green\\"));  // one trailing separator is ignored
    EXPECT_FALSE(os::is_directory(root + L"/a.skin"));
    EXPECT_NE(os::get_file_attributes(root + L"/a.skin"), os::kInvalidFileAttributes);
    EXPECT_EQ(os::get_file_attributes(root + L"/a.skin") & os::kFileAttributeDirectory, 0u);
    // A missing path has its own value, which is_directory must not mistake for a folder although
    // it tests attribute bits.
    EXPECT_EQ(os::get_file_attributes(root + L"/none.skin"), os::kInvalidFileAttributes);
    EXPECT_FALSE(os::is_directory(root + L"/none"));
}

}  // namespace
