/*
 * Gives each thread a message queue and brings posted and sent messages, input, paints and timers
 * to window handlers. A queue is made on first use and removed when its thread ends. get_message
 * and peek_message share take_next, which picks the next message by priority; dispatch_message
 * then calls the handler. One mutex guards the shared state and is let go around handlers, input
 * processing and layer paints, so a window looked up before may be gone afterwards. Each queue's
 * busy flag is paired with quiescence().busy() and idle(), so a thread waiting in get_message for
 * work counts as idle.
 */
#include "platform/messages.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/quiescence.h"
#include "platform/text_encoding.h"
#include "platform/virtual_keys.h"
#include "platform/window_state.h"

namespace platform {
namespace detail {
namespace {

void thread_queue_ends();

// Removes the thread's queue when the thread ends, so posts to a dead thread fail and settle
// no longer counts it.
struct QueueOwner {
    // Set when own_queue_locked makes the queue, so a thread that never had one skips the
    // clean-up.
    bool owns = false;
    ~QueueOwner() {
        if (owns)
            thread_queue_ends();
    }
};
thread_local QueueOwner queue_owner;

void thread_queue_ends() {
    State& s = state();
    // The screen mutex is taken before the state mutex; code that needs both must keep this order,
    // or two threads could block each other.
    std::lock_guard screen(screen_mutex());
    std::lock_guard lock(s.mutex);
    ThreadId me = current_thread_id();
    auto it = s.queues.find(me);
    if (it == s.queues.end())
        return;
    // Senders still blocked in send_message are released here, since no one is left to run their
    // messages.
    for (auto& item : it->second->sent) {
        item->done = true;
        item->wake->notify_all();
    }
    for (auto w = s.windows.begin(); w != s.windows.end();) {
        if (w->second->thread == me) {
            if (w->second->visible)
                screen_dirty(w->second->rect);
            // The id is cleared from the z-order and the three roles before the record is erased,
            // so none of them names a window that is gone.
            std::erase(s.z_order, w->first);
            if (s.foreground == w->first)
                s.foreground = 0;
            if (s.focus == w->first)
                s.focus = 0;
            if (s.capture == w->first)
                s.capture = 0;
            w = s.windows.erase(w);
        } else {
            ++w;
        }
    }
    for (auto l = s.layers.begin(); l != s.layers.end();) {
        if (l->second->thread == me) {
            if (l->second->visible)
                screen_dirty(l->second->bounds);
            l = s.layers.erase(l);
        } else {
            ++l;
        }
    }
    // Balances the busy() counted for this queue; otherwise the count would stay raised after the
    // thread has gone.
    if (it->second->busy)
        quiescence().idle();
    s.queues.erase(it);
    if (s.hold_until_loop == me) {
        // It never reached its loop: nobody is held for it any more.
        s.hold_until_loop = 0;
        for (auto& [id, q] : s.queues)
            q->wake.notify_all();
    }
}

Message make_message(WindowId window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return Message{window, message, wparam, lparam, tick_count()};
}

bool is_key_message(uint32_t m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

// Key state changes when a key message is taken, not when it is queued, so a thread that asks
// about Shift sees the state that belongs to the message in hand.
void took_message_locked(State& s, const Message& m) {
    if (is_key_message(m.message)) {
        record_key_state_locked(s, static_cast<uint32_t>(m.wparam),
                                m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN);
    }
}

// Runs one message sent from another thread; the lock is released meanwhile.
void run_sent(State& s, Queue& q, std::unique_lock<std::mutex>& lock) {
    std::shared_ptr<SentItem> item = q.sent.front();
    // Popped before the lock is let go, so a nested message loop in the handler cannot run the
    // same item again.
    q.sent.pop_front();
    lock.unlock();
    intptr_t result = 0;
    bool alive;
    {
        // The window may have been destroyed since the message was sent; then the handler is
        // skipped and delivered stays false for the sender.
        std::lock_guard check(s.mutex);
        alive = find_window_locked(s, item->window) != nullptr;
    }
    if (alive)
        result = call_handler(item->window, item->message, item->wparam, item->lparam);
    lock.lock();
    // Written with the lock held again, as the sender tests done under it and must find the result
    // in place.
    item->result = result;
    item->delivered = alive;
    item->done = true;
    item->wake->notify_all();
}

// A window of 0 accepts any window, and a range of 0 to 0 any message; otherwise both ends of the
// range are included. A window filter leaves out thread messages, whose window is 0.
bool matches(const Message& m, WindowId window, uint32_t first, uint32_t last) {
    if (window != 0 && m.window != window)
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

// A window of the thread whose paint is due: visible with an update region.
WindowRec* paint_due_locked(State& s, ThreadId thread, WindowId filter) {
    // The first match in z-order wins, so windows with paints due are served in that order.
    for (WindowId id : s.z_order) {
        WindowRec* w = find_window_locked(s, id);
        if (w && w->thread == thread && w->visible && !w->invalid.is_empty() &&
            (filter == 0 || filter == id)) {
            return w;
        }
    }
    return nullptr;
}

// Points into the window records, so it is good only while the lock is held; both pointers are
// null when no timer matches.
struct DueTimer {
    WindowRec* window = nullptr;
    WindowTimer* timer = nullptr;
};

// Returns the timer with the earliest due time even when that lies in the future, so callers
// compare it with the clock. Equal times are settled by the lower order.
DueTimer earliest_timer_locked(State& s, ThreadId thread, WindowId filter) {
    DueTimer best;
    for (auto& [id, w] : s.windows) {
        if (w->thread != thread || (filter != 0 && filter != id))
            continue;
        for (WindowTimer& t : w->timers) {
            if (!best.timer || t.due < best.timer->due ||
                (t.due == best.timer->due && t.order < best.timer->order)) {
                best = {w.get(), &t};
            }
        }
    }
    return best;
}

// Message generated for the timer, rescheduled for its next period.
Message take_timer(DueTimer due, uint64_t now, bool remove) {
    Message m = make_message(due.window->id, WM_TIMER, due.timer->id, 0);
    // A peek that does not remove leaves the due time alone, so the same timer is reported again.
    if (remove) {
        due.timer->due += due.timer->period;
        // Missed periods are dropped, not made up: with due 100 and period 50, taking it at 120
        // sets 150, but at 320 the 150 is already past and 370 is set.
        if (due.timer->due <= now)
            due.timer->due = now + due.timer->period;
    }
    return m;
}

enum class Take { Found, Quit, Nothing };

// One pass over the thread's sources in their order of priority. Lock held on entry and exit;
// sent messages, raw input and layer paints run with it released, then the pass starts again.
Take take_next(State& s, Queue& q, std::unique_lock<std::mutex>& lock, Message& out,
               WindowId window, uint32_t first, uint32_t last, PeekMode mode) {
    bool unfiltered = window == 0 && first == 0 && last == 0;
    for (;;) {
        // Sent messages run first and under any filter, because their senders are blocked until
        // they are done.
        if (!q.sent.empty()) {
            run_sent(s, q, lock);
            continue;
        }
        auto it = std::find_if(q.posted.begin(), q.posted.end(),
                               [&](const Message& m) { return matches(m, window, first, last); });
        if (it != q.posted.end()) {
            out = *it;
            if (mode == PeekMode::Remove) {
                q.posted.erase(it);
                took_message_locked(s, out);
            }
            return out.message == WM_QUIT ? Take::Quit : Take::Found;
        }
        // Raw input is left alone under a filter, as its window and message are not known until it
        // is processed.
        if (unfiltered && !q.input.empty()) {
            RawInput input = q.input.front();
            // Taken out before unlocking, so a nested loop started during the processing does not
            // handle the same input twice.
            q.input.pop_front();
            lock.unlock();
            Message m;
            bool produced = process_raw_input(input, m);
            lock.lock();
            if (produced) {
                if (mode == PeekMode::Remove) {
                    out = m;
                    took_message_locked(s, out);
                    return Take::Found;
                }
                // A peek keeps the finished message at the front of the posted ones, where the
                // next pass finds it; the raw input itself is processed just once.
                q.posted.push_front(m);
            }
            continue;
        }
        // Comes after posted messages and input, so those are still handled before the loop is
        // told to end.
        if (unfiltered && q.quit) {
            out = make_message(0, WM_QUIT, static_cast<uintptr_t>(q.quit_code), 0);
            if (mode == PeekMode::Remove)
                q.quit = false;
            return Take::Quit;
        }
        // The update region is not cleared here: WM_PAINT comes back on each call until the region
        // is emptied, by the handler or by dispatch_message. The window filter is applied in
        // paint_due_locked, so this tests the range alone.
        if (matches(Message{0, WM_PAINT}, 0, first, last)) {
            if (WindowRec* w = paint_due_locked(s, q.thread, window)) {
                out = make_message(w->id, WM_PAINT, 0, 0);
                return Take::Found;
            }
        }
        if (unfiltered && has_layer_paint_locked(s, q.thread)) {
            lock.unlock();
            paint_one_layer();
            lock.lock();
            continue;
        }
        // Timers come last, so a steady flow of other messages delays them.
        if (matches(Message{0, WM_TIMER}, 0, first, last)) {
            DueTimer due = earliest_timer_locked(s, q.thread, window);
            uint64_t now = clock().timer_now_ms();
            if (due.timer && due.timer->due <= now) {
                out = take_timer(due, now, mode == PeekMode::Remove);
                return Take::Found;
            }
        }
        return Take::Nothing;
    }
}

}  // namespace

State& state() {
    // Never freed, so a thread that ends late in the exit of the program still finds it in
    // thread_queue_ends.
    static State* s = [] {
        auto* created = new State;
        // Virtual time only moves by an advance: the threads whose timers came due get them.
        clock_add_listener([created] {
            std::lock_guard lock(created->mutex);
            wake_due_timers_locked(*created);
        });
        return created;
    }();
    return *s;
}

std::recursive_mutex& screen_mutex() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

// Null when the thread has no queue. The pointer must not be used after the lock is let go, unless
// the queue is the caller's own, which thread_queue_ends removes at the end of that same thread.
Queue* find_queue_locked(State& s, ThreadId thread) {
    auto it = s.queues.find(thread);
    return it == s.queues.end() ? nullptr : it->second.get();
}

Queue& own_queue_locked(State& s) {
    ThreadId me = current_thread_id();
    if (Queue* q = find_queue_locked(s, me))
        return *q;
    auto q = std::make_shared<Queue>();
    q->thread = me;
    Queue& ref = *q;
    s.queues.emplace(me, std::move(q));
    // Touching the thread-local object also makes sure its destructor runs at thread end.
    queue_owner.owns = true;
    // Busy from the start: the thread runs until its first wait.
    quiescence().busy();
    quiescence().changed();
    return ref;
}

// Wakes no one, so the caller must notify. Counting the queue busy under the same lock as the push
// leaves no moment when a waiting message is there but the program looks idle.
void add_posted_locked(Queue& q, const Message& m) {
    q.posted.push_back(m);
    if (!q.busy) {
        q.busy = true;
        quiescence().busy();
    }
}

void give_work_locked(Queue& q) {
    if (!q.busy) {
        q.busy = true;
        quiescence().busy();
    }
    q.wake.notify_all();
}

void wake_thread_locked(State& s, ThreadId thread) {
    if (Queue* q = find_queue_locked(s, thread))
        give_work_locked(*q);
}

void wake_due_timers_locked(State& s) {
    const uint64_t now = clock().timer_now_ms();
    for (auto& [id, w] : s.windows) {
        for (const WindowTimer& t : w->timers) {
            if (t.due <= now) {
                wake_thread_locked(s, w->thread);
                // One due timer is enough to wake the thread; take_next then picks which to
                // deliver.
                break;
            }
        }
    }
}

// The high bit means down and the low bit is the toggle. From 0, a press gives 0x8001, the release
// 0x0001, a second press 0x8000 and its release 0. A repeated down without a release between
// leaves the toggle as it is.
void record_key_state_locked(State& s, uint32_t virtual_key, bool down) {
    int16_t& k = s.key_state[virtual_key & 0xFF];
    bool was_down = (k & 0x8000) != 0;
    uint16_t bits = static_cast<uint16_t>(k);
    if (down && !was_down)
        bits ^= 1;  // the toggle flips on each press
    bits = down ? static_cast<uint16_t>(bits | 0x8000) : static_cast<uint16_t>(bits & 0x7FFF);
    k = static_cast<int16_t>(bits);
}

}  // namespace detail

using namespace detail;

std::u16string to_utf16(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // Room for two units, as a character beyond 0xFFFF needs a surrogate pair.
        char16_t units[2];
        out.append(units, static_cast<size_t>(utf16_units(c, units)));
    }
    return out;
}

std::wstring copy_data_text(const CopyData& data) {
    if (!data.bytes)
        return {};
    // Bytes are halved into 16-bit units, so an odd last byte is dropped: 7 bytes give 3 units.
    return utf16le_to_wide(static_cast<const unsigned char*>(data.bytes), data.byte_count / 2);
}

// Lets other threads post to this one before it first reaches its loop; until a queue exists such
// posts fail.
void ensure_message_queue() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    own_queue_locked(s);
}

bool has_message_queue(ThreadId thread) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return find_queue_locked(s, thread) != nullptr;
}

