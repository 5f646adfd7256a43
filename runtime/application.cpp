#include "runtime/application.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/instance.h"
#include "platform/window.h"
#include "runtime/fatal_error.h"
#include "runtime/log.h"

namespace os {
namespace {

Application* g_instance = nullptr;

// The phone compared class names read into a buffer of 39 characters with the null.
constexpr size_t kClassNameRead = 38;
constexpr size_t kClassNameMax = 38;
// How long a second start waits for a running instance that did not take its text (it is
// closing: its window is gone) to let go of its socket.
constexpr std::chrono::milliseconds kWaitForClosingInstance{5000};

void log_line(int n) {
    get_log() << platform::tick_count() << L" Application::~Application " << n << liba::endl;
}

}  // namespace

Application::Application(uintptr_t module_instance)
    : module_instance_(module_instance), class_name_(L"SkinnerClass_") {
    // Linux has no COM to initialise for the thread.
    if (g_instance)
        fatal_error(L"Application::Application", L"instance != 0");
    g_instance = this;
    scheduler_ = std::make_unique<CActiveScheduler>();
}

Application::~Application() {
    log_line(1);
    scheduler_.reset();
    log_line(2);
    show_running_instance_close_bracket();
    log_line(3);
    platform::stop_instance_server();
    log_line(4);
    if (g_instance == this)
        g_instance = nullptr;
}

Application* Application::get_instance() {
    return g_instance;
}

bool Application::show_running_instance_open_bracket(const std::wstring& message,
                                                     const std::wstring& name) {
    class_name_ = L"SkinnerClass_" + name;
    if (class_name_.size() > kClassNameMax) {
        fatal_error(L"Application::Application", L"Application name is too long. Sorry.");
    }
    instance_lock_ = platform::InstanceLock::open(class_name_);
    if (!instance_lock_) {
        get_log() << L"Application::show_running_instance_open_bracket mutex==0\n";
        return false;
    }
    instance_lock_->acquire();
    message_ = message;
    running_instance_found_ = false;

    for (const platform::TopLevelWindow& w : platform::enumerate_windows()) {
        if (w.class_name.substr(0, kClassNameRead) != class_name_ || w.owner != 0)
            continue;
        get_log() << L"Application::EnumProc window found\n";
        running_instance_found_ = true;
        std::u16string units = platform::to_utf16(message_);
        platform::CopyData data{0, static_cast<uint32_t>(units.size() * 2), units.data()};
        platform::send_message(w.window, platform::WM_COPYDATA, 0,
                               reinterpret_cast<intptr_t>(&data));
        break;
    }
    // The running instance is usually another process: ask the one that serves this name.
    if (!running_instance_found_ &&
        platform::hand_over_to_running_instance(class_name_, class_name_, message_)) {
        get_log() << L"Application::EnumProc window found\n";
        running_instance_found_ = true;
    }
    platform::set_cursor(platform::CursorShape::Wait);
    if (!running_instance_found_ &&
        platform::start_instance_server(class_name_, kWaitForClosingInstance) ==
            platform::InstanceServer::kHeldElsewhere) {
        // A live instance that does not answer is never replaced by a second one.
        running_instance_unreachable_ = true;
        return true;
    }
    return running_instance_found_;
}

void Application::show_running_instance_close_bracket() {
    // The phone removed the cursor; the desktop shows its normal one.
    platform::set_cursor(platform::CursorShape::Arrow);
    if (instance_lock_) {
        instance_lock_->release();
        instance_lock_.reset();
    }
}

}  // namespace os
