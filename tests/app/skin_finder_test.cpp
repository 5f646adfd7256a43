// Which skins the finder offers, from which places and in which order.
#include "app/skin_finder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/registry.h"
#include "runtime/strings.h"

namespace fs = std::filesystem;

namespace {

// The paths are read from the environment on first use, so they are fixed for the whole run;
// each run (the test runner starts one per test, in parallel) gets a folder of its own.
fs::path run_root() {
    // With a filter that names one test, such as SkinFinderTest.Foo, the folder becomes
    // SkinFinderTest_Foo. A run without a filter has "*", which becomes "_", so two runs with the
    // same filter share a folder and must not overlap.
    std::string name = ::testing::GTEST_FLAG(filter);
    for (char& c : name) {
        // The cast matters because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return fs::path(METRONOME_TEST_TMP) / "app_skin_finder" / name;
}
fs::path kRoot;  // set once the test flags are parsed

class Places : public ::testing::Environment {
public:
    // Runs after the flags are parsed and before the first test, so the variables are in place
    // before a finder asks for a path.
    void SetUp() override {
        kRoot = run_root();
        fs::remove_all(kRoot);
        fs::create_directories(kRoot / "windows");
        fs::create_directories(kRoot / "registry");
        setenv("METRONOME_WINDOWS_DIR", (kRoot / "windows").c_str(), 1);
        setenv("METRONOME_REGISTRY_DIR", (kRoot / "registry").c_str(), 1);
        unsetenv("METRONOME_DEVICE");
    }
};
// Registered during static initialization, before any test runs. GoogleTest takes ownership of the
// object and deletes it; the variable only gives the call a place to happen.
const auto* const kPlaces = ::testing::AddGlobalTestEnvironment(new Places);

// The defaults describe a skin that fits the default 240 x 320 screen of find(). A test changes a
// single field to see that field alone decide.
struct Header {
    std::u16string name = u"Metronome_1.0";
    std::u16string devices = u"SP";
    // Entries take 12 bytes each from offset 92 and the device text starts at 476, so at most 32
    // fit: (476 - 92) / 12.
    std::vector<std::pair<int32_t, int32_t>> resolutions = {{240, 320}};
    int32_t forms_root = 0;  // non-zero: a forms tree that the file was cut before
};

// Low byte first, whatever the host's byte order: 320 (0x140) becomes 40 01 00 00.
void put32(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Writes UTF-16, low byte first, without a terminator or a bounds check. The zero-filled buffer
// ends the text, so the caller must leave room behind it.
void put_text(std::string& b, size_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        b[at + 2 * i] = static_cast<char>(s[i] & 0xFF);
        b[at + 2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
}

// A skin file that is only a header, with no forms.
void write_skin(const fs::path& path, const Header& h = {}) {
    fs::create_directories(path.parent_path());
    std::string b(540, '\0');
    put_text(b, 0, u"\u0421\u043A\u0438\u043D");
    put_text(b, 8, h.name);
    // Width and height fill the first 8 bytes of an entry; the other 4 stay zero.
    size_t at = 92;
    for (const auto& [w, hh] : h.resolutions) {
        put32(b, at, w);
        put32(b, at + 4, hh);
        at += 12;
    }
    put_text(b, 476, h.devices);
    put32(b, 72, h.forms_root);
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

std::wstring wide(const fs::path& p) {
    return liba::narrow_to_wide(p.string());
}

// Keeps the finder's order and its duplicates, since tests check both.
std::vector<std::wstring> titles(const SkinFinder& f) {
    std::vector<std::wstring> out;
    for (const auto& s : f.skins)
        out.push_back(s.title);
    return out;
}

class SkinFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = kRoot / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The windows folder is shared by all tests of a process, because its path is fixed. Skins
        // left there by one test would show up in the next.
        for (const auto& e : fs::directory_iterator(kRoot / "windows"))
            fs::remove_all(e.path());
    }
    // Reads key at the time of the call, so a test with registered folders must set it first.
    SkinFinder find(const fs::path& folder, platform::Size screen = {240, 320}) {
        return SkinFinder(wide(folder), kMetronomeSkinName, screen, key);
    }
    fs::path dir;
    // No test writes under this key, so by default no registered folder adds skins.
    std::wstring key = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorquin\\Test\\none";
};

TEST_F(SkinFinderTest, OffersOnlyMatchingSkinsFilesFirstThenSubfoldersInNameOrder) {
    write_skin(dir / "skins" / "zeta.skin");
    write_skin(dir / "skins" / "Alpha.skin");
    write_skin(dir / "skins" / "b" / "inner.skin");
    write_skin(dir / "skins" / "a" / "deep" / "deepest.skin");
    write_skin(dir / "skins" / "other.skin", Header{.name = u"Dialogs_1.0"});
    write_skin(dir / "skins" / "small.skin", Header{.resolutions = {{176, 220}}});
    write_skin(dir / "skins" / "pocket.skin", Header{.devices = u"P"});
    // The forms tree would start at byte 4096 of a file of 540 bytes, so this skin is incomplete
    // and must not be offered.
    write_skin(dir / "skins" / "cut.skin", Header{.forms_root = 4096});
    std::ofstream(dir / "skins" / "notes.txt") << "not a skin";

    const SkinFinder f = find(dir / "skins");
    EXPECT_EQ(titles(f), (std::vector<std::wstring>{L"Alpha", L"zeta", L"deepest", L"inner"}));
    ASSERT_FALSE(f.skins.empty());
    EXPECT_EQ(f.skins[0].skin_name, kMetronomeSkinName);
    EXPECT_NE(f.skins[0].path.find(L"Alpha.skin"), std::wstring::npos);
}

TEST_F(SkinFinderTest, ScreenDecidesWhichResolutionTablesFit) {
    write_skin(dir / "s" / "large.skin");
    write_skin(dir / "s" / "small.skin", Header{.resolutions = {{176, 220}}});
    // An empty resolution table sets no limit: this skin is offered on both screens below.
    write_skin(dir / "s" / "any.skin", Header{.resolutions = {}});
    EXPECT_EQ(titles(find(dir / "s", {176, 220})), (std::vector<std::wstring>{L"any", L"small"}));
    // 480 x 640 is the 240 x 320 design at double size.
    EXPECT_EQ(titles(find(dir / "s", {480, 640})), (std::vector<std::wstring>{L"any", L"large"}));
}

TEST_F(SkinFinderTest, FolderThatIsOneSkinFileOffersThatFile) {
    write_skin(dir / "only.skin");
    EXPECT_EQ(titles(find(dir / "only.skin")), std::vector<std::wstring>{L"only"});
    // A path that does not exist gives an empty list, not an error.
    EXPECT_TRUE(find(dir / "missing").skins.empty());
}

TEST_F(SkinFinderTest, WindowsFolderIsSearchedWithoutItsSubfolders) {
    write_skin(kRoot / "windows" / "win.skin");
    write_skin(kRoot / "windows" / "sub" / "hidden.skin");
    // The folder "empty" is never created, so the one result can only come from the windows
    // folder.
    EXPECT_EQ(titles(find(dir / "empty")), std::vector<std::wstring>{L"win"});
}

TEST_F(SkinFinderTest, RegisteredFoldersAreSearchedWithAllSubfolders) {
    write_skin(dir / "extra" / "reg.skin");
    write_skin(dir / "extra" / "sub" / "regsub.skin");
    write_skin(dir / "skins" / "local.skin");
    // Each test uses a key of its own, as the registry folder is not emptied between tests.
    key = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorquin\\Test\\registered";
    ASSERT_TRUE(os::reg_write_string(key + L"\\one", L"", wide(dir / "extra")));
    // A registered folder that is gone, and a subkey that holds only an unrelated number, add
    // nothing and do not stop the search.
    ASSERT_TRUE(os::reg_write_string(key + L"\\gone", L"", wide(dir / "does-not-exist")));
    ASSERT_TRUE(os::reg_write_dword(key + L"\\novalue", L"Other", 1));
    EXPECT_EQ(titles(find(dir / "skins")),
              (std::vector<std::wstring>{L"local", L"reg", L"regsub"}));
}

// Once by walking down from skins and once through the registered folder: results from different
// places are not merged.
TEST_F(SkinFinderTest, SkinReachableTwiceIsFoundTwice) {
    write_skin(dir / "skins" / "twice" / "t.skin");
    key = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorquin\\Test\\twice";
    ASSERT_TRUE(os::reg_write_string(key + L"\\inner", L"", wide(dir / "skins" / "twice")));
    EXPECT_EQ(titles(find(dir / "skins")), (std::vector<std::wstring>{L"t", L"t"}));
}

}  // namespace
