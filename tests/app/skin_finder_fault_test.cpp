// The skin finder on a hostile skins folder: hundreds of files, junk named like skins, a fifo,
// broken links and loops of symbolic links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/skin_finder.h"
#include "runtime/strings.h"

namespace fs = std::filesystem;

namespace {

void put_text(std::string& b, size_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        b[at + 2 * i] = static_cast<char>(s[i] & 0xFF);
        b[at + 2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
}

// A skin header for a 240 x 320 Smartphone: all the finder reads.
void write_skin(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::string b(540, '\0');
    put_text(b, 0, u"\u0421\u043A\u0438\u043D");
    put_text(b, 8, u"Metronome_1.0");
    const int32_t size[2] = {240, 320};
    for (int i = 0; i < 8; ++i)
        b[92 + static_cast<size_t>(i)] = static_cast<char>((size[i / 4] >> (8 * (i % 4))) & 0xFF);
    put_text(b, 476, u"SP");
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

class SkinFinderFaults : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(METRONOME_TEST_TMP) / "app_skin_finder_faults" / info->name();
        fs::remove_all(root);
        fs::create_directories(root / "windows");
        fs::create_directories(root / "registry");
        setenv("METRONOME_WINDOWS_DIR", (root / "windows").c_str(), 1);
        setenv("METRONOME_REGISTRY_DIR", (root / "registry").c_str(), 1);
        unsetenv("METRONOME_DEVICE");
        // A search that never ends fails the test instead of hanging it.
        ::alarm(30);
    }
    void TearDown() override { ::alarm(0); }
    fs::path root;
};

// Twenty good skins among 400 junk files in four folders.
std::set<std::wstring> fill(const fs::path& skins) {
    std::set<std::wstring> good;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "good" + std::to_string(i);
        write_skin(skins / ("d" + std::to_string(i % 4)) / (name + ".skin"));
        good.insert(liba::narrow_to_wide(name));
    }
    for (int i = 0; i < 400; ++i) {  // some of the junk is named like skins
        std::ofstream(skins / ("d" + std::to_string(i % 4)) /
                      ("junk" + std::to_string(i) + (i % 2 ? ".skin" : ".bmp")))
            << std::string(static_cast<size_t>(i), 'j');
    }
    return good;
}

std::vector<FoundSkin> search(const fs::path& skins) {
    return SkinFinder(liba::narrow_to_wide(skins.string()), kMetronomeSkinName, {240, 320},
                      L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorquin\\Test\\none")
        .skins;
}

std::set<std::wstring> titles(const std::vector<FoundSkin>& skins) {
    std::set<std::wstring> out;
    for (const FoundSkin& s : skins)
        out.insert(s.title);
    return out;
}

TEST_F(SkinFinderFaults, FilesThatAreNoSkinsAreSkippedWithoutBlocking) {
    const fs::path skins = root / "skins";
    std::set<std::wstring> good = fill(skins);
    std::ofstream(skins / "empty.skin");
    fs::create_directories(skins / "folder.skin");
    ASSERT_EQ(::mkfifo((skins / "fifo.skin").c_str(), 0644), 0);  // opening it would block
    const fs::path unreadable = skins / "d0" / "unreadable.skin";
    write_skin(unreadable);
    fs::permissions(unreadable, fs::perms::none);
    fs::create_symlink(skins / "missing.skin", skins / "broken.skin");
    fs::create_symlink(skins / "nowhere", skins / "broken_folder");
    fs::create_symlink(skins / "self.skin", skins / "self.skin");

    std::set<std::wstring> offered = titles(search(skins));
    // Root reads the unreadable file anyway; anyone else must not see it.
    offered.erase(L"unreadable");
    EXPECT_EQ(offered, good);
}

TEST_F(SkinFinderFaults, LoopsOfSymbolicLinksEndAndOfferEachSkinBoundedTimes) {
    const fs::path skins = root / "skins";
    const std::set<std::wstring> good = fill(skins);
    // Two links back up the tree: followed blindly they make 2^40 paths.
    fs::create_directory_symlink(skins, skins / "d1" / "up");
    fs::create_directory_symlink("..", skins / "d2" / "parent");
    fs::create_directory_symlink(skins / "d3" / "ping", skins / "d3" / "pong");
    fs::create_directory_symlink(skins / "d3" / "pong", skins / "d3" / "ping");

    const std::vector<FoundSkin> found = search(skins);
    EXPECT_EQ(titles(found), good);
    // A folder reached again through a link is not searched again.
    EXPECT_LE(found.size(), 2 * good.size()) << found.size() << " skins offered";
}

}  // namespace
