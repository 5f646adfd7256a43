// platform-demo on both backends, as a user of the program would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "tests/support/case_name.h"

namespace {

namespace fs = std::filesystem;

struct DemoRun {
    int status = -1;
    std::string out;
    std::string err;
};

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(METRONOME_TEST_TMP) /
               ("backend-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs the demo headless with the script text; env is put before the command.
    DemoRun headless(const std::string& script, const std::string& env = "") {
        fs::path path = dir_ / "script.txt";
        std::ofstream(path, std::ios::binary) << script;
        std::string cmd = "cd '" + dir_.string() +
                          "' && METRONOME_BACKEND=headless METRONOME_SCRIPT='" + path.string() +
                          "' " + env + " '" + demo() + "' >out.txt 2>err.txt";
        DemoRun r;
        int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read(dir_ / "out.txt");
        r.err = read(dir_ / "err.txt");
        return r;
    }

    static std::string demo() { return std::string(METRONOME_BIN_DIR) + "/platform-demo"; }

    fs::path dir_;
};

TEST_F(BackendTest, AScriptDrivesTheDemoOnVirtualTimeWithExactTimerTicks) {
    DemoRun r = headless("key Right\ntap 50 100\nwait 10000\nscreenshot shot.bmp\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Demo key=Right tap=50,73 t1=100 t2=10"), std::string::npos) << r.out;
    auto shot = platform::load_bmp_file((dir_ / "shot.bmp").string());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (platform::Size{240, 320}));
    EXPECT_EQ(shot->at(50, 100), 0x000000u) << "the tap's mark";
    EXPECT_EQ(shot->at(20, 50), 0xD02020u) << "the red rectangle at client 10,10";
}

TEST_F(BackendTest, TheSameScriptGivesByteIdenticalScreenshots) {
    const std::string script =
        "key 5\nwait 1234\ndbltap 100 200\ntext abc\nwait 77\nscreenshot a.bmp\n";
    ASSERT_EQ(headless(script).status, 0);
    fs::rename(dir_ / "a.bmp", dir_ / "first.bmp");
    ASSERT_EQ(headless(script).status, 0);
    EXPECT_EQ(read(dir_ / "first.bmp"), read(dir_ / "a.bmp"));
}

TEST_F(BackendTest, TheDeviceProfileSetsTheScreen) {
    DemoRun r = headless("screenshot s.bmp\n", "METRONOME_DEVICE=pocketpc:320x240@96");
    ASSERT_EQ(r.status, 0) << r.err;
    auto shot = platform::load_bmp_file((dir_ / "s.bmp").string());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (platform::Size{320, 240}));
}

TEST_F(BackendTest, BadScriptsProfilesAndBackendsEndWithStatus2) {
    struct Case {
        std::string script;
        std::string env;
        std::string message;
    };
    const Case cases[] = {
        {"wait 10\n# fine\ntap 1\n", "", "script.txt:3:"},
        {"key Nope\n", "", "script.txt:1:"},
        {"", "METRONOME_DEVICE=smartphone-100x100", "unknown device profile"},
        {"", "METRONOME_BACKEND=opengl", "unknown backend"},
        {"", "METRONOME_SCRIPT=.", "cannot read METRONOME_SCRIPT \".\": Is a directory"},
        {"", "METRONOME_SCRIPT=missing.txt", "cannot read METRONOME_SCRIPT \"missing.txt\""},
        // Never read to the end of memory.
        {"", "METRONOME_SCRIPT=/dev/zero",
         "cannot read METRONOME_SCRIPT \"/dev/zero\": longer than 16 MiB"},
        {"", "METRONOME_SCRIPT=long.txt",
         "cannot read METRONOME_SCRIPT \"long.txt\": longer than 16 MiB"},
    };
    std::ofstream(dir_ / "long.txt") << "wait 1\n";
    fs::resize_file(dir_ / "long.txt", (16 << 20) + 1);  // sparse: nothing much is written
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + c.env);
        DemoRun r = headless(c.script, c.env);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << "nothing ran";
    }
}

