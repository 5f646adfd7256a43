// The menu layer end to end: the demo form run by the headless backend on each device kind,
// driven by scripts; the checks read the commands the form printed and the screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bmp.h"

namespace {

namespace fs = std::filesystem;

constexpr platform::Pixel kHomeColour = 0x0A246A;

struct DemoRun {
    int status = -1;
    std::vector<std::string> lines;
    fs::path dir;

    platform::Bitmap shot(const std::string& name) const {
        auto bmp = platform::load_bmp_file((dir / (name + ".bmp")).string());
        EXPECT_TRUE(bmp.has_value()) << "no screenshot " << name;
        return bmp ? *bmp : platform::Bitmap();
    }
};

// Writes the script (screenshot paths are relative names: "screenshot NAME" saves NAME.bmp in
// the run's folder), runs the demo and collects what it printed.
DemoRun run_demo(const std::string& device, const std::string& scenario,
                 const std::string& script) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    DemoRun run;
    run.dir = fs::path(METRONOME_TEST_TMP) / "menu_script" /
              (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(run.dir);
    fs::create_directories(run.dir / "registry");
    std::ofstream file(run.dir / "script.txt");
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("screenshot ", 0) == 0) {
            line = "screenshot " + (run.dir / (line.substr(11) + ".bmp")).string();
        }
        file << line << "\n";
    }
    file.close();
    const std::string command = "env METRONOME_BACKEND=headless METRONOME_DEVICE=" + device +
                                " METRONOME_REGISTRY_DIR='" + (run.dir / "registry").string() +
                                "' METRONOME_SCRIPT='" + (run.dir / "script.txt").string() + "' '" +
                                METRONOME_BIN_DIR + "/../tests/menu_demo' " + scenario + " 2>'" +
                                (run.dir / "stderr.txt").string() + "'";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        run.lines.push_back(line);
    }
    run.status = pclose(out);
    return run;
}

// Pixels of r that are (nearly) white: menu backgrounds and light label text.
int light_pixels(const platform::Bitmap& shot, const platform::Rect& r) {
    int n = 0;
    for (int32_t y = std::max(0, r.top); y < std::min(shot.height(), r.bottom); ++y) {
        for (int32_t x = std::max(0, r.left); x < std::min(shot.width(), r.right); ++x) {
            const platform::Pixel p = shot.at(x, y);
            n += platform::red_of(p) > 200 && platform::green_of(p) > 200 &&
                 platform::blue_of(p) > 200;
        }
    }
    return n;
}

// Pixels of r that are (nearly) black: button texts on the cyan form.
int dark_pixels(const platform::Bitmap& shot, const platform::Rect& r) {
    int n = 0;
    for (int32_t y = std::max(0, r.top); y < std::min(shot.height(), r.bottom); ++y) {
        for (int32_t x = std::max(0, r.left); x < std::min(shot.width(), r.right); ++x) {
            const platform::Pixel p = shot.at(x, y);
            n +=
                platform::red_of(p) < 60 && platform::green_of(p) < 60 && platform::blue_of(p) < 60;
        }
    }
    return n;
}

int area(const platform::Rect& r) {
    return r.width() * r.height();
}

using Lines = std::vector<std::string>;

TEST(SmartphoneScript, SoftKeysShowTheirLabelsActDirectlyAndThroughThePopup) {
    const DemoRun run = run_demo("smartphone-240x320", "items", R"(wait 100
screenshot idle
key SoftLeft
key SoftRight
screenshot popup
key Down
key Down
key Down
key Down
key Enter
screenshot chosen
key SoftRight
key Back
key SoftRight
key Up
key Up
key Enter
)");
    ASSERT_EQ(run.status, 0);
    // Start acts at once; Down x4 from Tap passes the Skins submenu to Alpha; Up x2 wraps over
    // greyed Gamma to Beta.
    EXPECT_EQ(run.lines,
              (Lines{"command start", "command alpha", "command beta", "main form closed"}));

    const auto idle = run.shot("idle");
    const platform::Rect left_key{0, 293, 120, 320}, right_key{120, 293, 240, 320};
    EXPECT_GT(light_pixels(idle, left_key), 20) << "left label missing";
    EXPECT_GT(light_pixels(idle, right_key), 20) << "right label missing";
    // The popup stands on the bottom right of the work area.
    const platform::Rect popup_area{170, 200, 238, 290};
    EXPECT_EQ(light_pixels(idle, popup_area), 0);
    EXPECT_GT(light_pixels(run.shot("popup"), popup_area), area(popup_area) / 2);
    EXPECT_EQ(light_pixels(run.shot("chosen"), popup_area), 0) << "popup stayed open";
}

TEST(SmartphoneScript, SubmenusOpenWithRightAndCloseWithLeft) {
    const DemoRun run = run_demo("smartphone-240x320", "items", R"(wait 100
key SoftRight
key Down
key Down
key Down
screenshot parent
key Right
screenshot submenu
key Left
screenshot closed
key Enter
key Down
key Enter
)");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (Lines{"command red", "main form closed"}));
    // No room on the right of the popup: the submenu opens on its left, beside Skins.
    const platform::Rect submenu_area{85, 215, 150, 245};
    EXPECT_EQ(light_pixels(run.shot("parent"), submenu_area), 0);
    EXPECT_GT(light_pixels(run.shot("submenu"), submenu_area), area(submenu_area) / 2);
    EXPECT_EQ(light_pixels(run.shot("closed"), submenu_area), 0);
}

