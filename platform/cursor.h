#pragma once
// The mouse cursor. Code sets one of the system shapes; the sdl backend installs a hook that
// shows it on the desktop, the headless backend installs none and the shape is only
// remembered. Called on the user-interface thread.
#include <cstdint>

namespace platform {

// The system cursors, numbered as the phone numbered them; None is no particular shape, which
// shows as the arrow.
enum class CursorShape : int32_t {
    None = 0,
    Arrow = 32512,
    IBeam = 32513,
    Wait = 32514,
    SizeNWSE = 32642,
    SizeNESW = 32643,
    SizeWE = 32644,
    SizeNS = 32645,
    SizeAll = 32646,
    No = 32648,
    Hand = 32649,
    AppStarting = 32650,
    Help = 32651,
};

// Shows cursor shapes; implemented by a backend.
class CursorHook {
public:
    virtual ~CursorHook() = default;
    virtual void show_cursor(CursorShape shape) = 0;
};

// Installs the hook (borrowed; nullptr removes it). The current shape is shown at once.
void set_cursor_hook(CursorHook* hook);

// Makes shape current (None as Arrow) and passes it to the hook, if any.
void set_cursor(CursorShape shape);

// The shape last set; Arrow before any.
CursorShape current_cursor();

}  // namespace platform
