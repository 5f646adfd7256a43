// The program as a new user meets it: the arguments that only ask, a start without a display
// or with a bad zoom, the first start's language, leaving the About form and a screen that no
// skin fits. Headless runs of the real program (the sdl backend only where it ends before
// opening anything).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/program_fixture.h"

namespace program_test {
namespace {

using Settings = std::map<std::string, std::string>;

// The device would start with this backend, and end with status 2 at once.
constexpr const char* kNoBackend = "METRONOME_BACKEND=none";

// SDL (its D-Bus connection, its error texts) keeps a few blocks to the end; not ours.
const std::string kSdlLeaksAreNotOurs =
    "LSAN_OPTIONS=suppressions=" +
    shell_quote(std::string(METRONOME_SOURCE_DIR) + "/tests/platform/sdl_leaks.supp") + " ";

TEST_F(ProgramTest, HelpAndVersionPrintAndEndWithoutStarting) {
    struct Case {
        const char* args;
        const char* printed;
    };
    for (const Case c : {Case{"--help", "usage: metronome"}, Case{"--version", "metronome 1."},
                         Case{"second --help", "usage: metronome"}}) {
        SCOPED_TRACE(c.args);
        fresh_folder(c.args);
        const RunResult r = run({}, "", "null", kNoBackend, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.printed, 0), 0u) << r.out;
        // Nothing started: not even the log switch was written.
        EXPECT_FALSE(fs::exists(dir / "registry" / "HKEY_CURRENT_USER.reg"));
    }
}

TEST_F(ProgramTest, OtherArgumentsStillStartTheProgram) {
    const RunResult r = run({"wait 100"}, "", "null", "", "--tempo 90");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(registry()["TempoBPM"], "60");
}

TEST_F(ProgramTest, BadZoomSaysWhatIsAllowedAndEnds) {
    for (const char* zoom : {"0", "-1", "abc", "10", "2.5", "3x", " 2"}) {
        SCOPED_TRACE(zoom);
        fresh_folder(zoom);
        // Checked before the display is looked for: the answer is the same with or without one.
        const RunResult r = run({}, "", "null",
                                std::string("METRONOME_BACKEND=sdl DISPLAY= WAYLAND_DISPLAY= "
                                            "SDL_VIDEODRIVER= METRONOME_ZOOM=") +
                                    shell_quote(zoom));
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, std::string("metronome: bad zoom \"") + zoom +
                             "\" (METRONOME_ZOOM): use a whole number from 1 to 8\n");
    }
}

TEST_F(ProgramTest, WithoutADisplayTheSdlBackendEndsBeforeTheInstanceLock) {
    struct Case {
        const char* env;
        const char* message;
    };
    const Case cases[] = {
        {"DISPLAY= WAYLAND_DISPLAY=",
         "metronome: no display (DISPLAY/WAYLAND_DISPLAY unset); METRONOME_BACKEND=headless runs "
         "it without one\n"},
        // A display that is named but cannot be opened: no fallback to a driver that shows
        // nothing.
        {"DISPLAY=:86420 WAYLAND_DISPLAY=", "metronome: cannot open the display (DISPLAY=:86420"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        fresh_folder(c.env);
        const RunResult r =
            run({}, "", "null",
                kSdlLeaksAreNotOurs + "METRONOME_BACKEND=sdl SDL_VIDEODRIVER= " + c.env);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("METRONOME_BACKEND=headless runs it without one\n"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "registry" / "HKEY_CURRENT_USER.reg"));
        // Nothing holds the instance: the next start runs and saves its settings.
        const RunResult next = run({"wait 100", "key Right"});
        ASSERT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(registry()["TempoBPM"], "61");
    }
}

TEST_F(ProgramTest, FirstStartSpeaksTheLanguageOfTheLocale) {
    struct Case {
        const char* env;
        const char* language;
    };
    const Case cases[] = {
        {"LANG=fr_FR.UTF-8", "Français"},
        {"LANG=de_AT.UTF-8", "Deutsch"},
        {"LANG=es_MX", "Español"},
        {"LANG=ru_RU.KOI8-R", "Русский"},
        {"LANG=en_GB.UTF-8", "English"},
        {"LANG=pt_BR.UTF-8", "English"},  // no Portuguese file
        {"LANG=C.UTF-8", "English"},
        {"LANG=", "English"},
        // The C library's order: LC_ALL, then LC_MESSAGES, then LANG.
        {"LC_ALL=ru_RU.UTF-8 LC_MESSAGES=es_ES.UTF-8 LANG=fr_FR.UTF-8", "Русский"},
        {"LC_MESSAGES=es_ES.UTF-8 LANG=fr_FR.UTF-8", "Español"},
        {"LC_ALL= LC_MESSAGES= LANG=FR_fr", "Français"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        fresh_folder(c.env);
        const RunResult r = run({"wait 100"}, "", "null", c.env);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(registry()["Language"], c.language);
    }
}

TEST_F(ProgramTest, StoredLanguageIsNeverOverriddenByTheLocale) {
    for (const char* stored : {"Deutsch", "English", "Unknown"}) {
        SCOPED_TRACE(stored);
        fresh_folder(stored);
        store_settings({}, {{"Language", stored}});
        const RunResult r = run({"wait 100"}, "", "null", "LANG=fr_FR.UTF-8");
        ASSERT_EQ(r.status, 0) << r.err;
        // A name that matches nothing falls back to the first file, as it always has.
        EXPECT_EQ(registry()["Language"], std::string(stored) == "Unknown" ? "Deutsch" : stored);
    }
}

TEST_F(ProgramTest, WithoutAFileForTheLocaleOrEnglishTheFirstLanguageIsTaken) {
    const fs::path program_dir = copy_program();
    fs::remove(program_dir / "English.lng");
    fs::remove(program_dir / "Français.lng");
    const RunResult r = run({"wait 100"}, "", "null", "LANG=fr_FR.UTF-8");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(registry()["Language"], "Deutsch");
}

// Menu, About (the third entry from the bottom), then Back: the main form answers Right again.
TEST_F(ProgramTest, BackClosesTheAboutFormOnEveryProfile) {
    for (const char* device : {"smartphone-176x220", "smartphone-240x320", "smartphone-320x240",
                               "smartphone-480x640", "pocketpc-240x320", "pocketpc-old-240x320"}) {
        SCOPED_TRACE(device);
        fresh_folder(device);
        const std::string main = (dir / "main.bmp").string(), back = (dir / "back.bmp").string();
        const RunResult r =
            run({"wait 100", "screenshot " + main, "key SoftRight", "key Up", "key Up", "key Enter",
                 "wait 100", "key Back", "wait 100", "screenshot " + back, "key Right"},
                device);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string m = read_bytes(main);
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m, read_bytes(back));
        EXPECT_EQ(registry()["TempoBPM"], "61");
    }
}