bool post_message(WindowId window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    if (!w)
        return false;
    Queue* q = find_queue_locked(s, w->thread);
    if (!q)
        return false;
    add_posted_locked(*q, make_message(window, message, wparam, lparam));
    give_work_locked(*q);
    return true;
}

bool post_thread_message(ThreadId thread, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    const Message one{0, message, wparam, lparam};
    return post_thread_messages(thread, &one, 1);
}

bool post_thread_messages(ThreadId thread, const Message* messages, size_t count) {
    State& s = state();
    std::shared_ptr<Queue> q;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.queues.find(thread);
        if (it == s.queues.end())
            return false;
        // The messages go in under one lock, so no other thread's post lands between them. Their
        // window is set to 0 whatever the caller filled in, and with count 0 the result still
        // tells whether the queue exists.
        q = it->second;
        for (size_t i = 0; i < count; ++i) {
            add_posted_locked(
                *q, make_message(0, messages[i].message, messages[i].wparam, messages[i].lparam));
        }
    }
    // Woken after the lock is let go, so the receiver does not wake only to wait for it. The
    // queue lives while it is held here.
    if (count > 0)
        q->wake.notify_all();
    return true;
}

void post_quit_message(int exit_code) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Queue& q = own_queue_locked(s);
    // A flag, not a queued message, so a second call just replaces the code. No wake-up is needed,
    // since the queue belongs to the calling thread, which is running.
    q.quit = true;
    q.quit_code = exit_code;
}

