#pragma once
// Windows of the emulated device. Every window belongs to the thread that created it; its
// handler is called on that thread only. Top-level windows (all windows here are top level; an
// owner only ties a window to another) are kept in z-order and composed on the device screen
// (platform/screen.h) from their own client-area surfaces.
//
// A window has no frame: its rectangle is its client area, in screen pixels. The device's
// title bar shows the foreground window's title.
//
// Painting: invalidate_rect() marks a part of the client area; when its thread has nothing
// else to do, get_message produces WM_PAINT for it. The handler opens a PaintScope, draws into
// surface() (the window's pixels, client coordinates) and the scope's end puts the drawing on
// the screen. A handler that does not paint passes WM_PAINT to default_window_proc, which
// validates the window.
//
// Threads: any thread may call these functions; operations that notify a window (destroy,
// show, enable, move, focus, activation, capture) send their messages to its thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "platform/messages.h"

namespace platform {

// What a window does with its messages. Borrowed: it must outlive the window or be replaced.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    virtual intptr_t handle_message(WindowId window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam) = 0;
};

// The answers of a window without handler: WM_CLOSE destroys the window, WM_PAINT validates
// it, WM_ERASEBKGND answers 1, everything else 0.
intptr_t default_window_proc(WindowId window, uint32_t message, uintptr_t wparam, intptr_t lparam);

struct WindowDesc {
    std::wstring class_name;
    std::wstring title;
    WindowId owner = 0;  // the window's parent on the phone: owned windows stay above it
    bool visible = false;
    bool enabled = true;
    // Screen rectangle; empty means the default place, the device's work area.
    Rect rect;
};

// Creates the window on the calling thread (creating its queue) and sends it WM_CREATE, WM_SIZE
// and WM_MOVE. A visible, enabled window becomes the foreground window (WM_ACTIVATE; passed on
// to default_window_proc, that gives it the focus). 0 when the owner does not exist.
WindowId create_window(const WindowDesc& desc, WindowHandler* handler);
// Destroys the windows it owns first, then sends WM_DESTROY; the id is dead afterwards and its
// posted messages are dropped when dispatched. Nothing for a dead id.
void destroy_window(WindowId window);
bool is_window(WindowId window);

// Replaces the handler (nullptr: default_window_proc only) and returns the previous one, so a
// subclass can pass on what it does not handle.
WindowHandler* set_window_handler(WindowId window, WindowHandler* handler);
WindowHandler* get_window_handler(WindowId window);

std::wstring get_class_name(WindowId window);
// The owner; 0 for none or a dead window.
WindowId get_parent(WindowId window);
std::wstring get_window_text(WindowId window);
// Stores the title, sends WM_SETTEXT (lparam: const wchar_t*) and redraws the title bar when
// the window is in the foreground.
void set_window_text(WindowId window, const std::wstring& title);

// Showing activates the window (foreground and focus) unless activate is false; hiding the
// foreground window activates the next visible window (its owner first). Sends WM_SHOWWINDOW.
// Returns whether it was visible before.
bool show_window(WindowId window, bool visible, bool activate = true);
bool is_window_visible(WindowId window);
// Sends WM_ENABLE when the state changes; a disabled window gets no input. Returns whether it
// was disabled before.
bool enable_window(WindowId window, bool enabled);
bool is_window_enabled(WindowId window);

// Moves and resizes. A new size resizes the surface (contents kept where they overlap),
// invalidates the whole window and sends WM_SIZE; a new position sends WM_MOVE.
void set_window_rect(WindowId window, const Rect& screen_rect);
// Screen rectangle; empty for a dead window.
Rect get_window_rect(WindowId window);
Point screen_to_client(WindowId window, Point p);
Point client_to_screen(WindowId window, Point p);

// Raises the window (and the windows it owns, above it) to the top, makes it the active window
// and gives it the focus: WM_ACTIVATE (WA_INACTIVE) to the window that was active, WM_ACTIVATE
// (WA_ACTIVE) to it. False for a dead window.
bool set_foreground_window(WindowId window);
// Called on the caller's thread after each successful set_foreground_window (not when the
// activation passes on by itself, as when a window hides): the shell leaves its home screen
// when the program brings a window to the front. One observer; nullptr removes it.
using ForegroundObserver = void (*)(WindowId window);
void set_foreground_observer(ForegroundObserver observer);
// 0 when no window is active.
WindowId get_foreground_window();

// Lowers the window and the windows it owns to the bottom of the z-order and hands the
// activation to the topmost other visible, enabled window (none when there is none): the
// phone's going back to the previous application. A tap on the window activates it again.
void send_window_to_back(WindowId window);

struct TopLevelWindow {
    WindowId window = 0;
    std::wstring class_name;
    WindowId owner = 0;
    bool visible = false;
};
// Every window, topmost first, hidden ones included (the phone's EnumWindows).
std::vector<TopLevelWindow> enumerate_windows();
// The first window of that class and without owner, topmost first; 0 for none.
WindowId find_window(const std::wstring& class_name);

// Sets (or resets, for an id in use) a timer of the window: WM_TIMER with wparam id comes
// every period_ms of the platform clock (at least 1 ms), measured from this call. Missed
// periods are not made up. Returns id, or 0 for a dead window or id 0.
uintptr_t set_timer(WindowId window, uintptr_t id, uint32_t period_ms);
// False when there was no such timer.
bool kill_timer(WindowId window, uintptr_t id);

// The stylus goes to this window until released, wherever it is. The window that loses the
// capture gets WM_CAPTURECHANGED (lparam: the new one, or 0). Returns the previous capture.
WindowId set_capture(WindowId window);
void release_capture();
WindowId get_capture();

// Keys go to this window. WM_KILLFOCUS to the old one, WM_SETFOCUS to the new one. A disabled
// or dead window is refused (returns 0); otherwise returns the previous focus window.
WindowId set_focus(WindowId window);
WindowId get_focus();

// The key's state as the phone reports it: negative while the key is down. The state follows
// key messages as their thread takes them from its queue.
int16_t get_key_state(uint32_t virtual_key);

// Marks a part (client coordinates; nullptr: all) of the window as needing paint. erase only
// records that the background is to be erased (WM_ERASEBKGND is sent to the handler at the
// start of the next PaintScope).
void invalidate_rect(WindowId window, const Rect* rect, bool erase);
void validate_rect(WindowId window, const Rect* rect);
// The part waiting to be painted, client coordinates; empty when none.
Rect get_update_rect(WindowId window);
// Sends WM_PAINT now when the window has a part waiting (its own thread only).
void update_window(WindowId window);

// Between the two ends of a WM_PAINT (the phone's BeginPaint and EndPaint). Only on the
// window's thread. The surface is locked against the screen composition while the scope
// lives: keep it short.
class PaintScope {
public:
    explicit PaintScope(WindowId window);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    // The window's pixels; an empty bitmap for a dead window.
    Bitmap& surface() { return *surface_; }
    // The part to paint (client coordinates), the window's whole update region's bounding box.
    const Rect& dirty() const { return dirty_; }
    // The window's client rectangle.
    const Rect& client() const { return client_; }

private:
    WindowId window_;
    Bitmap* surface_;
    Rect dirty_;
    Rect client_;
};

}  // namespace platform
