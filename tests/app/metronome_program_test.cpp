// The real program, run headless from scripts: settings at start and exit, keys on the lists,
// tap tempo, the play/stop box and the captured sound.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/app/program_fixture.h"

namespace program_test {
namespace {

// Screen points of the Classic skin on the 240 x 320 Smartphone (work area from y 27).
constexpr const char* kTapArea = "tap 150 265";
constexpr const char* kPlayStopBox = "tap 34 265";

using Settings = std::map<std::string, std::string>;

// The locale is C: no language of its own, so English.
TEST_F(ProgramTest, FirstRunStoresDefaultsAndTheFirstSkinAndEnglish) {
    const RunResult r = run({"wait 100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(registry(), (Settings{{"TempoBPM", "60"},
                                    {"Pattern", "0"},
                                    {"Volume", "1.000000"},
                                    {"Skin", "Classic"},
                                    {"Language", "English"}}));
    EXPECT_EQ(registry("HKEY_CURRENT_USER\\Software\\Zorquin")["Log"], "1");
}

TEST_F(ProgramTest, StoredSettingsAreUsedAndWrittenBackAsPlayed) {
    struct Case {
        Settings dwords;   // name -> hex
        Settings strings;  // name -> text
        Settings expected;
    };
    const std::vector<Case> cases = {
        {{{"TempoBPM", "1f4"}}, {}, {{"TempoBPM", "240"}}},
        {{{"TempoBPM", "0"}}, {}, {{"TempoBPM", "30"}}},
        {{}, {{"TempoBPM", "120"}}, {{"TempoBPM", "60"}}},  // a string is not a DWORD
        {{}, {{"Volume", "abc"}}, {{"Volume", "0.000000"}}},
        {{}, {{"Volume", "2.5"}}, {{"Volume", "1.000000"}}},
        {{}, {{"Volume", "0.75"}}, {{"Volume", "0.750000"}}},
        {{}, {{"Volume", "  "}}, {{"Volume", "1.000000"}}},
        {{{"Pattern", "b"}}, {}, {{"Pattern", "3"}}},         // 11 comes into range: 4/4
        {{{"Pattern", "ffffffff"}}, {}, {{"Pattern", "7"}}},  // -1: 7/8
        {{}, {{"Skin", "Night"}}, {{"Skin", "Night"}}},
        {{}, {{"Skin", "night"}}, {{"Skin", "Classic"}}},    // names compare exactly
        {{}, {{"Skin", "Compact"}}, {{"Skin", "Classic"}}},  // drawn for another screen
        {{}, {{"Language", "English"}}, {{"Language", "English"}}},
        {{}, {{"Language", "english"}}, {{"Language", "Deutsch"}}},
        {{}, {{"Language", "Русский"}}, {{"Language", "Русский"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        fresh_folder(testing::Message() << "case " << (&c - cases.data()));
        store_settings(c.dwords, c.strings);
        const RunResult r = run({"wait 100"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Settings stored = registry();
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(stored.at(name), value) << name;
    }
}

TEST_F(ProgramTest, LogIsSwitchedOnAtEveryStart) {
    std::ofstream(dir / "registry" / "HKEY_CURRENT_USER.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Zorquin]\n\"Log\"=dword:00000000\n";
    ASSERT_EQ(run({}).status, 0);
    EXPECT_EQ(registry("HKEY_CURRENT_USER\\Software\\Zorquin")["Log"], "1");
}

TEST_F(ProgramTest, KeysOnTheListsStepAndRepeatInVirtualTime) {
    struct Case {
        std::string tempo_hex;  // stored TempoBPM
        std::string pattern_hex;
        std::vector<std::string> script;
        std::string tempo, pattern;
    };
    // Held: fires at once, after 0.75 s, then after 0.15 s, 0.145 s, ...
    const std::vector<Case> cases = {
        {"3c", "0", {"key Right"}, "61", "0"},
        {"3c", "0", {"key Left", "key Left"}, "58", "0"},
        {"3c", "0", {"keydown Right", "wait 100", "keyup Right"}, "61", "0"},
        {"3c", "0", {"keydown Right", "wait 800", "keyup Right"}, "62", "0"},
        {"3c", "0", {"keydown Right", "wait 1000", "keyup Right"}, "63", "0"},
        {"3c", "0", {"keydown Right", "wait 1100", "keyup Right"}, "64", "0"},
        {"3c", "0", {"keydown Right", "wait 1100", "keyup Right", "wait 1000"}, "64", "0"},
        {"f0", "0", {"key Right"}, "240", "0"},
        {"1e", "0", {"key Left"}, "30", "0"},
        {"ef", "0", {"keydown Right", "wait 3000", "keyup Right"}, "240", "0"},
        // Back takes the program to the home screen: the key let go there held nothing since.
        {"3c", "0", {"keydown Right", "key Back", "keyup Right", "wait 3000", "key Up"}, "61", "0"},
        // Down moves the focus to the tempo names: one name up from Larghetto is Adagio.
        {"3c", "0", {"key Down", "key Right"}, "67", "0"},
        {"3c", "0", {"key Down", "key Left"}, "40", "0"},
        // The measure list wraps both ways.
        {"3c", "7", {"key Down", "key Down", "key Right"}, "60", "0"},
        {"3c", "0", {"key Down", "key Down", "key Left"}, "60", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        fresh_folder(testing::Message() << "case " << (&c - cases.data()));
        store_settings({{"TempoBPM", c.tempo_hex}, {"Pattern", c.pattern_hex}}, {});
        std::vector<std::string> script = {"wait 100"};
        script.insert(script.end(), c.script.begin(), c.script.end());
        const RunResult r = run(script);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(registry()["TempoBPM"], c.tempo);
        EXPECT_EQ(registry()["Pattern"], c.pattern);
    }
}

TEST_F(ProgramTest, VolumePanelStepsAndRepeatsWhileHeld) {
    struct Case {
        std::string volume;
        std::vector<std::string> keys;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"0.0", {"key Right"}, "0.050000"},
        {"0.0", {"keydown Right", "wait 800", "keyup Right"}, "0.100000"},
        {"0.0", {"keydown Right", "wait 10000", "keyup Right"}, "1.000000"},
        {"1.0", {"key Left"}, "0.950000"},
        {"0.03", {"key Left"}, "0.000000"},
        {"1.0", {"keydown Left", "key Back", "keyup Left", "wait 3000", "key Up"}, "0.950000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume + " " + c.keys[0]);
        fresh_folder(c.volume + " " + c.keys[0]);
        store_settings({}, {{"Volume", c.volume}});
        // The volume panel is the fourth stop of the focus.
        std::vector<std::string> script = {"wait 100", "key Down", "key Down", "key Down"};
        script.insert(script.end(), c.keys.begin(), c.keys.end());
        ASSERT_EQ(run(script).status, 0);
        EXPECT_EQ(registry()["Volume"], c.expected);
    }
}

TEST_F(ProgramTest, ArrowButtonsUnderTheStylusStepTheTempo) {
    store_settings({{"TempoBPM", "64"}}, {});  // 100
    // The right arrow of the tempo list, twice; then the left arrow of the names list.
    ASSERT_EQ(
        run({"wait 100", "tap 210 89", "wait 100", "tap 210 89", "wait 100", "tap 26 125"}).status,
        0);
    EXPECT_EQ(registry()["TempoBPM"], "77");  // Andantino (102) one name down: Andante
}

TEST_F(ProgramTest, TapTempoFromFiveTaps) {
    struct Case {
        std::string tap;  // script line of one tap
        int gap_ms;
        std::string tempo;
    };
    const std::vector<Case> cases = {
        {kTapArea, 500, "120"}, {kTapArea, 400, "150"}, {kTapArea, 200, "240"},
        {kTapArea, 2500, "30"}, {"key 5", 500, "120"},  {"key Enter", 400, "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tap << " every " << c.gap_ms);
        fresh_folder(testing::Message() << c.tap << " every " << c.gap_ms);
        // Long after start, so that the first tap only starts the series.
        std::vector<std::string> script = {"wait 3500"};
        for (int i = 0; i < 5; ++i) {
            if (i > 0)
                script.push_back("wait " + std::to_string(c.gap_ms));
            script.push_back(c.tap);
        }
        ASSERT_EQ(run(script).status, 0);
        EXPECT_EQ(registry()["TempoBPM"], c.tempo);
    }
}

TEST_F(ProgramTest, TapTempoNeedsFourIntervalsWithoutLongPauses) {
    std::vector<std::string> script = {"wait 3500", kTapArea};
    for (int i = 0; i < 3; ++i)
        script.insert(script.end(), {"wait 500", kTapArea});
    // A pause of more than 3 s starts the series again: four more taps are not enough.
    script.insert(script.end(), {"wait 3100", kTapArea});
    for (int i = 0; i < 3; ++i)
        script.insert(script.end(), {"wait 500", kTapArea});
    ASSERT_EQ(run(script).status, 0);
    EXPECT_EQ(registry()["TempoBPM"], "60");
}

// The program's start is no tap: five taps 500 ms apart give 120 however soon they begin.
TEST_F(ProgramTest, TapTempoRightAfterTheStartCountsOnlyTheTaps) {
    for (const char* first : {"wait 10", "wait 1000", "wait 2900"}) {
        SCOPED_TRACE(first);
        std::vector<std::string> script = {first, kTapArea};
        for (int i = 0; i < 4; ++i)
            script.insert(script.end(), {"wait 500", kTapArea});
        ASSERT_EQ(run(script).status, 0);
        EXPECT_EQ(registry()["TempoBPM"], "120");
    }
}

TEST_F(ProgramTest, CapturedSoundIsTheBeatStreamOfTheStoredSettings) {
    store_settings({{"TempoBPM", "61"}, {"Pattern", "5"}}, {{"Volume", "1.0"}});  // 97, 3+2
    const fs::path wav = dir / "out.wav";
    ASSERT_EQ(run({"wait 4000"}, "", "wav:" + wav.string()).status, 0);
    const std::vector<int16_t> got = wav_samples(wav);
    ASSERT_GT(got.size(), 44100u * 39 / 10);
    expect_beat_stream(got, 97, 5);
}

// A disk that fills up during the capture, made by a file size limit of 200 KiB (its signal
// ignored, as a real full disk sends none): the run goes on, says so once and ends with status
// 1, and the file is valid and holds the sound that fit (bash counts the limit in KiB).
TEST_F(ProgramTest, ACaptureOntoAFullDiskKeepsWhatFitAndEndsTheRunWithAnError) {
    store_settings({{"TempoBPM", "61"}, {"Pattern", "5"}}, {{"Volume", "1.0"}});  // 97, 3+2
    const fs::path wrapper = dir / "limited.sh";
    std::ofstream(wrapper) << "#!/bin/bash\ntrap '' XFSZ\nulimit -f 200\nexec "
                           << shell_quote(program.string()) << " \"$@\"\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    program = wrapper;
    const fs::path wav = dir / "out.wav";
    const RunResult r = run({"wait 4000"}, "", "wav:" + wav.string());
    EXPECT_EQ(r.status, 1) << r.err;
    const size_t said = r.err.find("cannot write");
    EXPECT_NE(said, std::string::npos) << r.err;
    EXPECT_EQ(said, r.err.rfind("cannot write")) << "said once: " << r.err;
    const std::vector<int16_t> got = wav_samples(wav);
    EXPECT_EQ(got.size(), (200 * 1024 - 44) / 2) << "every whole sample that fit";
    EXPECT_EQ(fs::file_size(wav), 44 + got.size() * 2);
    expect_beat_stream(got, 97, 5);
}

TEST_F(ProgramTest, StoredVolumeWithoutANumberPlaysSilently) {
    store_settings({}, {{"Volume", "abc"}});
    const fs::path wav = dir / "out.wav";
    ASSERT_EQ(run({"wait 2000"}, "", "wav:" + wav.string()).status, 0);
    const std::vector<int16_t> got = wav_samples(wav);
    ASSERT_GT(got.size(), 44100u);
    size_t loud = 0;
    for (int16_t v : got)
        loud += v != 0;
    EXPECT_EQ(loud, 0u);
}

TEST_F(ProgramTest, PlayStopBoxPausesAndResumesWhereTheStreamLeftOff) {
    store_settings({{"TempoBPM", "78"}, {"Pattern", "3"}}, {{"Volume", "1.0"}});  // 120, 4/4
    const fs::path wav = dir / "out.wav";
    ASSERT_EQ(run({"wait 1000", kPlayStopBox, "wait 1000", kPlayStopBox, "wait 1000"}, "",
                  "wav:" + wav.string())
                  .status,
              0);
    const std::vector<int16_t> got = wav_samples(wav);
    // Three seconds ran, two of them playing (plus what the device held when it paused).
    EXPECT_GT(got.size(), 44100u * 19 / 10);
    EXPECT_LT(got.size(), 44100u * 25 / 10);
    expect_beat_stream(got, 120, 3);
}

// The right soft key opens the menu: Skin >, Language >, About, Exit (the last one above the
// first). Language and skin entries are in name order.
TEST_F(ProgramTest, MenuChoosesLanguageAndSkinAndExits) {
    struct Case {
        std::vector<std::string> script;
        Settings expected;
    };
    const std::vector<Case> cases = {
        // Exit ends the run at once: the keys after it change nothing.
        {{"key Right", "key SoftRight", "key Up", "key Enter", "wait 100", "key Right"},
         {{"TempoBPM", "61"}}},
        {{"key SoftRight", "key Down", "key Right", "key Down", "key Enter"},
         {{"Language", "English"}}},
        {{"key SoftRight", "key Down", "key Right", "key Up", "key Enter"},
         {{"Language", "Русский"}}},
        {{"key SoftRight", "key Right", "key Down", "key Enter"}, {{"Skin", "Night"}}},
        // The skin in use chosen again, then the other one and back.
        {{"key SoftRight", "key Right", "key Enter", "key SoftRight", "key Right", "key Down",
          "key Enter", "key SoftRight", "key Right", "key Enter"},
         {{"Skin", "Classic"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        fresh_folder(testing::Message() << "case " << (&c - cases.data()));
        std::vector<std::string> script = {"wait 100"};
        script.insert(script.end(), c.script.begin(), c.script.end());
        const RunResult r = run(script);
        ASSERT_EQ(r.status, 0) << r.err;
        const Settings stored = registry();
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(stored.at(name), value) << name;
    }
}

TEST_F(ProgramTest, PlayStopSoftKeyFollowsTheCheckBox) {
    store_settings({{"TempoBPM", "78"}, {"Pattern", "2"}}, {{"Volume", "1.0"}});  // 120, 3/4
    struct Case {
        std::vector<std::string> script;
    };
    // Each stops once and starts once, mixing the soft key and the box: a soft key that did not
    // follow the box (or the other way round) would leave it stopped, and the sound short.
    const std::vector<Case> cases = {
        {{"wait 1000", "key SoftLeft", "wait 1000", kPlayStopBox, "wait 1000"}},
        {{"wait 1000", kPlayStopBox, "wait 1000", "key SoftLeft", "wait 1000"}},
        {{"wait 1000", "key SoftLeft", "wait 1000", "key SoftLeft", "wait 1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        const fs::path wav = dir / ("out" + std::to_string(&c - cases.data()) + ".wav");
        ASSERT_EQ(run(c.script, "", "wav:" + wav.string()).status, 0);
        const std::vector<int16_t> got = wav_samples(wav);
        EXPECT_GT(got.size(), 44100u * 19 / 10);
        EXPECT_LT(got.size(), 44100u * 25 / 10);
        expect_beat_stream(got, 120, 2);
    }
}

TEST_F(ProgramTest, AboutOpensFromTheMenuAndOkReturnsToTheMainForm) {
    // A stand-in browser that records the address it is given.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    {
        std::ofstream f(bin / "xdg-open");
        f << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << shell_quote((dir / "opened.txt").string())
          << "\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string main1 = (dir / "main1.bmp").string(), about = (dir / "about.bmp").string(),
                      main2 = (dir / "main2.bmp").string();
    const RunResult r = run({"wait 100", "screenshot " + main1, "key SoftRight", "key Up", "key Up",
                             "key Enter", "wait 100", "screenshot " + about, "key Enter",
                             "wait 100", "key SoftLeft", "wait 100", "screenshot " + main2},
                            "", "null", "PATH=" + shell_quote(bin.string() + ":/usr/bin:/bin"));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(read_bytes(main1).empty());
    EXPECT_NE(read_bytes(main1), read_bytes(about));
    EXPECT_EQ(read_bytes(main1), read_bytes(main2));
    // Enter on the focused link button opened the maker's page of the language in use.
    EXPECT_EQ(read_bytes(dir / "opened.txt"), "https://www.zorquin.com/\n");
}

TEST_F(ProgramTest, SkinThatIsDamagedIsReportedNotCrashedOn) {
    // A valid header with nothing behind it, offered from the Windows folder.
    std::string b(540, '\0');
    const char16_t magic[] = u"\u0421\u043A\u0438\u043D";
    const char16_t name[] = u"Metronome_1.0";
    for (size_t i = 0; i < 4; ++i) {
        b[2 * i] = static_cast<char>(magic[i] & 0xFF);
        b[2 * i + 1] = static_cast<char>(magic[i] >> 8);
    }
    for (size_t i = 0; name[i] != 0; ++i)
        b[8 + 2 * i] = static_cast<char>(name[i]);
    std::ofstream(dir / "windows" / "Broken.skin", std::ios::binary) << b;
    store_settings({}, {{"Skin", "Broken"}});
    const RunResult r = run({"wait 100"});
    EXPECT_EQ(r.status, 70) << r.err;
    EXPECT_NE(r.err.find("report_no_form"), std::string::npos) << r.err;
    // The settings of the earlier run stay: nothing was written.
    EXPECT_EQ(registry()["Skin"], "Broken");
    // Choosing a good skin again works.
    store_settings({}, {{"Skin", "Classic"}});
    EXPECT_EQ(run({"wait 100"}).status, 0);
}

// A skin file cut short keeps a valid header; it must not be offered, or it is chosen and
// ends every start.
TEST_F(ProgramTest, CutSkinFileIsPassedOverForTheNextValidSkin) {
    struct Case {
        std::vector<std::string> cut;
        int status;
        const char* skin;    // stored after the run; empty: the run ends before storing
        const char* report;  // in stderr; empty: none
    };
    for (const Case& c : {Case{{"Classic"}, 0, "Night", ""},
                          Case{{"Classic", "Compact", "Night"}, 70, "", "report_no_skin"}}) {
        SCOPED_TRACE(c.cut.size());
        fresh_folder(c.cut.size());
        const fs::path prog = copy_program();
        for (const std::string& name : c.cut)
            fs::resize_file(prog / "skins" / name / (name + ".skin"), 5000);
        store_settings({}, {{"Skin", "Classic"}});
        for (int start = 0; start < 2; ++start) {
            const RunResult r = run({"wait 100", "key Right"});
            ASSERT_EQ(r.status, c.status) << r.err;
            if (*c.report) {
                EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
            }
            if (*c.skin) {
                EXPECT_EQ(registry()["Skin"], c.skin);
            }
        }
    }
}

// A skin whose pictures do not load is refused when it is loaded: the next skin that loads
// stands in for it; with none, the report is made and the run ends with the fatal status,
// whatever reaches the half-built main form while the box is shown.
TEST_F(ProgramTest, SkinWhosePictureIsMissingOrLyingIsPassedOverOrReported) {
    // A 16384 x 16384 32-bit header and no pixels.
    std::string lying(54, '\0');
    const auto put32 = [&](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i)
            lying[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    lying[0] = 'B';
    lying[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 16384);
    put32(22, 16384);
    put32(26, 1 | (32u << 16));
    struct Case {
        const char* name;
        bool only_skin;  // the other skins are removed
        bool lie;        // bg.bmp is the lying header, not missing
        int status;
        const char* skin;  // stored after the run; empty: the run ends before storing
    };
    for (const Case& c : {Case{"missing, others valid", false, false, 0, "Night"},
                          Case{"lying, others valid", false, true, 0, "Night"},
                          Case{"missing, only skin", true, false, 70, ""},
                          Case{"lying, only skin", true, true, 70, ""}}) {
        SCOPED_TRACE(c.name);
        fresh_folder(c.name);
        const fs::path prog = copy_program();
        const fs::path bg = prog / "skins" / "Classic" / "bg.bmp";
        fs::remove(bg);
        if (c.lie)
            std::ofstream(bg, std::ios::binary) << lying;
        if (c.only_skin) {
            fs::remove_all(prog / "skins" / "Night");
            fs::remove_all(prog / "skins" / "Compact");
        }
        store_settings({}, {{"Skin", "Classic"}});
        const RunResult r = run({"wait 100", "key Right", kTapArea, "close", "wait 100"});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.skin) {
            EXPECT_EQ(registry()["Skin"], c.skin);
        } else {
            EXPECT_NE(r.err.find("[message box] report_no_skin: Skin file {"), std::string::npos)
                << r.err;
            EXPECT_EQ(registry()["Skin"], "Classic");
        }
    }
}

TEST_F(ProgramTest, MissingAccentSampleSilencesOnlyTheAccentedBeats) {
    const fs::path prog = copy_program();
    fs::remove(prog / "ding.wav");
    store_settings({{"TempoBPM", "78"}, {"Pattern", "2"}}, {{"Volume", "1.0"}});  // 120, 3/4
    const fs::path wav = dir / "out.wav";
    ASSERT_EQ(run({"wait 3000"}, "", "wav:" + wav.string()).status, 0);
    const std::vector<int16_t> got = wav_samples(wav);
    ASSERT_GE(got.size(), 44100u * 3);
    auto s = samples();
    s[0].assign(4410, 0);
    size_t mismatches = 0, clicks = 0;
    for (size_t n = 0; n < got.size(); ++n) {
        mismatches += got[n] != expected_frame(n, 120, 2, s);
        clicks += got[n] != 0;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(clicks, 0u);
}

TEST_F(ProgramTest, MenuLeavesOutTheSkinChoiceWhenOnlyOneSkinFits) {
    const fs::path prog = copy_program();
    fs::remove_all(prog / "skins" / "Night");
    fs::remove(prog / "Español.lng");
    fs::remove(prog / "Русский.lng");
    // The first entry is then the language submenu: its second entry is English.
    ASSERT_EQ(run({"wait 100", "key SoftRight", "key Right", "key Down", "key Enter"}).status, 0);
    EXPECT_EQ(registry()["Language"], "English");
    EXPECT_EQ(registry()["Skin"], "Classic");
}

TEST_F(ProgramTest, DamagedLanguageFileIsReadAsTextAndChangesNothingElse) {
    const fs::path prog = copy_program();
    // Odd-sized, so it is not taken as UTF-16 whatever its first bytes are.
    std::ofstream(prog / "Aaa.lng", std::ios::binary) << std::string("\xFF\xFE\x00\x01\x02", 5);
    store_settings({}, {{"Language", "Aaa"}});
    const RunResult r = run({"wait 100", "key Right"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(registry()["Language"], "Aaa");
    EXPECT_EQ(registry()["TempoBPM"], "61");
}

// About's logo: the medium one when it fits the logo frame (96 x 64 on this skin), else the
// small one; none without branding translations.
TEST_F(ProgramTest, AboutShowsTheBrandedLogoThatFits) {
    struct Case {
        int medium_w, medium_h;
        bool branded;
        int64_t expected;  // colour at the logo's centre
    };
    const int64_t red = 0xFF0000, green = 0x00FF00;
    for (const Case c : {Case{96, 64, true, red}, Case{97, 64, true, green},
                         Case{96, 65, true, green}, Case{96, 64, false, -2}}) {
        SCOPED_TRACE(testing::Message() << c.medium_w << "x" << c.medium_h << " " << c.branded);
        fresh_folder(testing::Message() << c.medium_w << "x" << c.medium_h << " " << c.branded);
        const fs::path prog = copy_program();
        auto bmp = [](const fs::path& p, int w, int h, uint8_t r, uint8_t g) {
            std::string b(54, '\0');
            const int row = (w * 3 + 3) / 4 * 4;
            auto put = [&](size_t at, uint32_t v) {
                for (int i = 0; i < 4; ++i)
                    b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
            };
            b[0] = 'B';
            b[1] = 'M';
            put(2, static_cast<uint32_t>(54 + row * h));
            put(10, 54);
            put(14, 40);
            put(18, static_cast<uint32_t>(w));
            put(22, static_cast<uint32_t>(h));
            b[26] = 1;
            b[28] = 24;
            for (int y = 0; y < h; ++y) {
                std::string line(static_cast<size_t>(row), '\0');
                for (int x = 0; x < w; ++x) {
                    line[static_cast<size_t>(x * 3 + 1)] = static_cast<char>(g);
                    line[static_cast<size_t>(x * 3 + 2)] = static_cast<char>(r);
                }
                b += line;
            }
            std::ofstream(p, std::ios::binary) << b;
        };
        bmp(prog / "logo_m.bmp", c.medium_w, c.medium_h, 255, 0);
        bmp(prog / "logo_s.bmp", 40, 30, 0, 255);
        std::ofstream(prog / "portal.txt") << "Portal Dezir\n";
        // A language file may also be plain UTF-8 text.
        std::ofstream(prog / "Brand.lng")
            << (c.branded ? "Dezir_LOGO_S logo_s\nDezir_LOGO_M logo_m\n" : "Other text\n");
        store_settings({}, {{"Language", "Brand"}});
        const fs::path shot = dir / ("about" + std::to_string(c.medium_w + c.medium_h) +
                                     (c.branded ? "b" : "") + ".bmp");
        ASSERT_EQ(run({"wait 100", "key SoftRight", "key Up", "key Up", "key Enter", "wait 100",
                       "screenshot " + shot.string(), "key SoftLeft"})
                      .status,
                  0);
        // The logo frame's centre on the screen: (72 + 48, 27 + 62 + 32).
        const int64_t centre = bmp_pixel(shot, 120, 121);
        if (c.expected == -2) {
            EXPECT_NE(centre, red);
            EXPECT_NE(centre, green);
            EXPECT_GE(centre, 0);
        } else {
            EXPECT_EQ(centre, c.expected);
        }
    }
}

// Every profile starts with a form of its own, and the About box covers the work area rather
// than a corner of it (where the small portrait box would sit on landscape screens).
TEST_F(ProgramTest, EveryDeviceProfileStartsWithASkinMadeForIt) {
    struct Case {
        const char* device;
        const char* stored;  // the stored skin; empty: none (the first one found)
        const char* skin;
        int top, right, bottom;  // the work area in screen pixels
    };
    for (const Case c : {Case{"smartphone-176x220", "", "Compact", 20, 176, 200},
                         Case{"smartphone-240x320", "", "Classic", 27, 240, 293},
                         Case{"smartphone-480x640", "", "Classic", 54, 480, 586},
                         Case{"smartphone-320x240", "", "Classic", 0, 320, 240},
                         Case{"smartphone-320x240", "Night", "Night", 0, 320, 240},
                         Case{"pocketpc-240x320", "", "Classic", 26, 240, 294},
                         Case{"pocketpc-480x640", "", "Classic", 52, 480, 588},
                         Case{"pocketpc-old-240x320", "", "Classic", 26, 240, 294},
                         Case{"pocketpc:320x240", "", "Classic", 26, 320, 214},
                         Case{"pocketpc:320x240", "Night", "Night", 26, 320, 214},
                         Case{"pocketpc-old:320x240", "", "Classic", 26, 320, 214},
                         Case{"pocketpc:640x480@192", "", "Classic", 52, 640, 428},
                         Case{"pocketpc:640x480@192", "Night", "Night", 52, 640, 428}}) {
        SCOPED_TRACE(std::string(c.device) + " " + c.stored);
        fresh_folder(std::string(c.device) + " " + c.stored);
        if (*c.stored)
            store_settings({}, {{"Skin", c.stored}});
        const std::string main = (dir / "main.bmp").string(), about = (dir / "about.bmp").string();
        const RunResult r =
            run({"wait 100", "screenshot " + main, "key SoftRight", "key Up", "key Up", "key Enter",
                 "wait 100", "screenshot " + about, "key Enter", "wait 100", "key Right"},
                c.device);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(registry()["Skin"], c.skin);
        const std::string m = read_bytes(main), a = read_bytes(about);
        ASSERT_FALSE(m.empty());
        // The parts of the work area beyond the smallest About box (176 x 180, doubled on
        // double-size screens), where there are any.
        const int scale = c.right >= 480 ? 2 : 1;
        if (c.right > 176 * scale) {
            EXPECT_TRUE(screenshots_differ_in(m, a, 176 * scale, c.top, c.right, c.bottom));
        }
        if (c.bottom > c.top + 180 * scale) {
            EXPECT_TRUE(screenshots_differ_in(m, a, 0, c.top + 180 * scale, c.right, c.bottom));
        }
    }
}

}  // namespace
}  // namespace program_test