intptr_t send_message(WindowId window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    WindowRec* w = find_window_locked(s, window);
    if (!w)
        return 0;
    ThreadId me = current_thread_id();
    if (w->thread == me) {
        // The handler runs without the lock, since it may call back into functions here that take
        // the same non-recursive mutex.
        lock.unlock();
        return call_handler(window, message, wparam, lparam);
    }
    Queue* target = find_queue_locked(s, w->thread);
    if (!target)
        return 0;
    // Shared by the sender and the target's queue, so it stays alive whichever of them lets go
    // first.
    auto item = std::make_shared<SentItem>();
    item->window = window;
    item->message = message;
    item->wparam = wparam;
    item->lparam = lparam;
    Queue* mine = find_queue_locked(s, me);
    // Waiting on the sender's own queue lets messages sent to it wake it too; a thread without a
    // queue can get none and waits on the item.
    item->wake = mine ? &mine->wake : &item->own_wake;
    target->sent.push_back(item);
    give_work_locked(*target);
    while (!item->done) {
        // Serve what others send to us meanwhile, so two threads sending to each other go on.
        if (mine && !mine->sent.empty()) {
            run_sent(s, *mine, lock);
            continue;
        }
        item->wake->wait(lock);
        mine = find_queue_locked(s, me);
    }
    return item->result;
}

