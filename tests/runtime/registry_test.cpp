/*
 * Checks the registry calls against a store that keeps one .reg file per root in the scratch
 * folder. Values are written and read back through the calls, while the files themselves are
 * looked at to see what was or was not created. The log's on and off switch lives in the same
 * store, under HKEY_CURRENT_USER, so a string write can touch that root even when its own key is
 * elsewhere or malformed. The last case uses this link in the other direction: it turns the log on
 * and reads the lines that string writes leave.
 */
#include "runtime/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/log.h"
#include "runtime/paths.h"
#include "tests/runtime/scratch.h"

namespace {

namespace fs = std::filesystem;

const wchar_t kKey[] = L"HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome";

class Registry : public scratch::Test {
protected:
    // The raw text of the file for this root, read without the registry calls.
    std::string stored() const { return scratch::read_bytes(registry / "HKEY_CURRENT_USER.reg"); }
};

TEST(RegistryKeyPath, RootsAreRecognisedInOrderAndTheSeparatorIsDropped) {
    struct Case {
        const wchar_t* path;
        uint32_t root;
        const wchar_t* subkey;
    };
    // Root names must match exactly, case included. Without a known root both parts come back
    // empty, the root as 0, and the path is not passed on as a subkey.
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\Software\\Zorquin", os::kHkeyCurrentUser, L"Software\\Zorquin"},
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE", os::kHkeyLocalMachine, L"SOFTWARE"},
        {L"HKEY_CLASSES_ROOT\\.skin", os::kHkeyClassesRoot, L".skin"},
        {L"HKEY_USERS\\x", os::kHkeyUsers, L"x"},
        {L"HKEY_CURRENT_USER", os::kHkeyCurrentUser, L""},
        {L"hkey_current_user\\Software", 0, L""},
        {L"Software\\Zorquin", 0, L""},
        {L"", 0, L""},
    };
    for (const Case& c : cases) {
        const os::KeyPath k = os::split_key_path(c.path);
        EXPECT_EQ(k.root, c.root) << c.path;
        EXPECT_EQ(k.subkey, c.subkey) << c.path;
    }
}

TEST_F(Registry, DwordsAndStringsRoundTrip) {
    ASSERT_TRUE(os::reg_write_dword(kKey, L"TempoBPM", 120));
    // Quotes and backslashes must survive the stored text form, and the macro comes back
    // unexpanded.
    ASSERT_TRUE(os::reg_write_string(kKey, L"Skin", L"%app_path%\\skins\\Night \"2\".skin"));
    ASSERT_TRUE(os::reg_write_string(kKey, L"", L"default value"));
    ASSERT_TRUE(os::reg_write_dword(kKey, L"TempoBPM", 0xFFFFFFFFu));  // replaced, not added

    uint32_t tempo = 0;
    EXPECT_TRUE(os::reg_read_dword(kKey, L"tempobpm", tempo)) << "names ignore case";
    EXPECT_EQ(tempo, 0xFFFFFFFFu);
    // The same 32 bits read as signed: 0xFFFFFFFF becomes -1.
    int32_t signed_tempo = 0;
    EXPECT_TRUE(os::reg_read_dword(kKey, L"TempoBPM", signed_tempo));
    EXPECT_EQ(signed_tempo, -1);
    std::wstring skin;
    EXPECT_TRUE(os::reg_read_string(kKey, L"Skin", skin));
    EXPECT_EQ(skin, L"%app_path%\\skins\\Night \"2\".skin");
    std::wstring def;
    // Key names ignore case below the root, and an empty value name means the key's default value.
    EXPECT_TRUE(os::reg_read_string(L"HKEY_CURRENT_USER\\software\\zorquin\\metronome", L"", def));
    EXPECT_EQ(def, L"default value");
    EXPECT_NE(stored().find("REGEDIT4"), std::string::npos);
}

TEST_F(Registry, EmptyStringIsStoredAndReadBackEmpty) {
    ASSERT_TRUE(os::reg_write_string(kKey, L"Language", L""));
    // Preset to a different text, so an empty result proves that the stored value was read.
    std::wstring language = L"default";
    EXPECT_TRUE(os::reg_read_string(kKey, L"Language", language));
    EXPECT_EQ(language, L"");
}

TEST_F(Registry, MissingValueOrKeyKeepsTheDefaultAndReadingCreatesTheKey) {
    uint32_t tempo = 100;
    // The two readers differ here: a missing dword still answers true and keeps the caller's
    // default, while a missing string answers false. Callers cannot use the dword's answer to
    // learn whether a value exists.
    EXPECT_TRUE(os::reg_read_dword(kKey, L"TempoBPM", tempo));
    EXPECT_EQ(tempo, 100u);
    EXPECT_EQ(os::reg_enum_subkeys(L"HKEY_CURRENT_USER\\Software\\Zorquin"),
              std::vector<std::wstring>{L"Metronome"})
        << "the read created the key";

    std::wstring skin = L"unchanged";
    EXPECT_FALSE(os::reg_read_string(kKey, L"Skin", skin));
    EXPECT_EQ(skin, L"unchanged");
}