TEST_F(ProgramTest, ScreenThatNoSkinFitsSaysTheSizeAskedForAndTheSizesOffered) {
    const RunResult r = run({"wait 100"}, "smartphone:100x100");
    EXPECT_EQ(r.status, 70) << r.err;
    EXPECT_NE(
        r.err.find("report_no_skin: No skin fits a screen of 100 x 100 pixels; the skins are "
                   "drawn for 176 x 220, 220 x 176, 240 x 320, 320 x 240 (or whole multiples)"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("check_version"), std::string::npos) << r.err;
}

// No sound output: the user is told once, in the language in use, and the settings still
// work while the beat goes on unheard; Stop and Play try the output again without a second box.
TEST_F(ProgramTest, NoSoundOutputIsToldOnceInTheLanguageInUse) {
    struct Case {
        const char* env;
        const char* said;
    };
    const Case cases[] = {
        {"LANG=fr_FR.UTF-8",
         "[message box] Métronome: Aucune sortie son n'a pu être ouverte : le métronome bat la "
         "mesure en silence. Appuyez sur Jouer pour réessayer.\n"},
        {"LANG=C",
         "[message box] Metronome: No sound output could be opened: the metronome keeps the beat "
         "silently. Press Play to try again.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        fresh_folder(c.env);
        const RunResult r =
            run({"wait 500", "key Enter", "key Right", "key SoftLeft", "wait 500", "key SoftLeft",
                 "wait 500", "key Right"},
                "", "sdl", kSdlLeaksAreNotOurs + "SDL_AUDIODRIVER=no-such-driver " + c.env);
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t at = r.err.find(c.said);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("[message box]", at + 1), std::string::npos) << r.err;
        EXPECT_EQ(registry()["TempoBPM"], "62");
    }
}

TEST_F(ProgramTest, PageUpAndPageDownStepTheTempoByTen) {
    struct Case {
        const char* stored;  // hex
        std::vector<std::string> keys;
        const char* tempo;
    };
    const Case cases[] = {
        {"64", {"key PageUp"}, "110"},
        {"64", {"key PageDown", "key PageDown"}, "80"},
        {"eb", {"key PageUp"}, "240"},
        {"23", {"key PageDown"}, "30"},
        // The same from the tempo names and the volume bar: no control takes the keys.
        {"64", {"key Down", "key PageUp"}, "110"},
        {"64", {"key Down", "key Down", "key Down", "key PageDown"}, "90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.keys.back());
        fresh_folder(testing::Message() << c.stored << " " << c.keys.back());
        store_settings({{"TempoBPM", c.stored}}, {});
        std::vector<std::string> script = {"wait 100"};
        script.insert(script.end(), c.keys.begin(), c.keys.end());
        const RunResult r = run(script);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(registry()["TempoBPM"], c.tempo);
    }
}

// Space stops and starts the beat wherever the focus is: the captured sound ends when it stops.
TEST_F(ProgramTest, SpaceStartsAndStopsTheBeat) {
    store_settings({{"TempoBPM", "78"}}, {});
    struct Case {
        std::vector<std::string> script;
        double min_seconds, max_seconds;
    };
    const Case cases[] = {
        {{"wait 1000", "key Space", "wait 1000"}, 0.9, 1.5},
        {{"wait 1000", "key Space", "wait 1000", "key Space", "wait 1000"}, 1.9, 2.5},
        {{"key Down", "key Down", "key Down", "wait 1000", "key Space", "wait 1000"}, 0.9, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const fs::path wav = dir / ("space" + std::to_string(&c - cases) + ".wav");
        ASSERT_EQ(run(c.script, "", "wav:" + wav.string()).status, 0);
        const double seconds = static_cast<double>(wav_samples(wav).size()) / 44100.0;
        EXPECT_GT(seconds, c.min_seconds);
        EXPECT_LT(seconds, c.max_seconds);
    }
}

}  // namespace
}  // namespace program_test