bool get_message(Message& out) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    Queue* q = &own_queue_locked(s);
    const ThreadId me = current_thread_id();
    if (s.hold_until_loop == me) {
        // Reaching the loop ends the hold this thread had on the others, which are woken to test
        // it again.
        s.hold_until_loop = 0;
        for (auto& [id, other] : s.queues)
            other->wake.notify_all();
    }
    // The wait below does not call idle(), so a held thread still counts as busy.
    while (s.hold_until_loop != 0 && !quiescence().abandoned()) {
        // Held: serve what is sent to us, so a set-up that sends here does not wait forever.
        if (!q->sent.empty()) {
            run_sent(s, *q, lock);
            continue;
        }
        q->wake.wait(lock);
    }
    for (;;) {
        Take t = take_next(s, *q, lock, out, 0, 0, 0, PeekMode::Remove);
        if (t == Take::Found)
            return true;
        if (t == Take::Quit)
            return false;
        // Nothing to take: idle until someone gives this queue work (or a real-clock timer
        // comes due), which counts it busy again.
        if (q->busy) {
            // Done under the lock that the wait then lets go in one step, so a post cannot slip in
            // between the last look at the queue and the sleep.
            q->busy = false;
            quiescence().idle();
        }
        const Clock& c = clock();
        // Virtual time does not pass during a wait, so no timeout is set: the clock listener in
        // state() wakes threads whose timers came due.
        if (c.is_virtual()) {
            q->wake.wait(lock);
        } else {
            DueTimer due = earliest_timer_locked(s, q->thread, 0);
            if (due.timer) {
                uint64_t now = c.now_ms();
                // With due 1500 and now 1200 it sleeps up to 300 ms; a time already past gives 0,
                // which avoids an unsigned underflow.
                uint64_t wait_ms = due.timer->due > now ? due.timer->due - now : 0;
                q->wake.wait_for(lock, std::chrono::milliseconds(wait_ms));
            } else {
                q->wake.wait(lock);
            }
        }
        // Awake, so busy while it looks, however it was woken.
        if (!q->busy) {
            q->busy = true;
            quiescence().busy();
        }
    }
}

