#pragma once
// Inside the window system: the one state record that message queues, windows, layers, input
// and the screen share. Not for use outside platform/.
//
// Locks, always taken in this order: screen_mutex() (recursive; guards every surface's pixels
// and the composed screen), then State::mutex (everything else), then the settle count's
// (quiescence.h), a leaf. The state mutex is never held while a handler or a layer runs.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/messages.h"
#include "platform/screen_layer.h"
#include "platform/window.h"

namespace platform::detail {

struct WindowTimer {
    uintptr_t id = 0;
    uint32_t period = 0;
    uint64_t due = 0;
    uint64_t order = 0;  // ties of equal due times go in the order the timers were set
};

struct WindowRec {
    WindowId id = 0;
    ThreadId thread = 0;
    std::wstring class_name;
    std::wstring title;
    WindowId owner = 0;
    bool visible = false;
    bool enabled = true;
    Rect rect;                        // screen
    std::shared_ptr<Bitmap> surface;  // pixels under screen_mutex()
    WindowHandler* handler = nullptr;
    Rect invalid;  // client coordinates
    bool erase = false;
    uint64_t paint_scopes = 0;  // PaintScopes opened so far
    std::vector<WindowTimer> timers;
};

struct SentItem {
    WindowId window = 0;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    intptr_t result = 0;
    bool done = false;
    bool delivered = false;  // the window's handler ran (done alone may mean it went first)
    std::condition_variable own_wake;  // for senders without a queue
    std::condition_variable* wake = nullptr;
};

struct RawInput {
    enum class Kind { Key, Char, Stylus, Wheel } kind = Kind::Key;
    uint32_t key = 0;  // virtual key or character
    int32_t wheel_steps = 0;
    bool down = false;
    StylusAction action = StylusAction::Down;
    Point point;
};

struct Queue {
    ThreadId thread = 0;
    std::deque<Message> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    std::deque<RawInput> input;
    bool quit = false;
    int quit_code = 0;
    // Counted busy in quiescence() until it waits in get_message with nothing to take; whoever
    // gives it something to do makes it busy again (give_work_locked).
    bool busy = true;
    std::condition_variable wake;
};

struct LayerRec {
    LayerId id = 0;
    ThreadId thread = 0;
    ScreenLayer* layer = nullptr;
    LayerLevel level = LayerLevel::Band;
    Rect bounds;
    bool visible = true;
    std::shared_ptr<Bitmap> surface;
    Rect invalid;  // layer coordinates
    uint64_t order = 0;
};

struct State {
    std::mutex mutex;
    std::map<WindowId, std::unique_ptr<WindowRec>> windows;
    std::vector<WindowId> z_order;                      // topmost first
    std::map<ThreadId, std::shared_ptr<Queue>> queues;  // shared: see post_thread_messages
    std::map<LayerId, std::unique_ptr<LayerRec>> layers;
    WindowId foreground = 0;
    WindowId focus = 0;
    WindowId capture = 0;
    LayerId stylus_layer = 0;  // the layer that took the current stylus press
    bool stylus_down = false;
    // While set, only this thread's get_message takes posted messages (see settle.h).
    ThreadId hold_until_loop = 0;
    WindowId next_window = 1;
    LayerId next_layer = 1;
    uint64_t next_order = 1;
    int16_t key_state[256] = {};
};

// The state lives for the whole process (never destroyed, so thread exits at process end can
// still reach it).
State& state();
std::recursive_mutex& screen_mutex();

// Under State::mutex.
WindowRec* find_window_locked(State& s, WindowId window);
Queue* find_queue_locked(State& s, ThreadId thread);
// Creates the calling thread's queue if needed.
Queue& own_queue_locked(State& s);
// The window's surface, made on first need: hidden helper windows (the scheduler's, the shell's)
// never paint, and a surface the size of the work area each was most of their memory.
Bitmap& ensure_surface_locked(WindowRec& w);
// Puts m at the end of q's posted messages and counts the queue busy; the caller wakes the
// thread.
void add_posted_locked(Queue& q, const Message& m);
// The queue has something to do: counted busy, and its get_message woken.
void give_work_locked(Queue& q);
// give_work_locked for the thread's queue, if it has one.
void wake_thread_locked(State& s, ThreadId thread);
// Gives work to every thread with a window timer due on the clock's timer time.
void wake_due_timers_locked(State& s);
// The thread that gets raw input now; 0 for none.
ThreadId input_thread_locked(State& s);
// Window activation chosen after window leaves the foreground: its owner when visible and
// enabled, else the topmost visible, enabled window other than it; 0 for none.
WindowId next_active_locked(State& s, WindowId leaving);

// Calls the window's handler (or default_window_proc) on the calling thread, no lock held.
intptr_t call_handler(WindowId window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Turns a raw input event into a message for the calling thread (true, in out), a message
// posted to another thread, a layer's call, or nothing. Called with no lock held.
bool process_raw_input(const RawInput& input, Message& out);

// Layers of the calling thread that wait for paint: paints one and returns true. No lock held.
bool paint_one_layer();
bool has_layer_paint_locked(State& s, ThreadId thread);

// The whole screen rectangle of a window / layer became dirty (screen coordinates).
void screen_dirty(const Rect& screen_rect);
// What became dirty since the last call, and clean from now on.
Rect take_screen_dirty();
// The whole device screen, at its origin.
Rect screen_bounds();

// The title bar shows another text.
void title_changed();

// Marks raw key input in the state table (down: 0x8000 set, and the toggle bit flips).
void record_key_state_locked(State& s, uint32_t virtual_key, bool down);

}  // namespace platform::detail