TEST_F(Registry, AValueOfTheWrongTypeIsNotRead) {
    ASSERT_TRUE(os::reg_write_string(kKey, L"Volume", L"0.5"));
    ASSERT_TRUE(os::reg_write_dword(kKey, L"Pattern", 3));
    uint32_t volume = 7;
    // A wrong type is handled like a missing value, with the same difference between the two
    // readers.
    EXPECT_TRUE(os::reg_read_dword(kKey, L"Volume", volume));
    EXPECT_EQ(volume, 7u) << "a string keeps the caller's default";
    std::wstring pattern = L"unchanged";
    EXPECT_FALSE(os::reg_read_string(kKey, L"Pattern", pattern));
    EXPECT_EQ(pattern, L"unchanged");
}

TEST_F(Registry, SubkeysAreListedWithoutCreatingTheKey) {
    const std::wstring skins = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorquin\\Metronome\\skins";
    // Listing must not create the key, unlike reading a value, so the root's file is still absent
    // afterwards.
    EXPECT_TRUE(os::reg_enum_subkeys(skins).empty());
    EXPECT_FALSE(fs::exists(registry / "HKEY_LOCAL_MACHINE.reg")) << "not created";

    ASSERT_TRUE(os::reg_write_string(skins + L"\\Zeta", L"", L"/opt/zeta"));
    ASSERT_TRUE(os::reg_write_string(skins + L"\\alpha\\inner", L"", L"/opt/alpha"));
    // The order ignores case: by character code "Zeta" would come before "alpha". "inner" is one
    // level too deep to be listed.
    EXPECT_EQ(os::reg_enum_subkeys(skins), (std::vector<std::wstring>{L"alpha", L"Zeta"}))
        << "direct subkeys only, parents made on the way";
    EXPECT_EQ(os::reg_enum_subkeys(skins + L"\\Zeta"), std::vector<std::wstring>{});
    EXPECT_EQ(os::reg_enum_subkeys(L"HKEY_CURRENT_USER\\Software"),
              std::vector<std::wstring>{L"Zorquin"})
        << "each root has its own keys (HKCU holds only the log's switch)";
}

TEST_F(Registry, AKeyWithNoKnownRootFailsWithoutTouchingTheStore) {
    const std::wstring bad = L"HKEY_NOWHERE\\Software\\Zorquin";
    uint32_t dword = 5;
    std::wstring text = L"unchanged";
    EXPECT_FALSE(os::reg_read_dword(bad, L"Log", dword));
    EXPECT_EQ(dword, 5u);
    EXPECT_FALSE(os::reg_write_dword(bad, L"Log", 1));
    EXPECT_FALSE(os::reg_read_string(bad, L"Skin", text));
    EXPECT_EQ(text, L"unchanged");
    EXPECT_FALSE(os::reg_write_string(bad, L"Skin", L"x"));
    EXPECT_TRUE(os::reg_enum_subkeys(bad).empty());
    // Only the log's own switch (read by reg_write_string's log lines) may have been stored.
    for (const auto& entry : fs::directory_iterator(registry)) {
        // Searching backwards from position 0 can only match at the start, so this accepts names
        // that begin with the root's file name, whatever follows.
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind("HKEY_CURRENT_USER.reg", 0), 0u) << name;
    }
    uint32_t log = 9;
    // Log was never stored: the read answers true but the preset 9 stays, so the refused write of
    // 1 did not land under this root either.
    EXPECT_TRUE(os::reg_read_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Log", log));
    EXPECT_EQ(log, 9u);
}

// The only case of this program that writes its log file.
TEST_F(Registry, WritingAStringLogsTheOpenKeyOnlyWhenItOpened) {
    const fs::path log = fs::path(os::get_module_file_name()).string() + ".txt";
    fs::remove(log);
    ASSERT_TRUE(os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Log", 1));
    // Skips the two-byte mark and keeps the low byte of each two-byte unit, which is enough
    // because the expected lines are plain ASCII.
    auto logged = [&log] {
        const std::string bytes = scratch::read_bytes(log);
        std::string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(bytes[i]);
        return text;
    };
    // lines is what one call adds to the log. A key that opens gives the lines ending in 0, 1 and
    // 3; one that does not gives 0 and 2, whether the path is malformed or its root unknown.
    const struct {
        const char* name;
        std::wstring key;
        bool ok;
        const char* lines;
    } cases[] = {
        {"written", kKey, true, "xxxxx 0\nxxxxx 1\nxxxxx 3\n"},
        {"malformed key path", L"HKEY_CURRENT_USER\\Software\\\\Zorquin", false,
         "xxxxx 0\nxxxxx 2\n"},
        {"line break in the key name", L"HKEY_CURRENT_USER\\Software\\a\nb", false,
         "xxxxx 0\nxxxxx 2\n"},
        {"no known root", L"HKEY_NOWHERE\\Software", false, "xxxxx 0\nxxxxx 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows from row to row, so each row is compared with what was there before it.
        const std::string before = logged();
        EXPECT_EQ(os::reg_write_string(c.key, L"Skin", L"x"), c.ok);
        os::get_log().flush();
        EXPECT_EQ(logged(), before + c.lines);
    }
    ASSERT_TRUE(os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Log", 0));
    // The switch is noticed at the next get_log call, which closes the file before it is removed.
    os::get_log();
    fs::remove(log);
}

}  // namespace
