// The desktop's screensaver under the sdl backend, on a real X server (Xvfb, started by the test
// for a copy of itself): held off while the phone's idle timer was reset within its idle time,
// working again once that is over. The idle time passes on the virtual clock.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/idle_timer.h"
#include "platform/screen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the test asks the X server, looked up at run time: libX11 and libXss come with SDL.
class XScreensaver {
public:
    XScreensaver() {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        void* xss = dlopen("libXss.so.1", RTLD_NOW);
        if (x11 == nullptr || xss == nullptr)
            return;
        open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        root_ = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
        set_ = reinterpret_cast<int (*)(void*, int, int, int, int)>(dlsym(x11, "XSetScreenSaver"));
        flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
        query_ = reinterpret_cast<int (*)(void*, unsigned long, Info*)>(
            dlsym(xss, "XScreenSaverQueryInfo"));
        if (open_ && root_ && set_ && flush_ && query_)
            display_ = open_(nullptr);
    }
    bool usable() const { return display_ != nullptr; }
    // The screensaver starts after this much idle time.
    void set_timeout(int seconds) {
        set_(display_, seconds, 0, 2, 2);  // the server's default blanking and exposures
        flush_(display_);
    }
    // Asked until it is on, for as long as a loaded machine may need.
    bool comes_on() {
        for (int i = 0; i < 100; ++i) {
            if (is_on())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    bool is_on() {
        Info info{};
        query_(display_, root_(display_), &info);
        return info.state == 1;  // ScreenSaverOn
    }

private:
    struct Info {  // XScreenSaverInfo
        unsigned long window;
        int state;
        int kind;
        unsigned long til_or_since;
        unsigned long idle;
        unsigned long event_mask;
    };
    void* (*open_)(const char*) = nullptr;
    unsigned long (*root_)(void*) = nullptr;
    int (*set_)(void*, int, int, int, int) = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*query_)(void*, unsigned long, Info*) = nullptr;
    void* display_ = nullptr;
};

constexpr const char* kInXvfb = "METRONOME_SCREENSAVER_TEST_IN_XVFB";

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fails (does not skip) without xvfb-run: the desktop backend must be checked.
TEST(DesktopScreensaver, WorksAgainOnceTheIdleTimeAfterTheLastResetIsOver) {
    if (std::getenv(kInXvfb) == nullptr) {
        ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0)
            << "xvfb-run is needed (scripts/deps.sh test)";
        const fs::path dir = fs::path(METRONOME_TEST_TMP) / "desktop-screensaver";
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string supp =
            std::string(METRONOME_SOURCE_DIR) + "/tests/platform/sdl_leaks.supp";
        // A display number of its own keeps parallel xvfb tests apart.
        const std::string cmd =
            std::string("env ") + kInXvfb + "=1 METRONOME_BACKEND=sdl METRONOME_AUDIO=null " +
            "LSAN_OPTIONS=suppressions=" + supp + " xvfb-run -a -n " +
            std::to_string(600 + getpid() % 300) + " '" + self +
            "' --gtest_filter=DesktopScreensaver.* >'" + (dir / "xvfb.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << read(dir / "xvfb.txt");
        return;
    }
    XScreensaver x;
    ASSERT_TRUE(x.usable()) << "no X server or no libXss";
    x.set_timeout(1);
    platform::start_device(platform::program_backends());
    platform::clock_use_virtual(1000);
    EXPECT_TRUE(x.comes_on()) << "without a reset the screensaver works as usual";

    platform::reset_idle_timer();
    std::this_thread::sleep_for(2000ms);  // twice the screensaver's timeout
    EXPECT_FALSE(x.is_on()) << "a reset holds it off";

    platform::clock_advance(platform::kIdleTimeMs);
    platform::invalidate_screen({0, 0, 1, 1});  // the idle time is over by the virtual clock
    EXPECT_TRUE(x.comes_on()) << "the idle time is over: the screensaver works again";
    platform::stop_device();
}

}  // namespace
