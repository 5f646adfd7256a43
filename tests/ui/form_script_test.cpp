// The test form run as a program: from a headless script (keys and taps, screenshots checked
// by pixels, events checked by what the form heard), and on the sdl backend under Xvfb driven
// by xdotool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "runtime/device_queries.h"
#include "tests/ui/skin_form_fixture.h"

namespace ui_test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Runs the form as a separate process and judges it by what it leaves in the test's directory: the
// event list, the screenshots and the logs.
class FormScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory carries the name of the running test, so tests do not overwrite each
        // other's files. Emptying it first keeps a file of an earlier run from passing for a fresh
        // one.
        dir_ = fs::path(METRONOME_TEST_TMP) /
               ("ui-script-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The runner's default device is the test's: the same work area.
        origin_ = os::work_area(true).origin;
    }

    // A file that cannot be opened reads as an empty string, so a missing events.txt shows up as a
    // mismatch in the comparison.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The line feed at the end of the text does not add an empty last line.
    static Lines lines_of(const std::string& text) {
        Lines lines;
        std::stringstream s(text);
        for (std::string line; std::getline(s, line);)
            lines.push_back(line);
        return lines;
    }

    static std::string runner() { return std::string(METRONOME_BINARY_DIR) + "/ui-form-runner"; }

    // A device point for a client point of the form.
    std::string at(int x, int y) const {
        // Scripts use device coordinates while the tests think in client coordinates. The form
        // stands at the origin of the work area, so adding that origin converts one to the other.
        return std::to_string(origin_.x + x) + " " + std::to_string(origin_.y + y);
    }

    // Runs a script against the headless backend and returns the exit status, or -1 when the shell
    // did not exit normally. The command first changes to the test's directory, so events.txt and
    // the screenshots, given by bare names, land there, and the registry is kept there too.
    int run_headless(const std::string& script) {
        const fs::path path = dir_ / "script.txt";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the runner starts.
        std::ofstream(path, std::ios::binary) << script;
        const std::string cmd = "cd '" + dir_.string() +
                                "' && METRONOME_BACKEND=headless METRONOME_REGISTRY_DIR='" +
                                dir_.string() + "' METRONOME_SCRIPT='" + path.string() + "' '" +
                                runner() + "' events.txt >out.txt 2>err.txt";
        // system gives a wait status and not the exit code, so the code has to be taken out of it.
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // Reads one client point of a saved screenshot. A missing file is recorded as a failure and
    // gives 0; ASSERT cannot be used here because the function returns a value.
    platform::Pixel shot(const std::string& name, int x, int y) const {
        const auto bitmap = platform::load_bmp_file((dir_ / name).string());
        if (!bitmap) {
            ADD_FAILURE() << "no screenshot " << name;
            return 0;
        }
        return bitmap->at(origin_.x + x, origin_.y + y);
    }

    fs::path dir_;
    Point origin_{};
};

