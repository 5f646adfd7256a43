#pragma once
// The one process-wide object that the program creates first and destroys last. It owns the
// active scheduler, knows the window class name of every form window and implements the
// single-instance rule: a second start of the program hands its command line to the running
// instance (as WM_COPYDATA to its form window) and ends. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/active_scheduler.h"

namespace platform {
class InstanceLock;
}

namespace os {

class Application {
public:
    // A second Application is fatal ("instance != 0"). Creates the scheduler.
    explicit Application(uintptr_t module_instance = 0);
    // Deletes the scheduler, releases the instance lock; logs four numbered lines.
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // nullptr when none exists.
    static Application* get_instance();

    // Class name becomes "SkinnerClass_" + name (over 38 characters is fatal). Takes the
    // per-user lock of that name, waiting while another instance still starts; then looks for
    // a window of the class without owner, in this process or in the user's running instance,
    // and hands message over to it. True: the program should end, as it was handed over (the
    // window took it) or, when running_instance_unreachable, because a running instance that
    // holds the name did not take it and did not end within a few seconds (said on stderr).
    // False: this is the first instance; it keeps the lock (and the wait cursor) until
    // show_running_instance_close_bracket, and serves later starts from now on.
    bool show_running_instance_open_bracket(const std::wstring& message, const std::wstring& name);
    // Normal cursor; releases the lock when held.
    void show_running_instance_close_bracket();

    uintptr_t get_module_instance() const { return module_instance_; }
    CActiveScheduler* get_scheduler() const { return scheduler_.get(); }
    // "SkinnerClass_" until show_running_instance_open_bracket appends the application name.
    const std::wstring& get_class_name() const { return class_name_; }
    // The text handed to a running instance.
    const std::wstring& get_message() const { return message_; }
    // A running instance holds the name but took nothing: the program ends without handing over.
    bool running_instance_unreachable() const { return running_instance_unreachable_; }

private:
    uintptr_t module_instance_;
    std::unique_ptr<platform::InstanceLock> instance_lock_;
    std::wstring class_name_;
    std::unique_ptr<CActiveScheduler> scheduler_;
    bool running_instance_found_ = false;
    bool running_instance_unreachable_ = false;
    std::wstring message_;
};

}  // namespace os
