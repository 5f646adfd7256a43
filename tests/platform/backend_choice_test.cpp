// Choosing the backend among those a program links, and what the core asks of the one chosen.
// The backends here are stand-ins: the core links none of its own.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/bitmap.h"
#include "platform/clock.h"
#include "tests/support/case_name.h"

namespace {

// What the chosen backend was asked, in the child process that starts the device.
struct Seen {
    std::string made;
    bool clock = false;
    bool started = false;
    int icon_width = 0;
};
// The make functions take no arguments, so they and the backend they build report through this
// global. Each death test runs in its own child process, so a case starts from a blank record
// without a reset.
Seen g_seen;

class StandInBackend : public platform::Backend {
public:
    StandInBackend(std::string name, std::string sound)
        : name_(std::move(name)), sound_(std::move(sound)) {}
    std::string name() const override { return name_; }
    platform::Clock& clock() override {
        g_seen.clock = true;
        return platform::real_clock();
    }
    std::string default_sound_output() const override { return sound_; }
    void start() override { g_seen.started = true; }
    void stop() override {}
    // The width is enough to recognise the test's icon: icon=7 appears only if the 7 by 1 bitmap,
    // set before any backend existed, was handed on.
    void set_desktop_icon(const platform::Bitmap& icon) override {
        g_seen.icon_width = icon.width();
    }

private:
    std::string name_;
    std::string sound_;
};

// Each make function notes its name before building and gives its backend a sound output of its
// own, so one printed line shows both which function ran and whose sound output was taken.
std::unique_ptr<platform::Backend> make_desk() {
    g_seen.made = "desk";
    return std::make_unique<StandInBackend>("desk", "card");
}
std::unique_ptr<platform::Backend> make_quiet() {
    g_seen.made = "quiet";
    return std::make_unique<StandInBackend>("quiet", "null");
}
std::unique_ptr<platform::Backend> make_third() {
    g_seen.made = "third";
    return std::make_unique<StandInBackend>("third", "third-sound");
}

const platform::BackendEntry kDesk{"desk", &make_desk};
const platform::BackendEntry kQuiet{"quiet", &make_quiet};
const platform::BackendEntry kThird{"third", &make_third};

struct Case {
    const char* name;
    const char* env;  // METRONOME_BACKEND; nullptr: unset
    std::vector<const platform::BackendEntry*> linked;
    int status;
    std::string err;  // the line on stderr, whole
};

// GoogleTest calls this when it prints a parameter. It is found by argument-dependent lookup, so
// it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// EXPECT_EXIT takes a pattern while the expected lines are plain text: "(METRONOME_BACKEND)" would
// be read as a group, so it becomes "\(METRONOME_BACKEND\)".
std::string regex_quoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

class BackendChoice : public ::testing::TestWithParam<Case> {};

TEST_P(BackendChoice, TakesTheNamedOrTheFirstAndAsksItForClockSoundAndIcon) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const Case& c = GetParam();
    // The block runs in a child whose stderr the parent matches. With a usable name it prints its
    // record and exits with 0; with an unknown one start_device has to end the process with 2,
    // before the printing line. The anchors at both ends make extra output a failure, and _Exit
    // leaves without running static destructors while the device is still up.
    EXPECT_EXIT(
        {
            if (c.env)
                ::setenv("METRONOME_BACKEND", c.env, 1);
            else
                ::unsetenv("METRONOME_BACKEND");
            ::unsetenv("METRONOME_DEVICE");
            // Before there is a backend: it is handed on once one is made.
            platform::set_desktop_icon(platform::Bitmap(7, 1));
            platform::start_device(c.linked);
            std::fprintf(stderr, "made=%s clock=%d sound=%s icon=%d started=%d\n",
                         g_seen.made.c_str(), g_seen.clock,
                         platform::default_sound_output().c_str(), g_seen.icon_width,
                         g_seen.started);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(c.status), "^" + regex_quoted(c.err) + "\n$");
}

INSTANTIATE_TEST_SUITE_P(
    Backends, BackendChoice,
    ::testing::Values(
        Case{"UnsetTakesTheFirst",
             nullptr,
             {&kDesk, &kQuiet},
             0,
             "made=desk clock=1 sound=card icon=7 started=1"},
        Case{"EmptyTakesTheFirst",
             "",
             {&kQuiet, &kDesk},
             0,
             "made=quiet clock=1 sound=null icon=7 started=1"},
        Case{"NamedTakesThatOne",
             "quiet",
             {&kDesk, &kQuiet},
             0,
             "made=quiet clock=1 sound=null icon=7 started=1"},
        Case{"UnknownNamesTheTwoLinked",
             "sdl",
             {&kDesk, &kQuiet},
             2,
             "metronome: unknown backend \"sdl\" (METRONOME_BACKEND): use desk or quiet"},
        Case{"UnknownNamesTheThreeLinked",
             "x",
             {&kDesk, &kQuiet, &kThird},
             2,
             "metronome: unknown backend \"x\" (METRONOME_BACKEND): use desk, quiet or third"},
        Case{"OneLinkedIsTheOnlyChoice",
             "desk",
             {&kQuiet},
             2,
             "metronome: unknown backend \"desk\" (METRONOME_BACKEND): use quiet"}),
    test_support::CaseName());

// Every thread of the device allocates from the one heap.
TEST(DeviceHeap, AThreadThatAllocatesGetsNoHeapOfItsOwn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator replaces glibc's";
#endif
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // By default glibc may give a second thread an arena of its own, and malloc_info writes one
    // "<heap nr=" for each arena; the loop counts them, stepping one character on after each
    // match. kept is freed only after the count, so the thread's block is still held while the
    // heaps are listed. The stream is closed before text is read, because closing brings text and
    // size up to date.
    EXPECT_EXIT(
        {
            ::setenv("METRONOME_BACKEND", "quiet", 1);
            ::unsetenv("METRONOME_DEVICE");
            platform::start_device(std::vector<const platform::BackendEntry*>{&kQuiet});
            void* kept = nullptr;
            std::thread([&] { kept = std::malloc(1000); }).join();
            char* text = nullptr;
            size_t size = 0;
            FILE* out = ::open_memstream(&text, &size);
            ::malloc_info(0, out);
            std::fclose(out);
            int heaps = 0;
            for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
                ++heaps;
            std::fprintf(stderr, "heaps=%d\n", heaps);
            std::free(text);
            std::free(kept);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^heaps=1\n$");
}

// Runs in the test process itself, not in a child, so the output set here would reach later tests
// if it were not put back to "sdl" at the end.
TEST(BackendChoice, WithoutADeviceTheSoundOutputIsTheDesktopsUntilAProgramSetsOne) {
    EXPECT_EQ(platform::default_sound_output(), "sdl");
    platform::set_default_sound_output("null");
    EXPECT_EQ(platform::default_sound_output(), "null");
    platform::set_default_sound_output("sdl");
}

}  // namespace
