/*
 * Lets several objects watch the messages of one window through a single shared handler. The first
 * attach to a window installs that handler and remembers the previous one; the last detach puts it
 * back and drops the window's entry. Messages go to the attached objects first, then to the
 * previous handler or the default procedure unless an object claimed them.
 */
#include "ui/control_subclass.h"

#include <algorithm>
#include <map>
#include <vector>

namespace skinner {

namespace {

struct Entry {
    platform::WindowHandler* previous = nullptr;
    std::vector<ControlSubclass*> objects;  // attachment order
};

// A local static, so it is built on first use.
std::map<platform::WindowId, Entry>& registry() {
    static std::map<platform::WindowId, Entry> windows;
    return windows;
}

bool is_attached_to(platform::WindowId window, const ControlSubclass* object) {
    auto it = registry().find(window);
    if (it == registry().end())
        return false;
    const auto& objects = it->second.objects;
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// The one handler every subclassed window gets.
class SharedProcedure : public platform::WindowHandler {
public:
    intptr_t handle_message(platform::WindowId window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override {
        auto it = registry().find(window);
        if (it == registry().end())
            return 0;
        // Copied out now because a handler may detach the last object and erase the entry, while
        // the previous handler is still needed at the end.
        platform::WindowHandler* previous = it->second.previous;
        // Handlers may detach themselves or others: walk a copy, skip who has gone.
        const std::vector<ControlSubclass*> objects = it->second.objects;
        bool handled = false;
        intptr_t result = 0;
        // Latest attached runs first, and a claimed message still reaches the rest. The last claim
        // sets the result: with A attached before B and both claiming, B runs first but A's result
        // is returned.
        for (auto o = objects.rbegin(); o != objects.rend(); ++o) {
            if (!is_attached_to(window, *o))
                continue;
            bool call_default = true;
            const intptr_t r = (*o)->handle(message, wparam, lparam, call_default);
            if (!call_default) {
                handled = true;
                result = r;
            }
        }
        // The objects have seen the message by now, so all are detached from the dying window. The
        // entry is looked up again each round because detaching the last object erases it.
        if (message == platform::WM_DESTROY) {
            auto entry = registry().find(window);
            while (entry != registry().end() && !entry->second.objects.empty()) {
                entry->second.objects.back()->detach();
                entry = registry().find(window);
            }
        }
        if (handled)
            return result;
        if (previous != nullptr)
            return previous->handle_message(window, message, wparam, lparam);
        return platform::default_window_proc(window, message, wparam, lparam);
    }
};

SharedProcedure& shared_procedure() {
    static SharedProcedure procedure;
    return procedure;
}

}  // namespace

// Leaves the flag true, so the message passes on and the 0 is ignored.
intptr_t ControlSubclass::handle(uint32_t, uintptr_t, intptr_t, bool&) {
    return 0;
}

ControlSubclass::~ControlSubclass() {
    // Without this the registry would keep a pointer to a destroyed object.
    detach();
}

void ControlSubclass::attach(platform::WindowId window) {
    // An object watches one window at a time. Attaching again to the same window moves it to the
    // end of the list, so it then runs first.
    if (attached_)
        detach();
    auto& windows = registry();
    auto it = windows.find(window);
    if (it == windows.end()) {
        Entry entry;
        entry.previous = platform::set_window_handler(window, &shared_procedure());
        it = windows.emplace(window, std::move(entry)).first;
    }
    it->second.objects.push_back(this);
    window_ = window;
    attached_ = true;
}

void ControlSubclass::detach() {
    // Makes repeated calls harmless, such as the destructor's after a detach on WM_DESTROY.
    if (!attached_)
        return;
    attached_ = false;
    auto& windows = registry();
    auto it = windows.find(window_);
    if (it == windows.end())
        return;
    auto& objects = it->second.objects;
    objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
    if (objects.empty()) {
        // Only put the old handler back while ours is still the window's.
        if (platform::is_window(window_) &&
            platform::get_window_handler(window_) == &shared_procedure()) {
            platform::set_window_handler(window_, it->second.previous);
        }
        windows.erase(it);
    }
}

size_t ControlSubclass::attached_count(platform::WindowId window) {
    auto it = registry().find(window);
    return it == registry().end() ? 0 : it->second.objects.size();
}

}  // namespace skinner