bool peek_message(Message& out, WindowId window, uint32_t first, uint32_t last, PeekMode mode) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    Queue& q = own_queue_locked(s);
    // Never waits for a message and never counts the thread idle. A quit also gives true, with
    // WM_QUIT in out, unlike get_message, which returns false for it.
    return take_next(s, q, lock, out, window, first, last, mode) != Take::Nothing;
}

intptr_t dispatch_message(const Message& message) {
    if (message.window == 0)
        return 0;
    State& s = state();
    uint64_t scopes_before = 0;
    {
        std::lock_guard lock(s.mutex);
        WindowRec* w = find_window_locked(s, message.window);
        // The window may have gone since the message was taken, and a handler must run on its
        // window's own thread.
        if (!w || w->thread != current_thread_id())
            return 0;
        scopes_before = w->paint_scopes;
    }
    intptr_t result = call_handler(message.window, message.message, message.wparam, message.lparam);
    if (message.message == WM_PAINT) {
        // A handler that ignored the paint would otherwise get it again forever.
        std::lock_guard lock(s.mutex);
        // Looked up again, as the handler may have destroyed the window. An unchanged paint_scopes
        // is taken as a paint that was ignored, and the region is emptied.
        WindowRec* w = find_window_locked(s, message.window);
        if (w && w->paint_scopes == scopes_before)
            w->invalid = {};
    }
    return result;
}

bool translate_message(const Message& message) {
    if (message.message != WM_KEYDOWN || message.window == 0)
        return false;
    auto vk = static_cast<uint32_t>(message.wparam);
    State& s = state();
    std::lock_guard lock(s.mutex);
    bool shift = (s.key_state[VK_SHIFT] & 0x8000) != 0;
    uint32_t ch = 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Letter key codes equal the capital letters, so without Shift 'B' (66) becomes 66 - 65 +
        // 97 = 98, 'b'. The toggle bit of the key state is not looked at.
        ch = shift ? vk : vk - 'A' + 'a';
    } else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK ||
               vk == VK_TAB || vk == VK_ESCAPE) {
        ch = vk;
    }
    if (ch == 0)
        return false;
    WindowRec* w = find_window_locked(s, message.window);
    if (!w)
        return false;
    Queue* q = find_queue_locked(s, w->thread);
    if (!q)
        return false;
    // Put at the front so the character is taken before key messages already waiting. Called
    // before dispatch_message, as the box's loop does, it still arrives after the handler has seen
    // the key down.
    q->posted.push_front(make_message(message.window, WM_CHAR, ch, message.lparam));
    give_work_locked(*q);
    return true;
}

}  // namespace platform
