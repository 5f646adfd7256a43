// The recursive directory walk over loops of symbolic links.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "runtime/finder.h"
#include "runtime/strings.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;

class FinderFaults : public scratch::Test {
protected:
    // The alarm signal ends the whole process by default, so TearDown cancels it before it can
    // strike a later case.
    void SetUp() override {
        scratch::Test::SetUp();
        ::alarm(30);  // a walk that never ends fails the test instead of hanging it
    }
    void TearDown() override { ::alarm(0); }
};

TEST_F(FinderFaults, LinkLoopsAreWalkedOnceAndLinksToOtherFoldersFollowed) {
    const fs::path root = dir / "skins";
    for (const char* d : {"a", "b", "c/deep"})
        fs::create_directories(root / d);
    for (const char* f : {"top.skin", "a/a.skin", "b/b.skin", "c/deep/d.skin"})
        scratch::write_bytes(root / f, "x");
    fs::create_directories(dir / "elsewhere");
    scratch::write_bytes(dir / "elsewhere" / "e.skin", "x");
    // Three kinds of loop follow: an absolute link to the root, a relative one whose ".." is
    // resolved from b and so also means the root, and two links that name only each other and
    // never reach a folder. The link in c/deep leads out of the tree and is no loop.
    fs::create_directory_symlink(root, root / "a" / "up");
    fs::create_directory_symlink("..", root / "b" / "parent");
    fs::create_directory_symlink(root / "c" / "ping", root / "c" / "pong");
    fs::create_directory_symlink(root / "c" / "pong", root / "c" / "ping");
    fs::create_directory_symlink(dir / "elsewhere", root / "c" / "deep" / "more");

    os::FinderCollector collector;
    EXPECT_TRUE(
        os::find_files(collector, liba::narrow_to_wide(root.string()), L"*.skin", L"*", true));
    // Only the last part of each path is kept, because the route through a link may vary. Repeated
    // names stay in the list, so a folder walked twice would make the comparison fail.
    std::vector<std::wstring> names;
    for (const auto& p : collector.paths)
        names.push_back(p.substr(p.find_last_of(L"\\/") + 1));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::wstring>{L"a.skin", L"b.skin", L"d.skin", L"e.skin", L"top.skin"}));
}

TEST_F(FinderFaults, FolderIdentityIsTheSameThroughALink) {
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    scratch::write_bytes(dir / "file", "x");
    const auto real = os::folder_identity(liba::narrow_to_wide((dir / "real").string()));
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(os::folder_identity(liba::narrow_to_wide((dir / "link").string())), real);
    EXPECT_NE(os::folder_identity(liba::narrow_to_wide(dir.string())), real);
    // Only folders have an identity; a plain file and a missing path both give an empty optional.
    EXPECT_FALSE(os::folder_identity(liba::narrow_to_wide((dir / "file").string())));
    EXPECT_FALSE(os::folder_identity(liba::narrow_to_wide((dir / "missing").string())));
}

}  // namespace
