#pragma once
// Between instances of the program run by one user: a per-user lock, and a Unix socket through
// which a second start hands its text to a window of the running one. Both live in
// $XDG_RUNTIME_DIR/metronome (when that folder is the user's own and private) or else in
// /tmp/metronome-UID, made 0700 and checked to be the user's own. A connecting peer of another
// user is refused (its credentials are checked on the socket).
//
// Threads: an InstanceLock and the calls below on the main thread; the server accepts on a
// thread of its own, answers each connection on another and sends WM_COPYDATA to the window's
// thread.
#include <chrono>
#include <memory>
#include <string>

namespace platform {

// A lock named by name, shared by every process of the user (the phone's named mutex).
class InstanceLock {
public:
    // Opens (creating) the lock; nullptr when its folder or file cannot be made or is unsafe.
    static std::unique_ptr<InstanceLock> open(const std::wstring& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Waits without limit until this process holds the lock.
    void acquire();
    // Nothing when not held.
    void release();
    bool is_held() const { return held_; }

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
    bool held_ = false;
};

// Connects to the running instance that serves name and asks it to send WM_COPYDATA (data 0,
// text as UTF-16 code units, platform/messages.h) to its window of class_name that has no
// owner. True only when such a window's handler took the message; false when no instance
// serves name, it has no such window, the window or the instance went before taking it, or it
// does not answer properly (within 15 s).
bool hand_over_to_running_instance(const std::wstring& name, const std::wstring& class_name,
                                   const std::wstring& text);

enum class InstanceServer {
    kStarted,       // this process serves name from now on (or already did)
    kUnavailable,   // the socket or its lock cannot be made (or this process serves another name)
    kHeldElsewhere  // a live process holds the socket's lock and did not let go within the wait
};

// Serves name for this process until stop_instance_server or exit. Each socket has a lock held
// by its server for as long as it serves: a socket is only replaced (a stale one left by an
// instance that ended without cleaning up) with that lock taken, waiting up to wait for a
// holder that is closing. A live holder is never replaced: kHeldElsewhere, after one line on
// stderr. Connections are served side by side; one that sends nothing is dropped after 2 s.
InstanceServer start_instance_server(const std::wstring& name,
                                     std::chrono::milliseconds wait = std::chrono::milliseconds(0));
void stop_instance_server();

}  // namespace platform
