// The real program, run headless, while the device turns and its input panel rises: the forms
// follow the new screen, the beat goes on untouched, and the settings stay the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_fixture.h"
#include "tests/support/case_name.h"

namespace program_test {
namespace {

using Settings = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

struct Turn {
    const char* name;       // the case's name
    const char* device;     // the profile the run starts with
    const char* landscape;  // a profile that starts as that device turned
    const char* skin;       // the stored skin
};

void PrintTo(const Turn& t, std::ostream* os) {
    *os << t.name;
}

class TurnTest : public ProgramTest, public ::testing::WithParamInterface<Turn> {
protected:
    // 120 bpm, "4/4", half volume; Down moves the focus from the tempo to the tempo name.
    void store() {
        store_settings({{"TempoBPM", "78"}, {"Pattern", "3"}},
                       {{"Volume", "0.5"}, {"Skin", GetParam().skin}});
    }
    static Lines start() { return {"wait 400", "key Down", "wait 400"}; }
    std::string shot(const std::string& name) const { return (dir / (name + ".bmp")).string(); }
};

// The form after a turn is the one a device started turned shows at the same moment, and after
// a second turn the one of a device that never turned; the beat stream and the settings go on
// as though nothing happened.
TEST_P(TurnTest, TurnWhilePlayingShowsTheLandscapeFormAndBackAndKeepsTheBeatAndSettings) {
    const Turn& t = GetParam();
    store();
    const fs::path wav = dir / "turned.wav";
    Lines turned = start();
    turned.insert(turned.end(), {"rotate", "wait 500", "screenshot " + shot("landscape"), "rotate",
                                 "wait 500", "screenshot " + shot("upright"), "wait 200"});
    RunResult r = run(turned, t.device, "wav:" + wav.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(registry(), (Settings{{"TempoBPM", "120"},
                                    {"Pattern", "3"},
                                    {"Volume", "0.500000"},
                                    {"Skin", t.skin},
                                    {"Language", "English"}}));
    const std::vector<int16_t> got = wav_samples(wav);
    EXPECT_GT(got.size(), 44100u * 19 / 10);
    expect_beat_stream(got, 120, 3, 0.5);

    Lines landscape = start();
    landscape.insert(landscape.end(), {"wait 500", "screenshot " + shot("landscape_start")});
    store();
    ASSERT_EQ(run(landscape, t.landscape).status, 0);
    Lines upright = start();
    upright.insert(upright.end(), {"wait 1000", "screenshot " + shot("upright_start")});
    store();
    ASSERT_EQ(run(upright, t.device).status, 0);

    const std::string turned_shot = read_bytes(shot("landscape"));
    ASSERT_FALSE(turned_shot.empty());
    EXPECT_TRUE(turned_shot == read_bytes(shot("landscape_start")));
    EXPECT_TRUE(read_bytes(shot("upright")) == read_bytes(shot("upright_start")));
    EXPECT_FALSE(turned_shot == read_bytes(shot("upright")));
}

INSTANTIATE_TEST_SUITE_P(
    EveryProfile, TurnTest,
    ::testing::Values(
        Turn{"Smartphone176x220", "smartphone-176x220", "smartphone:220x176", "Compact"},
        Turn{"Smartphone240x320", "smartphone-240x320", "smartphone-320x240", "Classic"},
        Turn{"Smartphone320x240", "smartphone-320x240", "smartphone-240x320", "Classic"},
        Turn{"Smartphone480x640", "smartphone-480x640", "smartphone:640x480@192", "Classic"},
        Turn{"PocketPC240x320", "pocketpc-240x320", "pocketpc:320x240", "Classic"},
        Turn{"PocketPC480x640", "pocketpc-480x640", "pocketpc:640x480@192", "Classic"},
        Turn{"OldPocketPC240x320", "pocketpc-old-240x320", "pocketpc-old:320x240", "Classic"},
        Turn{"NightSmartphone176x220", "smartphone-176x220", "smartphone:220x176", "Night"},
        Turn{"NightSmartphone240x320", "smartphone-240x320", "smartphone-320x240", "Night"},
        Turn{"NightPocketPC480x640", "pocketpc-480x640", "pocketpc:640x480@192", "Night"}),
    test_support::CaseName{});

// The About box turns with the main form under it; closed, it leaves the turned main form.
TEST_F(ProgramTest, AboutBoxTurnsWithTheScreen) {
    struct Case {
        const char* device;
        const char* landscape;  // a device that starts as that one turned
    };
    for (const Case c : {Case{"smartphone-176x220", "smartphone:220x176"},
                         Case{"pocketpc-240x320", "pocketpc:320x240"}}) {
        SCOPED_TRACE(c.device);
        fresh_folder(c.device);
        const auto shot = [&](const std::string& name) { return (dir / (name + ".bmp")).string(); };
        const Lines about = {"wait 100", "key SoftRight", "key Up",
                             "key Up",   "key Enter",     "wait 100"};
        Lines turned = about;
        turned.insert(turned.end(),
                      {"rotate", "wait 100", "screenshot " + shot("about_turned"), "key SoftLeft",
                       "wait 100", "screenshot " + shot("main_turned")});
        RunResult r = run(turned, c.device);
        ASSERT_EQ(r.status, 0) << r.err;
        Lines reference = about;
        reference.insert(reference.end(),
                         {"wait 100", "screenshot " + shot("about_landscape"), "key SoftLeft",
                          "wait 100", "screenshot " + shot("main")});
        ASSERT_EQ(run(reference, c.landscape).status, 0);
        const std::string turned_about = read_bytes(shot("about_turned"));
        ASSERT_FALSE(turned_about.empty());
        EXPECT_TRUE(turned_about == read_bytes(shot("about_landscape")));
        EXPECT_TRUE(read_bytes(shot("main_turned")) == read_bytes(shot("main")));
        EXPECT_FALSE(turned_about == read_bytes(shot("main")));
    }
}

// A skin installed by the user that has no form for the turned screen (its header still claims
// the size): the program goes on with the first skin that has one, as a start would.
TEST_F(ProgramTest, TurnToASizeTheSkinHasNoFormForTakesTheFirstSkinThatHasOne) {
    const fs::path prog = copy_program();
    const fs::path source = dir / "upright.skinsrc";
    const std::string skinc = shell_quote((fs::path(METRONOME_BIN_DIR) / "skinc").string());
    ASSERT_EQ(std::system((skinc + " --dump " +
                           shell_quote((prog / "skins/Classic/Classic.skin").string()) + " >" +
                           shell_quote(source.string()))
                              .c_str()),
              0);
    std::string text = read_bytes(source);
    // Named so that it is found first; its landscape forms no longer answer to "FormMain".
    for (size_t at; (at = text.find("form FormMainLandscape")) != std::string::npos;)
        text.replace(at, 22, "form SpareLandscape");
    std::ofstream(source, std::ios::binary) << text;
    ASSERT_EQ(std::system((skinc + " " + shell_quote(source.string()) + " -o " +
                           shell_quote((prog / "skins/Classic/Aurora.skin").string()))
                              .c_str()),
              0);
    const auto shot = [&](const std::string& name) { return (dir / (name + ".bmp")).string(); };

    store_settings({}, {{"Skin", "Aurora"}});
    RunResult r =
        run({"wait 300", "screenshot " + shot("aurora"), "rotate", "wait 300",
             "screenshot " + shot("turned"), "rotate", "wait 300", "screenshot " + shot("back")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("report_no_form"), std::string::npos) << r.err;
    EXPECT_EQ(registry()["Skin"], "Classic");

    store_settings({}, {{"Skin", "Classic"}});
    ASSERT_EQ(run({"wait 600", "screenshot " + shot("landscape")}, "smartphone-320x240").status, 0);
    store_settings({}, {{"Skin", "Classic"}});
    ASSERT_EQ(run({"wait 900", "screenshot " + shot("classic")}).status, 0);
    const std::string turned = read_bytes(shot("turned"));
    ASSERT_FALSE(turned.empty());
    EXPECT_TRUE(turned == read_bytes(shot("landscape")));
    // Back upright it stays with the skin it took.
    EXPECT_TRUE(read_bytes(shot("back")) == read_bytes(shot("classic")));
    EXPECT_FALSE(read_bytes(shot("aurora")) == read_bytes(shot("classic")));
}

// The Pocket PC's input panel rises over the lower part of the form: taps on it reach nothing
// below it, and the menu opens above it instead of on the menu bar.
TEST_F(ProgramTest, MenuOpensAboveTheRaisedInputPanel) {
    const auto shot = [&](const std::string& name) { return read_bytes(dir / (name + ".bmp")); };
    const auto take = [&](const std::string& name) {
        return "screenshot " + (dir / (name + ".bmp")).string();
    };
    // On a 240 x 320 Pocket PC the bars are 26 high and the panel 80: it covers y 214 .. 293,
    // and with it the play/stop box at (34, 265).
    const RunResult r =
        run({"wait 300",   take("before"), "key SoftRight", "wait 100",      take("menu_on_bar"),
             "key Back",   "wait 100",     "sip up",        "wait 100",      take("up"),
             "tap 34 265", "wait 100",     take("tapped"),  "key SoftRight", "wait 100",
             take("menu"), "key Back",     "wait 100",      "sip down",      "wait 100",
             take("down")},
            "pocketpc-240x320");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string before = shot("before"), up = shot("up"), menu = shot("menu");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(screenshots_differ_in(before, up, 0, 214, 240, 294));
    EXPECT_FALSE(screenshots_differ_in(before, up, 0, 0, 240, 214));
    EXPECT_FALSE(screenshots_differ_in(before, up, 0, 294, 240, 320));
    EXPECT_TRUE(up == shot("tapped"));
    // On the bar the menu reaches down to it; with the panel up it stands on the panel.
    EXPECT_TRUE(screenshots_differ_in(before, shot("menu_on_bar"), 0, 280, 240, 294));
    EXPECT_FALSE(screenshots_differ_in(up, menu, 0, 214, 240, 320));
    EXPECT_TRUE(screenshots_differ_in(up, menu, 0, 200, 240, 214));
    // Down again, the screen is as it was: the tap under the panel stopped nothing.
    EXPECT_TRUE(shot("down") == before);
}

// A Smartphone has no input panel: the script line is refused like a malformed one.
TEST_F(ProgramTest, InputPanelLineIsRefusedOnASmartphone) {
    const RunResult r = run({"wait 100", "sip up"}, "smartphone-240x320");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(":2:"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace program_test
