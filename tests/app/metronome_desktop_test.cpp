// The program on a desktop: the sdl backend in a virtual X server, driven by xdotool as a user
// would drive it. Skipped where xvfb-run or xdotool are not installed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_fixture.h"

namespace program_test {
namespace {

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

class DesktopTest : public ProgramTest {
protected:
    void SetUp() override {
        if (!have("xvfb-run") || !have("xdotool"))
            GTEST_SKIP() << "needs xvfb-run and xdotool";
        ProgramTest::SetUp();
    }

    // Runs the shell script body under a fresh X server; $M is the program, the settings and
    // runtime folders are this test's. Returns the script's exit status.
    int run_desktop(const std::string& body) {
        const fs::path script = dir / "desktop.sh";
        {
            std::ofstream s(script);
            // The desktop libraries (SDL, X, D-Bus) keep allocations past exit; leaks of our own
            // code are checked by the headless runs of the program.
            s << "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
              << "export METRONOME_BACKEND=sdl METRONOME_AUDIO=null METRONOME_ZOOM=1\n"
              << "export METRONOME_REGISTRY_DIR=" << shell_quote((dir / "registry").string())
              << " XDG_RUNTIME_DIR=" << shell_quote(runtime_dir.string())
              << " METRONOME_WINDOWS_DIR=" << shell_quote((dir / "windows").string()) << "\n"
              << "M=" << shell_quote(std::string(METRONOME_BIN_DIR) + "/metronome") << "\n"
              << body;
        }
        const std::string cmd = "timeout 120 xvfb-run -a sh " + shell_quote(script.string()) +
                                " >" + shell_quote((dir / "out.txt").string()) + " 2>&1";
        const int raw = std::system(cmd.c_str());
        return raw == -1 ? -1 : (raw >> 8) & 0xFF;
    }
};

// The desktop window takes the device window's title once the main form has set it. Only this
// program's window: tests in parallel may meet on one X server.
constexpr const char* kStartAndFind =
    "\"$M\" & pid=$!\n"
    "w=$(xdotool search --sync --all --pid \"$pid\" --name '^Metronom' | head -n 1)\n"
    "xdotool windowfocus --sync \"$w\"\n";
// Right on the tempo list, then the menu (F2, the right soft key) and its last entry, Exit.
constexpr const char* kRightThenExit =
    "xdotool key --window \"$w\" Right\n"
    "xdotool key --window \"$w\" F2\n"
    "xdotool key --window \"$w\" Up\n"
    "xdotool key --window \"$w\" Return\n"
    "wait $pid || exit 10\n";

TEST_F(DesktopTest, RightOnTheTempoListThenExitFromTheMenuStoresTheTempo) {
    ASSERT_EQ(run_desktop(std::string(kStartAndFind) + kRightThenExit), 0)
        << read_bytes(dir / "out.txt");
    EXPECT_EQ(registry()["TempoBPM"], "61");
}

TEST_F(DesktopTest, SecondStartHandsOverItsCommandLineAndEnds) {
    store_settings({{"TempoBPM", "64"}}, {});
    const std::string body =
        std::string(kStartAndFind) +
        // The second copy must end by itself, without a window of its own.
        "timeout 30 \"$M\" second start || exit 11\n"
        "[ \"$(xdotool search --name '^Metronom' | wc -l)\" -eq 1 ] || exit 12\n" +
        kRightThenExit;
    ASSERT_EQ(run_desktop(body), 0) << read_bytes(dir / "out.txt");
    // Only the first copy wrote settings: its tempo, one step up from the stored one.
    EXPECT_EQ(registry()["TempoBPM"], "101");
}

// Waits until the desktop window has size $1 and shows the reference picture $2 (a few pixels
// may differ while it paints).
constexpr const char* kShows =
    "size() { xdotool getwindowgeometry \"$w\" | sed -n 's/.*Geometry: //p'; }\n"
    "shows() {\n"
    "  i=0 d='no picture at that size'\n"
    "  while [ $i -lt 100 ]; do\n"
    "    if [ \"$(size)\" = \"$1\" ]; then\n"
    "      import -window \"$w\" shot.png\n"
    "      d=$(compare -metric AE shot.png \"$2\" null: 2>&1 || true)\n"
    "      [ \"${d%%.*}\" -lt 500 ] 2>/dev/null && return 0\n"
    "    fi\n"
    "    sleep 0.1; i=$((i + 1))\n"
    "  done\n"
    "  echo \"window $(size), $2: $d\"; return 1\n"
    "}\n";

// Ctrl+R turns the device: the desktop window takes the turned size and shows the form a device
// started turned shows. Ctrl+K raises a Pocket PC's input panel over the form. Pressed again,
// each undoes itself.
TEST_F(DesktopTest, DeviceKeysChangeTheWindowAndTheFormAndASecondPressUndoesThem) {
    if (!have("compare") || !have("import"))
        GTEST_SKIP() << "needs imagemagick";
    struct Case {
        const char* device;
        const char* key;
        const char* changed_device;       // a device that starts as the changed one
        std::vector<std::string> change;  // and the script lines that change it so
        const char *size, *changed_size;
    };
    const std::vector<Case> cases = {
        {"smartphone-240x320", "ctrl+r", "smartphone-320x240", {}, "240x320", "320x240"},
        {"pocketpc-240x320", "ctrl+k", "pocketpc-240x320", {"sip up"}, "240x320", "240x320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        fresh_folder(c.key);
        const std::string changed = (dir / "changed.bmp").string();
        const std::string unchanged = (dir / "unchanged.bmp").string();
        std::vector<std::string> script = c.change;
        script.insert(script.end(), {"wait 300", "screenshot " + changed});
        ASSERT_EQ(run(script, c.changed_device).status, 0);
        ASSERT_EQ(run({"wait 300", "screenshot " + unchanged}, c.device).status, 0);
        const std::string body =
            "export METRONOME_DEVICE=" + std::string(c.device) + "\n" + kStartAndFind + kShows +
            "cd " + shell_quote(dir.string()) + "\n" + "shows " + c.size + " " +
            shell_quote(unchanged) + " || exit 20\n" + "xdotool key --window \"$w\" " + c.key +
            "\n" + "shows " + c.changed_size + " " + shell_quote(changed) + " || exit 21\n" +
            "xdotool key --window \"$w\" " + c.key + "\n" + "shows " + c.size + " " +
            shell_quote(unchanged) + " || exit 22\n" + kRightThenExit;
        ASSERT_EQ(run_desktop(body), 0) << read_bytes(dir / "out.txt");
        EXPECT_EQ(registry()["TempoBPM"], "61");
    }
}

// Waits until the window has the size WxH (the program resizes it on its own thread).
constexpr const char* kSizeIs =
    "size_is() { for i in $(seq 200); do\n"
    "  xdotool getwindowgeometry \"$w\" | grep -q \"Geometry: $1\\$\" && return 0; sleep 0.05\n"
    "done; echo \"not $1: $(xdotool getwindowgeometry \"$w\")\"; return 1; }\n";
constexpr const char* kExitFromTheMenu =
    "xdotool key --window \"$w\" F2 Up Return\n"
    "wait $pid || exit 10\n";

TEST_F(DesktopTest, ZoomKeysStepTheWindowAndTheZoomIsKeptBetweenRuns) {
    const std::string body =
        std::string(kSizeIs) + kStartAndFind +
        "size_is 240x320 || exit 20\n"
        "xdotool key --window \"$w\" ctrl+plus\n"
        "size_is 480x640 || exit 21\n" +
        kExitFromTheMenu +
        // Without METRONOME_ZOOM the next run opens at the zoom stepped to.
        "unset METRONOME_ZOOM\n" + kStartAndFind +
        "size_is 480x640 || exit 22\n"
        "xdotool key --window \"$w\" ctrl+minus\n"
        "size_is 240x320 || exit 23\n"
        // Ctrl+0: the zoom a first start takes, the largest of 1, 2, 3 the desktop holds.
        "xdotool key --window \"$w\" ctrl+0\n"
        "size_is 720x960 || exit 24\n" +
        kExitFromTheMenu;
    ASSERT_EQ(run_desktop(body), 0) << read_bytes(dir / "out.txt");
    EXPECT_EQ(registry("HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome\\Desktop")["Zoom"], "3");
    // The zero of Ctrl+0 was no digit for the phone: no tap, no tempo change.
    EXPECT_EQ(registry()["TempoBPM"], "60");
}

// One zoom is kept for every phone: a kept zoom that the desktop cannot hold for this phone
// (8: 1920 x 2560 on the 1280 x 1024 display) opens at the largest that fits, 3, and a turn
// that would make the window taller than the desktop shrinks it (320 x 240 at 4 is
// 1280 x 960; turned, 240 x 320 takes 3).
TEST_F(DesktopTest, KeptZoomTooLargeForTheDesktopOpensAtTheLargestThatFits) {
    struct Case {
        const char* zoom;
        const char* device;
        const char* opens;
        const char* turned;
    };
    for (const Case& c : {Case{"8", "smartphone-240x320", "720x960", ""},
                          Case{"4", "smartphone-320x240", "1280x960", "720x960"}}) {
        SCOPED_TRACE(c.device);
        {
            std::ofstream out(dir / "registry" / "HKEY_CURRENT_USER.reg");
            out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome\\Desktop]\n"
                << "\"Zoom\"=dword:0000000" << c.zoom << "\n";
        }
        std::string body =
            "unset METRONOME_ZOOM\nexport METRONOME_DEVICE=" + std::string(c.device) + "\n" +
            kSizeIs + kStartAndFind + "size_is " + c.opens + " || exit 20\n";
        if (*c.turned) {
            body += "xdotool key --window \"$w\" ctrl+r\nsize_is " + std::string(c.turned) +
                    " || exit 21\n";
        }
        body += kExitFromTheMenu;
        ASSERT_EQ(run_desktop(body), 0) << read_bytes(dir / "out.txt");
    }
}

// A window made larger draws the screen at the largest whole zoom that fits (2 in 800 x 700),
// centred; the stylus follows: the tempo list's right arrow (210, 89) is now at (580, 208).
TEST_F(DesktopTest, ResizedWindowDrawsTheScreenAtTheLargestWholeZoomCentred) {
    const std::string body = std::string(kStartAndFind) +
                             "xdotool windowsize \"$w\" 800 700\n"
                             "xdotool mousemove --window \"$w\" 580 208 click 1\n" +
                             kExitFromTheMenu;
    ASSERT_EQ(run_desktop(body), 0) << read_bytes(dir / "out.txt");
    EXPECT_EQ(registry()["TempoBPM"], "61");
}

// The wheel steps the list under the pointer, whichever has the focus: twice away from the user
// over the tempo (60 -> 62), once towards over the tempo names (Larghetto -> Largo, 40).
TEST_F(DesktopTest, MouseWheelStepsTheListUnderThePointer) {
    const std::string body = std::string(kStartAndFind) +
                             "xdotool mousemove --window \"$w\" 120 89 click 4 click 4\n"
                             "xdotool mousemove --window \"$w\" 120 125 click 5\n" +
                             kExitFromTheMenu;
    ASSERT_EQ(run_desktop(body), 0) << read_bytes(dir / "out.txt");
    EXPECT_EQ(registry()["TempoBPM"], "40");
}

// A closed terminal hangs the program up: it saves like any asked-for end (the stored volume
// comes back in the written form) and ends with 0.
TEST_F(DesktopTest, HangUpSavesTheSettingsAndEndsWithZero) {
    store_settings({}, {{"Volume", "0.75"}});
    ASSERT_EQ(run_desktop(std::string(kStartAndFind) + "kill -HUP $pid\nwait $pid || exit 10\n"), 0)
        << read_bytes(dir / "out.txt");
    EXPECT_EQ(registry()["Volume"], "0.750000");
}

// The X server going away (it ended, or the session closes and signals the program at the same
// moment) ends the program as a close would: the settings saved, the end said, status 0.
TEST_F(DesktopTest, ALostDisplaySavesTheSettingsAndEndsWithZero) {
    struct Case {
        const char* name;
        const char* end;
        bool says_lost;  // else the program may have let go of the display before it went
    };
    for (const Case& c : {Case{"the server ends", "kill -KILL $x\n", true},
                          Case{"the session ends", "kill $pid; kill -KILL $x\n", false}}) {
        SCOPED_TRACE(c.name);
        fresh_folder(c.name);
        store_settings({}, {{"Volume", "0.75"}});
        // A server of the test's own, so that it can be ended; the zoom step shows that the
        // Right before it was taken.
        const std::string body =
            std::string(
                "Xvfb -displayfd 3 -nolisten tcp 3>display 2>/dev/null & x=$!\n"
                "for i in $(seq 100); do [ -s display ] && break; sleep 0.05; done\n"
                "export DISPLAY=:$(cat display)\n") +
            kSizeIs + kStartAndFind +
            "xdotool key --window \"$w\" Right ctrl+plus\n"
            "size_is 480x640 || exit 20\n" +
            c.end + "wait $pid; s=$?\n[ $s -eq 0 ] || { echo \"status $s\"; exit 10; }\n";
        ASSERT_EQ(run_desktop("cd " + shell_quote(dir.string()) + "\n" + body), 0)
            << read_bytes(dir / "out.txt");
        EXPECT_EQ(registry()["TempoBPM"], "61");
        EXPECT_EQ(registry()["Volume"], "0.750000");
        if (c.says_lost) {
            EXPECT_NE(
                read_bytes(dir / "out.txt")
                    .find("metronome: the connection to the display was lost; the program ends"),
                std::string::npos)
                << read_bytes(dir / "out.txt");
        }
    }
}

// A start without a display says so and holds nothing: the next start, on the display, opens
// its window and works.
TEST_F(DesktopTest, StartWithoutADisplayEndsAndTheNextStartOpensAWindow) {
    const std::string body =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 \"$M\"; s=$?\n"
        "[ $s -eq 2 ] || { echo \"status $s\"; exit 13; }\n" +
        std::string(kStartAndFind) + kRightThenExit;
    ASSERT_EQ(run_desktop(body), 0) << read_bytes(dir / "out.txt");
    EXPECT_NE(read_bytes(dir / "out.txt")
                  .find("metronome: no display (DISPLAY/WAYLAND_DISPLAY unset); "
                        "METRONOME_BACKEND=headless runs it without one\n"),
              std::string::npos);
    EXPECT_EQ(registry()["TempoBPM"], "61");
}

}  // namespace
}  // namespace program_test
