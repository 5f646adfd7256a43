#include "runtime/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/window_state.h"
#include "runtime/fatal_error.h"
#include "tests/runtime/scratch.h"

namespace {

constexpr uint32_t kChildDone = platform::WM_USER + 50;

// Waits (in real time, as the instance server does) until a message sent from another thread
// waits in thread's queue.
::testing::AssertionResult wait_for_sent(platform::ThreadId thread) {
    for (int i = 0; i < 20000; ++i) {
        {
            platform::detail::State& s = platform::detail::state();
            std::lock_guard lock(s.mutex);
            platform::detail::Queue* q = platform::detail::find_queue_locked(s, thread);
            if (q && !q->sent.empty())
                return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionFailure() << "the hand-over never reached this thread";
}

class ApplicationTest : public scratch::Test {
protected:
    void SetUp() override {
        scratch::Test::SetUp();
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        // A short private runtime folder of our own (socket paths are limited in length).
        runtime_ = std::filesystem::path(METRONOME_TEST_TMP) / ("a" + std::to_string(::getpid()));
        std::filesystem::remove_all(runtime_);
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        texts().clear();
    }
    void TearDown() override { std::filesystem::remove_all(runtime_); }

    // Starts the second instance in another process; when it ends, its status is posted to
    // this thread as kChildDone.
    std::future<int> start_second(const std::wstring& name, const std::string& text,
                                  const std::string& stderr_path = "") {
        platform::ensure_message_queue();
        platform::ThreadId me = platform::current_thread_id();
        std::string cmd = std::string(METRONOME_SECOND_INSTANCE) + " '" +
                          std::string(name.begin(), name.end()) + "' '" + text + "' >/dev/null";
        if (!stderr_path.empty())
            cmd += " 2>'" + stderr_path + "'";
        return std::async(std::launch::async, [cmd, me] {
            int raw = std::system(cmd.c_str());
            int status = (raw & 0x7F) == 0 ? (raw >> 8) & 0xFF : -1;
            platform::post_thread_message(me, kChildDone, static_cast<uintptr_t>(status), 0);
            return status;
        });
    }

    // The window's loop until the child is done; the texts it received.
    static std::vector<std::wstring> pump_until_child_done() {
        platform::Message m;
        while (platform::get_message(m) && !(m.window == 0 && m.message == kChildDone)) {
            platform::dispatch_message(m);
        }
        return texts();
    }

    struct Receiver : platform::WindowHandler {
        intptr_t handle_message(platform::WindowId w, uint32_t msg, uintptr_t wp,
                                intptr_t lp) override {
            if (msg == platform::WM_COPYDATA) {
                texts().push_back(
                    platform::copy_data_text(*reinterpret_cast<const platform::CopyData*>(lp)));
                return 1;
            }
            return platform::default_window_proc(w, msg, wp, lp);
        }
    };
    static std::vector<std::wstring>& texts() {
        static std::vector<std::wstring> t;
        return t;
    }

    std::filesystem::path runtime_;
};

TEST_F(ApplicationTest, TheFirstInstanceGetsTheClassNameAndNoRunningInstance) {
    os::Application app(42);
    EXPECT_EQ(os::Application::get_instance(), &app);
    EXPECT_EQ(app.get_module_instance(), 42u);
    EXPECT_EQ(app.get_class_name(), L"SkinnerClass_");
    ASSERT_NE(app.get_scheduler(), nullptr);
    EXPECT_EQ(app.get_scheduler(), CActiveScheduler::get());
    EXPECT_FALSE(app.show_running_instance_open_bracket(L"cmd", L"Quillmoor"));
    EXPECT_EQ(app.get_class_name(), L"SkinnerClass_Quillmoor");
    EXPECT_EQ(app.get_class_name().size(), 22u);
    EXPECT_EQ(app.get_message(), L"cmd");
    app.show_running_instance_close_bracket();
}

TEST_F(ApplicationTest, ASecondStartHandsItsCommandLineToTheRunningWindow) {
    os::Application app;
    const std::wstring name = L"HandOver";
    ASSERT_FALSE(app.show_running_instance_open_bracket(L"", name));
    Receiver receiver;
    platform::WindowId w =
        platform::create_window({app.get_class_name(), L"Main", 0, true, true, {}}, &receiver);
    app.show_running_instance_close_bracket();
    auto child = start_second(name, "--tempo 120");
    auto got = pump_until_child_done();
    EXPECT_EQ(child.get(), 0) << "the second instance must report the handover";
    EXPECT_EQ(got, (std::vector<std::wstring>{L"--tempo 120"}));
    platform::destroy_window(w);
}

// The second start comes while the first still builds its window: it waits on the lock until
// the first calls show_running_instance_close_bracket, and then finds the window.
TEST_F(ApplicationTest, ASecondStartDuringStartUpWaitsForTheFirst) {
    os::Application app;
    const std::wstring name = L"Starting";
    ASSERT_FALSE(app.show_running_instance_open_bracket(L"", name));
    auto child = start_second(name, "early");
    Receiver receiver;
    platform::WindowId w =
        platform::create_window({app.get_class_name(), L"Main", 0, true, true, {}}, &receiver);
    app.show_running_instance_close_bracket();
    auto got = pump_until_child_done();
    EXPECT_EQ(child.get(), 0);
    EXPECT_EQ(got, (std::vector<std::wstring>{L"early"}));
    platform::destroy_window(w);
}

// The running instance is closing: its window no longer takes messages. The second start is
// not told "taken"; it waits for the closing one to let go and starts as the first.
TEST_F(ApplicationTest, ASecondStartToAClosingInstanceStartsAsTheFirst) {
    auto app = std::make_unique<os::Application>();
    const std::wstring name = L"Closing";
    ASSERT_FALSE(app->show_running_instance_open_bracket(L"", name));
    Receiver receiver;
    platform::WindowId w =
        platform::create_window({app->get_class_name(), L"Main", 0, true, true, {}}, &receiver);
    app->show_running_instance_close_bracket();
    auto child = start_second(name, "late");
    // This thread no longer takes messages, as a copy past its loop; once the text waits for
    // it, the copy ends.
    ASSERT_TRUE(wait_for_sent(platform::current_thread_id()));
    platform::destroy_window(w);
    app.reset();
    EXPECT_EQ(child.get(), 3) << "the second start is the first instance now";
    EXPECT_TRUE(texts().empty());
}

// A running instance that holds the name but takes nothing (here: it has no window) is never
// replaced: the second start says so and ends with an error, and the first goes on serving.
TEST_F(ApplicationTest, ASecondStartThatCannotReachTheRunningOneEndsWithAnError) {
    os::Application app;
    const std::wstring name = L"Deaf";
    ASSERT_FALSE(app.show_running_instance_open_bracket(L"", name));
    app.show_running_instance_close_bracket();
    const std::string err = (runtime_ / "second.err").string();
    auto child = start_second(name, "lost", err);
    pump_until_child_done();
    EXPECT_EQ(child.get(), 4);
    const std::string said = scratch::read_bytes(err);
    EXPECT_NE(said.find("does not answer"), std::string::npos) << said;

    Receiver receiver;
    platform::WindowId w =
        platform::create_window({app.get_class_name(), L"Main", 0, true, true, {}}, &receiver);
    auto again = start_second(name, "now");
    EXPECT_EQ(pump_until_child_done(), (std::vector<std::wstring>{L"now"}))
        << "the first instance still serves its socket";
    EXPECT_EQ(again.get(), 0);
    platform::destroy_window(w);
}

TEST_F(ApplicationTest, WithoutARunningInstanceASecondStartIsTheFirst) {
    auto child = start_second(L"Alone", "x");
    pump_until_child_done();
    EXPECT_EQ(child.get(), 3);
}

TEST_F(ApplicationTest, BrokenRulesEndTheProgram) {
    EXPECT_EXIT(
        {
            os::Application first;
            os::Application second;
        },
        ::testing::ExitedWithCode(os::kFatalExitStatus), "instance != 0");
    // "SkinnerClass_" and 25 characters make 38, the longest name allowed.
    EXPECT_EXIT(
        {
            os::Application app;
            app.show_running_instance_open_bracket(L"", std::wstring(25, L'n'));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            os::Application app;
            app.show_running_instance_open_bracket(L"", std::wstring(26, L'n'));
        },
        ::testing::ExitedWithCode(os::kFatalExitStatus), "Application name is too long. Sorry.");
}

}  // namespace