TEST_F(FormScriptTest, KeysAndTapsDriveTheFormAndTheScreenshotsShowItsLooks) {
    // Each step starts from the state the last one left: Down moves the focus to btnTwo, the press
    // brings it back to btnOne, and the final tap leaves it in the panel, which is why Enter
    // clicks there.
    const std::string script =
        "screenshot first.bmp\n"
        "key Down\n"
        "screenshot down.bmp\n"
        "down " +
        at(15, 15) +
        "\n"
        "screenshot pressed.bmp\n"
        "up " +
        at(15, 15) +
        "\n"
        "screenshot released.bmp\n"
        "tap " +
        at(155, 15) +
        "\n"  // disabled: heard by nobody
        "tap " +
        at(20, 60) +
        "\n"
        "screenshot checked.bmp\n"
        "tap " +
        at(120, 210) +
        "\n"
        "tap " +
        at(130, 60) +
        "\n"
        "key Enter\n"  // the panel has the focus: its focused button clicks
        "screenshot last.bmp\n";
    ASSERT_EQ(run_headless(script), 0) << read(dir_ / "err.txt");

    struct Probe {
        const char* shot;
        int x, y;
        platform::Pixel want;
        const char* what;
    };
    // The tap at x 120 asks for (120 - 65) / 100 = 0.55. The fill then runs from 60 to 115 and the
    // marker from 115 to 125, so 100 shows the fill and 118 the marker.
    const Probe probes[] = {
        {"first.bmp", 14, 14, kNormalFocus, "btnOne focused by the loop's activation"},
        {"first.bmp", 10, 10, kFocusFrame, "focus frame"},
        {"first.bmp", 154, 14, kDisabled, "btnThree disabled"},
        {"first.bmp", 12, 205, kLogo, "picture"},
        {"first.bmp", 62, 205, kMarker, "progress at 0"},
        {"down.bmp", 14, 14, kNormal, "btnOne lost the focus"},
        {"down.bmp", 80, 10, kFocusFrame, "btnTwo's focus frame"},
        {"pressed.bmp", 14, 14, kPressed, "btnOne pressed"},
        {"released.bmp", 14, 14, kHighlightedFocus, "btnOne under the stylus and focused"},
        {"checked.bmp", 14, 54, kCheckedHighlightedFocus, "check box checked"},
        {"checked.bmp", 14, 14, kNormal, "btnOne left alone"},
        {"last.bmp", 100, 205, kFill, "progress filled to 0.55"},
        {"last.bmp", 118, 205, kMarker, "progress marker"},
        {"last.bmp", 129, 59, kHighlightedFocus, "nested button under the stylus, focused"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(shot(p.shot, p.x, p.y), p.want) << p.what;

    // The form answers the value request by setting the value, hence "changed prog" right after
    // it. The last click comes from Enter and reports the centre of btnIn1 instead of the tapped
    // point.
    const Lines expected{"click btnOne 0 15 15", "click chk 0 20 60",     "value prog 0.55",
                         "changed prog",         "click btnIn1 0 130 60", "click btnIn1 0 147 80"};
    EXPECT_EQ(lines_of(read(dir_ / "events.txt")), expected);
}

TEST_F(FormScriptTest, HoldingTheStylusOnAHoldAreaIsAHoldAndATapIsAPress) {
    // The wait of 600 is long enough to turn the first press into a hold, reported as a down and
    // an up. The tap has no wait and comes through as one press.
    const std::string script =
        "down " + at(210, 200) + "\nwait 600\nup " + at(210, 200) + "\ntap " + at(212, 201) + "\n";
    ASSERT_EQ(run_headless(script), 0) << read(dir_ / "err.txt");
    const Lines expected{"hold down 210 200", "hold up 210 200", "press hold 0 212 201"};
    EXPECT_EQ(lines_of(read(dir_ / "events.txt")), expected);
}

TEST_F(FormScriptTest, TheSameScriptGivesTheSameScreenshot) {
    const std::string script = "tap " + at(20, 60) + "\nkey Down\nscreenshot a.bmp\n";
    ASSERT_EQ(run_headless(script), 0) << read(dir_ / "err.txt");
    // The second run writes a.bmp again, so the first result is moved aside before it. The files
    // are then compared byte for byte.
    fs::rename(dir_ / "a.bmp", dir_ / "first.bmp");
    ASSERT_EQ(run_headless(script), 0) << read(dir_ / "err.txt");
    EXPECT_EQ(read(dir_ / "first.bmp"), read(dir_ / "a.bmp"));
}

// Fails (does not skip) without xvfb-run and xdotool: the desktop backend must be checked.
TEST_F(FormScriptTest, OnTheDesktopTheFormFollowsXdotoolClicksAndKeys) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null"), 0)
        << "xvfb-run and xdotool are needed (scripts/deps.sh test)";
    const std::string check = std::string(METRONOME_SOURCE_DIR) + "/tests/ui/sdl_form_check.sh";
    // The -a option lets xvfb-run find a free display, so that test runs side by side do not
    // collide. The check script receives the runner, the directory and the top of the work area.
    const std::string cmd = "xvfb-run -a sh '" + check + "' '" + runner() + "' '" + dir_.string() +
                            "' " + std::to_string(origin_.y) + " >'" +
                            (dir_ / "xvfb.txt").string() + "' 2>&1";
    // On failure both logs are printed, since the output of the commands went to files.
    ASSERT_EQ(std::system(cmd.c_str()), 0)
        << read(dir_ / "xvfb.txt") << read(dir_ / "sdl-form.log");
    // (40, 25) and (110, 25) are the centres of btnOne and btnTwo, the point that a click by key
    // reports.
    const Lines expected{"click btnOne 0 15 15", "click btnOne 0 40 25", "click btnTwo 0 110 25",
                         "click chk 0 20 60"};
    EXPECT_EQ(lines_of(read(dir_ / "events.txt")), expected);
}

}  // namespace
}  // namespace ui_test
