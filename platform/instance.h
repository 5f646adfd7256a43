#pragma once
// Between instances of the program run by one user: a per-user lock, and a Unix socket through
// which a second start hands its text to a window of the running one. Both live in
// $XDG_RUNTIME_DIR/metronome (when that folder is the user's own and private) or else in
// /tmp/metronome-UID, made 0700 and checked to be the user's own. A connecting peer of another
// user is refused (its credentials are checked on the socket).
//
// Threads: an InstanceLock and the calls below on the main thread; the server answers on a
// thread of its own and sends WM_COPYDATA to the window's thread.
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
// owner. True when such a window took the message; false when no instance serves name, it has
// no such window, or it does not answer properly.
bool hand_over_to_running_instance(const std::wstring& name, const std::wstring& class_name,
                                   const std::wstring& text);

// Serves name for this process until stop_instance_server or exit (replacing a stale socket).
// False when the socket cannot be made. A second call for the same name does nothing.
bool start_instance_server(const std::wstring& name);
void stop_instance_server();

}  // namespace platform
