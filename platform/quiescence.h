#pragma once
// How many parts of the program still have something to do at the current time: each message
// queue that is not waiting empty in get_message, and each sound output holding finished
// buffers it has not handed back yet. Every busy/idle transition adjusts the one count; settle()
// waits for it to reach zero, and only then may a virtual clock move on.
//
// Threads: any. The count's lock comes after every other platform lock (it guards only the
// count), so a transition may be reported with the window system's state lock held.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::detail {

class Quiescence {
public:
    void busy();
    void idle();
    // Something worth another look for a waiter that waits for more than the count (a queue
    // came).
    void changed();

    // Blocks until at most own busy parties are left (the caller's own queue, which cannot go
    // idle while it waits here), or abandon() was called.
    void wait_idle(int own);
    // Blocks until changed(), busy() or idle() came after generation() returned seen, or
    // abandon() was called.
    uint64_t generation();
    void wait_change(uint64_t seen);

    // Every wait returns at once from now on (the program is ending).
    void abandon();
    bool abandoned();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int busy_ = 0;
    int waiters_ = 0;  // notified only when someone waits: most transitions have no watcher
    uint64_t generation_ = 0;
    bool abandoned_ = false;
};

// The process's count; it lives as long as the process.
Quiescence& quiescence();

}  // namespace platform::detail