// A command that fails does not stop the script; the run ends with status 1 and the line is
// named.
TEST_F(BackendTest, AFailedScreenshotEndsTheRunWithAnErrorAfterTheRestOfTheScript) {
    DemoRun r = headless("key Right\nscreenshot no-such-folder/a.bmp\nkey 5\nscreenshot b.bmp\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("script.txt:2: cannot write screenshot \"no-such-folder/a.bmp\""),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("key=5"), std::string::npos) << "the rest ran: " << r.out;
    EXPECT_TRUE(fs::exists(dir_ / "b.bmp"));
}

TEST_F(BackendTest, AMessageBoxIsPrintedDrawnAndAnsweredByEnter) {
    DemoRun r = headless(
        "key M\nscreenshot open.bmp\nkey Right\nkey Enter\nscreenshot closed.bmp\nkey M\n");
    ASSERT_EQ(r.status, 0) << "a box still open at the end is answered: " << r.err;
    EXPECT_NE(r.err.find("Demo"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("A message box over the demo"), std::string::npos) << r.err;
    auto open = platform::load_bmp_file((dir_ / "open.bmp").string());
    auto closed = platform::load_bmp_file((dir_ / "closed.bmp").string());
    ASSERT_TRUE(open && closed);
    EXPECT_EQ(open->at(230, 160), 0xFFFFFFu) << "the box's white body is drawn over the demo";
    EXPECT_NE(closed->at(230, 160), 0xFFFFFFu);
    // The boxes took Right and Enter; the demo saw only the two M keys.
    EXPECT_NE(r.out.find("key=M "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("key=Right"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("key=Enter"), std::string::npos) << r.out;
}

// Fails (does not skip) without xvfb-run and xdotool: the desktop backend must be checked.
TEST_F(BackendTest, TheSdlWindowShowsTheDeviceScreenAndFollowsXdotool) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && "
                          "command -v import >/dev/null"),
              0)
        << "xvfb-run, xdotool and imagemagick are needed (scripts/deps.sh test)";
    std::string check = std::string(METRONOME_SOURCE_DIR) + "/tests/platform/sdl_demo_check.sh";
    // Starting the search for a free display at a number of our own keeps parallel xvfb tests
    // from picking the same one.
    std::string cmd = "xvfb-run -a -n " + std::to_string(100 + getpid() % 500) + " sh '" + check +
                      "' '" + demo() + "' '" + dir_.string() + "' >'" +
                      (dir_ / "xvfb.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read(dir_ / "xvfb.txt");
    ASSERT_EQ(std::system(("convert '" + (dir_ / "sdl.png").string() + "' '" +
                           (dir_ / "sdl.bmp").string() + "'")
                              .c_str()),
              0);
    auto desktop = platform::load_bmp_file((dir_ / "sdl.bmp").string());
    ASSERT_TRUE(desktop);
    ASSERT_EQ(desktop->size(), (platform::Size{240, 320}));

    // The same input headless gives the same picture below the title bar (whose text holds
    // the real-time timer counts).
    ASSERT_EQ(headless("key Right\ntap 50 100\nscreenshot h.bmp\n").status, 0);
    auto shot = platform::load_bmp_file((dir_ / "h.bmp").string());
    ASSERT_TRUE(shot);
    int differ = 0;
    for (int32_t y = 27; y < 320; ++y) {
        for (int32_t x = 0; x < 240; ++x)
            differ += shot->at(x, y) != desktop->at(x, y);
    }
    EXPECT_EQ(differ, 0);
}

// A part of the screen that changes reaches the desktop window zoomed to where the screen is
// drawn: the demo repaints only the tap mark's old and new places. The window's pixels, read
// from the X server, must be the headless screen after the same taps, each device pixel a
// zoom x zoom square, and black around the screen.
struct ZoomCase {
    const char* name;
    int zoom;                        // METRONOME_ZOOM at the start
    std::vector<std::string> steps;  // for sdl_zoom_check.sh
    std::vector<std::string> same;   // the same input headless, taps at screen points
};

void PrintTo(const ZoomCase& c, std::ostream* out) {
    *out << c.name;
}

class SdlZoomTest : public BackendTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(SdlZoomTest, EachChangedPartReachesTheWindowZoomedInPlace) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && "
                          "command -v import >/dev/null"),
              0)
        << "xvfb-run, xdotool and imagemagick are needed (scripts/deps.sh test)";
    const ZoomCase& c = GetParam();
    std::string cmd = "xvfb-run -a -n " + std::to_string(100 + getpid() % 500) + " sh '" +
                      METRONOME_SOURCE_DIR + "/tests/platform/sdl_zoom_check.sh' '" + demo() +
                      "' '" + dir_.string() + "' " + std::to_string(c.zoom);
    for (const std::string& step : c.steps)
        cmd += " '" + step + "'";
    cmd += " >'" + (dir_ / "xvfb.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read(dir_ / "xvfb.txt");
    ASSERT_EQ(std::system(("convert '" + (dir_ / "zoom.png").string() + "' '" +
                           (dir_ / "zoom.bmp").string() + "'")
                              .c_str()),
              0);
    auto window = platform::load_bmp_file((dir_ / "zoom.bmp").string());
    ASSERT_TRUE(window);

    std::string script;
    for (const std::string& line : c.same)
        script += line + "\n";
    ASSERT_EQ(headless(script + "screenshot h.bmp\n").status, 0);
    auto screen = platform::load_bmp_file((dir_ / "h.bmp").string());
    ASSERT_TRUE(screen);

    const int32_t w = window->width();
    const int32_t h = window->height();
    const int32_t zoom = std::max(1, std::min(w / screen->width(), h / screen->height()));
    const int32_t left = (w - screen->width() * zoom) / 2;
    const int32_t top = (h - screen->height() * zoom) / 2;
    constexpr int32_t kTitleBar = 27;  // holds the real-time timer counts
    int differ = 0;
    std::string first;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const bool drawn = x >= left && y >= top && x < left + screen->width() * zoom &&
                               y < top + screen->height() * zoom;
            const int32_t sx = drawn ? (x - left) / zoom : 0;
            const int32_t sy = drawn ? (y - top) / zoom : 0;
            if (drawn && sy < kTitleBar)
                continue;
            const platform::Pixel want = drawn ? screen->at(sx, sy) : 0x000000u;
            if (window->at(x, y) != want && differ++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(differ, 0) << "window " << w << "x" << h << " at zoom " << zoom
                         << ", first wrong pixel at " << first;
}

// Window points are screen points x zoom plus where the screen is drawn; client points are
// screen points less the 27-pixel title bar. A mark at the client's edge is cut by it.
INSTANTIATE_TEST_SUITE_P(
    Taps, SdlZoomTest,
    ::testing::Values(ZoomCase{"Zoom2MarksAtTheLeftAndRightEdges",
                               2,
                               {"tap:4:300:2:123", "tap:479:400:239:173"},
                               {"tap 2 150", "tap 239 200"}},
                      ZoomCase{"Zoom3AMarkThenZoom2AMarkOnTheBottomBand",
                               3,
                               {"tap:300:300:100:73", "key:ctrl+minus:480x640", "tap:10:584:5:265"},
                               {"tap 100 100", "key Control", "tap 5 292"}},
                      ZoomCase{"Zoom2CentredInALargerWindow",
                               2,
                               {"size:800:700", "tap:400:150:120:33", "tap:160:430:0:173"},
                               {"tap 120 60", "tap 0 200"}},
                      ZoomCase{"Zoom1InAWindowSmallerThanTheScreen",
                               1,
                               {"size:200:300", "tap:100:100:120:83", "tap:199:250:219:233"},
                               {"tap 120 110", "tap 219 260"}}),
    test_support::CaseName());

}  // namespace
