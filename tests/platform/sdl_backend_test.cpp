// The sdl backend on a real X server (Xvfb, started by each test for a copy of itself): the
// desktop's screensaver held off while the phone's idle timer was reset within its idle time,
// and the program's set-up before its loop seen by every other thread.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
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
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/settle.h"
#include "platform/thread_id.h"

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

constexpr const char* kInXvfb = "METRONOME_SDL_BACKEND_TEST_IN_XVFB";

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Outside Xvfb, runs the current test in a copy of this program under a server of its own and
// returns true: the caller's work is done. Fails (does not skip) without xvfb-run: the desktop
// backend must be checked.
bool ran_in_xvfb() {
    if (std::getenv(kInXvfb) != nullptr)
        return false;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    EXPECT_EQ(std::system("command -v xvfb-run >/dev/null"), 0)
        << "xvfb-run is needed (scripts/deps.sh test)";
    const fs::path dir =
        fs::path(METRONOME_TEST_TMP) / ("sdl-backend-" + std::string(test->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string supp = std::string(METRONOME_SOURCE_DIR) + "/tests/platform/sdl_leaks.supp";
    // A display number of its own keeps parallel xvfb tests apart.
    const std::string cmd =
        std::string("env ") + kInXvfb + "=1 METRONOME_BACKEND=sdl METRONOME_AUDIO=null " +
        "LSAN_OPTIONS=suppressions=" + supp + " xvfb-run -a -n " +
        std::to_string(600 + getpid() % 300) + " '" + self + "' --gtest_filter=" + name + " >'" +
        (dir / "xvfb.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << read(dir / "xvfb.txt");
    return true;
}

TEST(DesktopScreensaver, WorksAgainOnceTheIdleTimeAfterTheLastResetIsOver) {
    if (ran_in_xvfb())
        return;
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

// The program sets itself up on the main thread before its loop (the stored tempo and measure);
// a thread that took posted messages meanwhile (the player asked to play) would act on the state
// before that.
TEST(DesktopBackend, OtherThreadsTakeNoPostedMessageUntilTheMainThreadsLoop) {
    if (ran_in_xvfb())
        return;
    platform::start_device(platform::program_backends());
    std::atomic<platform::ThreadId> helper_id{0};
    std::atomic<bool> taken{false};
    std::thread helper([&] {
        platform::ensure_message_queue();
        helper_id = platform::current_thread_id();
        platform::Message m;
        while (platform::get_message(m)) {
            if (m.message == platform::WM_USER) {
                taken = true;
                return;
            }
        }
    });
    while (helper_id == 0)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(platform::post_thread_message(helper_id, platform::WM_USER));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(taken) << "taken before the main thread's loop";

    ASSERT_TRUE(platform::post_thread_message(platform::current_thread_id(), platform::WM_USER));
    platform::Message m;
    ASSERT_TRUE(platform::get_message(m));  // the loop begins
    for (int i = 0; i < 1000 && !taken; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(taken) << "still held once the loop runs";
    platform::settle_abandon();  // lets a thread still held go on, so that it can be joined
    helper.join();
    platform::stop_device();
}

}  // namespace