TEST(SmartphoneScript, BarAndPopupGrowWithTheScreenDensity) {
    const DemoRun run = run_demo("smartphone-480x640", "items", R"(wait 100
key SoftRight
screenshot popup
)");
    ASSERT_EQ(run.status, 0);
    // At 192 dpi the rows and columns are twice as large: the popup covers this whole area.
    const platform::Rect area_2x{330, 300, 470, 580};
    EXPECT_GT(light_pixels(run.shot("popup"), area_2x), area(area_2x) * 3 / 4);
}

TEST(SmartphoneScript, OkAndCancelButtonsBecomeTheSoftKeys) {
    const DemoRun run = run_demo("smartphone-240x320", "buttons", R"(wait 100
screenshot idle
key SoftLeft
)");
    ASSERT_EQ(run.status, 0);
    // OK sits on the left key; Cancel and the plain button make the right key's menu. None of
    // the skinned buttons is drawn.
    EXPECT_EQ(run.lines, (Lines{"click btnOk", "main form closed"}));
    const auto idle = run.shot("idle");
    EXPECT_GT(light_pixels(idle, {0, 293, 120, 320}), 20);
    EXPECT_GT(light_pixels(idle, {120, 293, 240, 320}), 20);
    EXPECT_EQ(dark_pixels(idle, {10, 37, 140, 67}), 0) << "OK or Cancel drawn";
    EXPECT_EQ(dark_pixels(idle, {10, 107, 70, 137}), 0) << "plain button drawn";
}

TEST(SmartphoneScript, BackLeavesATopLevelFormOnReleaseButNotAnOwnedOne) {
    const DemoRun run = run_demo("smartphone-240x320", "items", R"(wait 100
keydown Back
screenshot pressed
keyup Back
screenshot released
key Enter
screenshot returned
key SoftRight
key Down
key Enter
key Back
screenshot owned
key SoftRight
key Down
key Enter
)");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines,
              (Lines{"command about", "click btnCancel", "owned form closed", "main form closed"}));
    const platform::Point middle{120, 150};
    EXPECT_NE(run.shot("pressed").at(middle.x, middle.y), kHomeColour);
    EXPECT_EQ(run.shot("released").at(middle.x, middle.y), kHomeColour);
    EXPECT_NE(run.shot("returned").at(middle.x, middle.y), kHomeColour);
    EXPECT_NE(run.shot("owned").at(middle.x, middle.y), kHomeColour);
}

TEST(PocketScript, SoftKeysDropDownAndDeliverTheirCommands) {
    const DemoRun run = run_demo("pocketpc-240x320", "items", R"(wait 100
screenshot idle
key SoftLeft
key SoftRight
screenshot popup
key Down
key Down
key Down
key Down
key Enter
key SoftRight
tap 100 100
screenshot dismissed
)");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (Lines{"command start", "command alpha", "main form closed"}));
    const auto idle = run.shot("idle");
    EXPECT_GT(light_pixels(idle, {0, 294, 120, 320}), 20);
    EXPECT_GT(light_pixels(idle, {120, 294, 240, 320}), 20);
    const platform::Rect popup_area{170, 200, 238, 290};
    EXPECT_GT(light_pixels(run.shot("popup"), popup_area), area(popup_area) / 2);
    EXPECT_EQ(light_pixels(run.shot("dismissed"), popup_area), 0);
}

TEST(PocketScript, OldToolbarShowsImagesAndDropDowns) {
    const DemoRun run = run_demo("pocketpc-old-240x320", "items", R"(wait 100
screenshot idle
tap 30 307
tap 80 307
screenshot popup
tap 90 259
)");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (Lines{"command start", "command beta", "main form closed"}));
    const auto idle = run.shot("idle");
    // The red dot of image 4 stands before "Start".
    int red = 0;
    for (int32_t y = 294; y < 320; ++y) {
        for (int32_t x = 0; x < 24; ++x)
            red += idle.at(x, y) == 0xE01010;
    }
    EXPECT_GT(red, 10);
    const platform::Rect popup_area{60, 230, 130, 290};
    EXPECT_EQ(light_pixels(idle, popup_area), 0);
    EXPECT_GT(light_pixels(run.shot("popup"), popup_area), area(popup_area) / 2);
}

TEST(PocketScript, OldPocketPcOkButtonInTheTitleBarClicksTheHiddenOkButton) {
    const DemoRun run = run_demo("pocketpc-old-240x320", "buttons", R"(wait 100
screenshot idle
tap 225 13
)");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (Lines{"click btnOk", "main form closed"}));
    // "ok" is drawn in light lines on the title bar's right end; the skinned OK button is not
    // drawn, Cancel is.
    const auto idle = run.shot("idle");
    EXPECT_GT(light_pixels(idle, {210, 0, 240, 26}), 20);
    EXPECT_EQ(dark_pixels(idle, {10, 36, 70, 66}), 0) << "OK drawn";
    EXPECT_GT(dark_pixels(idle, {80, 36, 140, 66}), 10) << "Cancel not drawn";
}

}  // namespace
