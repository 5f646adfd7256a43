#pragma once
// Window subclassing: objects attached to one native window see each of its messages before
// the window's own handler. A process-wide registry maps each window with attached objects to
// its previous handler and its attached objects, in attachment order.
//
// Main thread only. The last attached object sees a message first; a handler that clears
// call_default has handled it (its result counts, unless an earlier-attached object handles it
// too, whose result then wins) and the previous handler is not called. On the window's
// destruction every object is detached, last attached first.
#include <cstdint>

#include "platform/window.h"

namespace skinner {

class ControlSubclass {
public:
    ControlSubclass() = default;
    ControlSubclass(const ControlSubclass&) = delete;
    ControlSubclass& operator=(const ControlSubclass&) = delete;

    // The default leaves call_default set and answers 0.
    virtual intptr_t handle(uint32_t message, uintptr_t wparam, intptr_t lparam,
                            bool& call_default);
    // Detaches.
    virtual ~ControlSubclass();

    // At most one window per object; attaching again first detaches.
    void attach(platform::WindowId window);
    // Nothing when not attached.
    void detach();
    platform::WindowId get_window() const { return window_; }
    bool is_attached() const { return attached_; }

    // How many objects a window has attached (tests).
    static size_t attached_count(platform::WindowId window);

private:
    platform::WindowId window_{};
    bool attached_ = false;
};

}  // namespace skinner
