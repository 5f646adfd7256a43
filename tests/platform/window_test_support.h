#pragma once
// Test helpers for the window system: a user-interface thread with a message loop, and a window
// handler that records what it receives.
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/settle.h"
#include "platform/window.h"

namespace test {

// Messages a test thread uses for itself.
inline constexpr uint32_t kRunOnThread = platform::WM_USER + 900;

// A thread that runs a message loop, like the program's main thread. run() executes code on it.
class UiThread {
public:
    UiThread() {
        thread_ = std::thread([this] { loop(); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return id_ != 0; });
    }
    ~UiThread() {
        platform::post_thread_message(id_, platform::WM_QUIT, 0, 0);
        thread_.join();
    }
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    platform::ThreadId id() const { return id_; }

    // Runs f on the thread, waits for it and returns its result.
    template <typename F>
    auto run(F f) -> decltype(f()) {
        using R = decltype(f());
        std::packaged_task<R()> task(std::move(f));
        auto result = task.get_future();
        std::function<void()> call = [&task] { task(); };
        platform::post_thread_message(id_, kRunOnThread, 0, reinterpret_cast<intptr_t>(&call));
        return result.get();
    }

private:
    void loop() {
        platform::ensure_message_queue();
        {
            std::lock_guard lock(mutex_);
            id_ = platform::current_thread_id();
        }
        ready_.notify_all();
        platform::Message m;
        while (platform::get_message(m)) {
            if (m.window == 0 && m.message == kRunOnThread) {
                (*reinterpret_cast<std::function<void()>*>(m.lparam))();
                continue;
            }
            platform::translate_message(m);
            platform::dispatch_message(m);
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    platform::ThreadId id_ = 0;
};

struct Received {
    platform::WindowId window = 0;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    uint64_t time = 0;  // platform clock when handled
};

// Records every message; paints by filling the dirty part with its colour.
class Recorder : public platform::WindowHandler {
public:
    explicit Recorder(platform::Pixel colour = 0x808080) : colour_(colour) {}

    intptr_t handle_message(platform::WindowId window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override {
        {
            std::lock_guard lock(mutex_);
            received_.push_back({window, message, wparam, lparam, platform::clock_now_ms()});
        }
        if (on_message) {
            intptr_t answer = 0;
            if (on_message(window, message, wparam, lparam, answer))
                return answer;
        }
        if (message == platform::WM_PAINT) {
            platform::PaintScope paint(window);
            {
                std::lock_guard lock(mutex_);
                painted_.push_back(paint.dirty());
            }
            for (int32_t y = paint.dirty().top; y < paint.dirty().bottom; ++y) {
                for (int32_t x = paint.dirty().left; x < paint.dirty().right; ++x) {
                    paint.surface().set(x, y, colour_);
                }
            }
            return 0;
        }
        return platform::default_window_proc(window, message, wparam, lparam);
    }

    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<Received> only(uint32_t message) const {
        std::vector<Received> out;
        for (const Received& r : received()) {
            if (r.message == message)
                out.push_back(r);
        }
        return out;
    }
    std::vector<uint32_t> messages() const {
        std::vector<uint32_t> out;
        for (const Received& r : received())
            out.push_back(r.message);
        return out;
    }
    std::vector<platform::Rect> painted() const {
        std::lock_guard lock(mutex_);
        return painted_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        received_.clear();
        painted_.clear();
    }

    // Returns true when it answered the message itself (answer set).
    std::function<bool(platform::WindowId, uint32_t, uintptr_t, intptr_t, intptr_t&)> on_message;

private:
    platform::Pixel colour_;
    mutable std::mutex mutex_;
    std::vector<Received> received_;
    std::vector<platform::Rect> painted_;
};

// The device and a virtual clock for one test; every window left over is destroyed on its own
// thread by the test.
class DeviceFixture {
public:
    explicit DeviceFixture(const char* profile = "smartphone-240x320") {
        platform::set_device_profile(*platform::parse_device_profile(profile));
        platform::reset_screen();
        platform::clock_use_virtual(1000);
    }
};

inline platform::WindowDesc window_desc(const std::wstring& class_name, platform::Rect rect,
                                        bool visible = true, platform::WindowId owner = 0) {
    platform::WindowDesc d;
    d.class_name = class_name;
    d.title = class_name;
    d.rect = rect;
    d.visible = visible;
    d.owner = owner;
    return d;
}

}  // namespace test
