// Opening paths that are no regular files, as a skins folder may hold them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_io.h"
#include "platform/text_encoding.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;
using platform::FileOpenMode;

class FileFaults : public scratch::Test {
protected:
    void SetUp() override {
        scratch::Test::SetUp();
        ::alarm(30);  // an open that blocks fails the test instead of hanging it
    }
    void TearDown() override { ::alarm(0); }
    std::wstring wide(const fs::path& p) { return platform::utf8_to_wide(p.string()); }
};

TEST_F(FileFaults, FifosFoldersAndDevicesAreRefusedWithoutBlocking) {
    const fs::path fifo = dir / "fifo.skin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directories(dir / "folder.skin");
    const fs::path regular = dir / "plain.skin";
    std::ofstream(regular) << "bytes";
    fs::create_symlink(regular, dir / "link.skin");
    struct Case {
        fs::path path;
        FileOpenMode mode;
        bool opens;
    };
    const Case cases[] = {
        {fifo, FileOpenMode::kRead, false},
        {fifo, FileOpenMode::kWrite, false},
        {fifo, FileOpenMode::kAppend, false},
        {dir / "folder.skin", FileOpenMode::kRead, false},
        {"/dev/zero", FileOpenMode::kRead, false},  // endless
        {regular, FileOpenMode::kRead, true},
        {dir / "link.skin", FileOpenMode::kRead, true},  // a link to a file is that file
        {regular, FileOpenMode::kAppend, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " mode " + std::to_string(static_cast<int>(c.mode)));
        const int fd = platform::file_open(wide(c.path), c.mode);
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0) {
            // Reads block again as usual once open.
            char byte = 0;
            if (c.mode == FileOpenMode::kRead) {
                EXPECT_EQ(platform::file_read(fd, &byte, 1), 1);
            }
            platform::file_close(fd);
        }
    }
}

}  // namespace
