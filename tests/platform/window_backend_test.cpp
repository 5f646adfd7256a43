// platform-demo on both backends, as a user of the program would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/bmp.h"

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

}  // namespace
