#pragma once
// Message queues, one per thread, as the phone had them. A thread gets its queue on its first
// get_message, peek_message, create_window or ensure_message_queue call; the queue goes when
// the thread ends. Posting to a thread that has no queue fails (returns false), so a thread
// that others post to calls ensure_message_queue() before it announces its id.
//
// Order of retrieval: messages sent from other threads (handled inside get/peek, never
// returned), posted messages in posting order, input, the quit message, paint messages, timer
// messages (earliest due first).
//
// Threads: every function may be called from any thread; get_message, peek_message and
// dispatch_message work on the calling thread's own queue.
#include <cstdint>
#include <string>

#include "platform/thread_id.h"

namespace platform {

// A window; 0 is no window. Ids are never reused within a process.
using WindowId = uint32_t;

struct Message {
    WindowId window = 0;  // 0: a thread message
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    uint32_t time = 0;  // tick_count() when it was posted or generated
    bool operator==(const Message&) const = default;
};

// Message numbers, with the values the phone used.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;       // lparam: x, y of the window on the screen
inline constexpr uint32_t WM_SIZE = 0x0005;       // lparam: client width, height
inline constexpr uint32_t WM_ACTIVATE = 0x0006;   // wparam: WA_*, lparam: the other window
inline constexpr uint32_t WM_SETFOCUS = 0x0007;   // wparam: the window that lost the focus
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;  // wparam: the window that gets the focus
inline constexpr uint32_t WM_ENABLE = 0x000A;     // wparam: 1 enabled, 0 disabled
inline constexpr uint32_t WM_SETTEXT = 0x000C;    // sent after the title changed
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;  // wparam: the exit code
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;  // wparam: 1 shown, 0 hidden
inline constexpr uint32_t WM_WININICHANGE = 0x001A;
inline constexpr uint32_t WM_SETTINGCHANGE = WM_WININICHANGE;
inline constexpr uint32_t WM_COPYDATA = 0x004A;  // lparam: const CopyData*
inline constexpr uint32_t WM_KEYDOWN = 0x0100;   // wparam: virtual key (platform/virtual_keys.h)
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;  // wparam: the character
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;  // wparam: the timer id
inline constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;  // lparam: client x, y; wparam: MK_LBUTTON
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
// The desktop's mouse wheel (no phone has one). wparam: the turn in steps, a signed int32_t,
// positive away from the user; lparam: client x, y of the pointer.
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;  // lparam: the window that gets it
inline constexpr uint32_t WM_HOTKEY = 0x0312;
inline constexpr uint32_t WM_USER = 0x0400;

// WM_ACTIVATE's wparam.
inline constexpr uintptr_t WA_INACTIVE = 0;
inline constexpr uintptr_t WA_ACTIVE = 1;
// WM_SIZE's wparam.
inline constexpr uintptr_t SIZE_RESTORED = 0;
inline constexpr uintptr_t SIZE_MINIMIZED = 1;
// WM_SETTINGCHANGE's wparam: the work area changed (the screen turned), the input panel rose
// or fell.
inline constexpr uintptr_t SPI_SETWORKAREA = 0x2F;
inline constexpr uintptr_t SPI_SETSIPINFO = 0xE0;
// Mouse messages' wparam while the stylus is down.
inline constexpr uintptr_t MK_LBUTTON = 0x0001;

// Two signed 16-bit halves in one lparam, as the mouse and size messages carry them.
constexpr intptr_t make_lparam(int32_t low, int32_t high) {
    return static_cast<intptr_t>(static_cast<uint32_t>(low & 0xFFFF) |
                                 (static_cast<uint32_t>(high & 0xFFFF) << 16));
}
constexpr int32_t lparam_low(intptr_t lparam) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(lparam) & 0xFFFF));
}
constexpr int32_t lparam_high(intptr_t lparam) {
    return static_cast<int16_t>(
        static_cast<uint16_t>((static_cast<uintptr_t>(lparam) >> 16) & 0xFFFF));
}

// The record WM_COPYDATA points to. The bytes belong to the sender and are valid only while
// the message is being handled.
struct CopyData {
    uintptr_t data = 0;       // the sender's tag
    uint32_t byte_count = 0;  // bytes at bytes
    const void* bytes = nullptr;
};

// Texts travel as UTF-16 code units without a terminating null, two bytes each (little
// endian), as the phone carried them. An odd last byte is ignored.
std::u16string to_utf16(const std::wstring& text);
std::wstring copy_data_text(const CopyData& data);

// Creates the calling thread's queue if it has none.
void ensure_message_queue();
// Whether the thread has a queue now.
bool has_message_queue(ThreadId thread);

// Appends a message for window to the queue of the window's thread. False when the window
// does not exist.
bool post_message(WindowId window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
// Appends a thread message (window 0) to thread's queue. False when the thread has no queue.
bool post_thread_message(ThreadId thread, uint32_t message, uintptr_t wparam = 0,
                         intptr_t lparam = 0);
// Appends count thread messages (their window and time are set here) in order, as one step: the
// thread wakes once and finds them all. False when the thread has no queue.
bool post_thread_messages(ThreadId thread, const Message* messages, size_t count);
// Asks the calling thread's loop to end: get_message answers false with WM_QUIT once the
// messages posted before it are taken.
void post_quit_message(int exit_code);

// Calls the window's handler and returns its answer. On the window's own thread the handler
// runs at once; from another thread the call waits until the window's thread takes it in
// get_message, peek_message or its own send_message (meanwhile this thread handles messages
// sent to it). 0 when the window does not exist or goes (or its thread ends) before answering.
intptr_t send_message(WindowId window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);

// Blocks until a message is there and takes it. False when it is WM_QUIT (out holds it, with
// the exit code in wparam), true otherwise.
bool get_message(Message& out);

enum class PeekMode { NoRemove, Remove };
// Takes (Remove) or looks at (NoRemove) the first message that matches, without blocking:
// window 0 matches all messages, otherwise only that window's; first = last = 0 matches every
// number, otherwise first <= message <= last. False when none matches.
bool peek_message(Message& out, WindowId window = 0, uint32_t first = 0, uint32_t last = 0,
                  PeekMode mode = PeekMode::Remove);

// Calls the handler of the message's window with it and returns the handler's answer; 0 for a
// thread message or a window that is gone. WM_TIMER and WM_PAINT go through here too.
intptr_t dispatch_message(const Message& message);

// For WM_KEYDOWN of a key that types a character (letters, digits, Space, Enter, Backspace,
// Tab, Escape), queues WM_CHAR for the same window so that it is the next message taken.
// Letters are lower case unless Shift is down. True when a character was queued.
bool translate_message(const Message& message);

}  // namespace platform
