// The headless backend: virtual time, input from a script, screenshots to files. Every command
// is followed by a settle, so a script gives the same results on every run.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/bmp.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/device_changes.h"
#include "platform/headless/script.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/settle.h"
#include "platform/thread_priority.h"
#include "platform/window.h"

namespace platform {
namespace {

using headless::ScriptCommand;
using Kind = ScriptCommand::Kind;

// Wait steps stay well below one audio buffer, so sound and timers interleave as in real time.
constexpr uint64_t kMaxStepMs = 10;

class HeadlessBackend : public Backend {
public:
    HeadlessBackend() {
        const char* path = std::getenv("METRONOME_SCRIPT");
        if (!path || !*path)
            return;
        std::string text;
        if (!read_script(path, text)) {
            const int error = errno;
            std::fprintf(stderr, "metronome: cannot read METRONOME_SCRIPT \"%s\": %s\n", path,
                         error == EFBIG ? "longer than 16 MiB" : std::strerror(error));
            std::exit(2);
        }
        auto parsed = headless::parse_script(text, device_profile().kind);
        if (auto* error = std::get_if<headless::ScriptError>(&parsed)) {
            std::fprintf(stderr, "metronome: %s:%d: %s\n", path, error->line,
                         error->message.c_str());
            std::exit(2);
        }
        commands_ = std::move(std::get<std::vector<ScriptCommand>>(parsed));
        script_path_ = path;
    }

    std::string name() const override { return "headless"; }
    // The whole run is on virtual time from 0, moved only by the script's waits.
    Clock& clock() override { return clock_; }

    std::string default_sound_output() const override { return "null"; }

    void start() override {
        // Virtual time gains nothing from a second core: every clock step hands over between
        // the script, the main and the player thread, and across cores each hand-off is a real
        // wake-up (a long run took several times as long unpinned as on one core).
        keep_to_one_core();
        main_ = current_thread_id();
        hold_other_threads_until_loop(main_);
        runner_ = std::thread([this] { run(); });
    }

    void stop() override {
        stopping_ = true;
        settle_abandon();
        if (runner_.get_id() == std::this_thread::get_id()) {
            runner_.detach();
            return;
        }
        if (runner_.joinable())
            runner_.join();
    }

private:
    void run() {
        settle(main_);
        for (const ScriptCommand& cmd : commands_) {
            if (stopping_)
                return;
            if (!execute(cmd))
                return;
            settle(main_);
        }
        if (!stopping_)
            post_thread_message(main_, WM_QUIT, 0, 0);
    }

    // False after quit: the program is ending and the rest of the script is not run.
    bool execute(const ScriptCommand& cmd) {
        switch (cmd.kind) {
            case Kind::Wait:
                advance_and_settle(cmd.ms, kMaxStepMs);
                break;
            case Kind::Key:
                inject_key(cmd.key, true);
                inject_key(cmd.key, false);
                break;
            case Kind::KeyDown:
                inject_key(cmd.key, true);
                break;
            case Kind::KeyUp:
                inject_key(cmd.key, false);
                break;
            case Kind::Tap:
                inject_stylus(StylusAction::Down, cmd.point);
                inject_stylus(StylusAction::Up, cmd.point);
                break;
            case Kind::DoubleTap:
                inject_stylus(StylusAction::Down, cmd.point);
                inject_stylus(StylusAction::Up, cmd.point);
                inject_stylus(StylusAction::DoubleDown, cmd.point);
                inject_stylus(StylusAction::Up, cmd.point);
                break;
            case Kind::Down:
                inject_stylus(StylusAction::Down, cmd.point);
                break;
            case Kind::Move:
                inject_stylus(StylusAction::Move, cmd.point);
                break;
            case Kind::Up:
                inject_stylus(StylusAction::Up, cmd.point);
                break;
            case Kind::Text:
                inject_text(cmd.text);
                break;
            case Kind::Screenshot:
                if (!save_bmp24(cmd.path, screen_snapshot())) {
                    // The rest of the script still runs; the run ends with an error.
                    std::fprintf(stderr, "metronome: %s:%d: cannot write screenshot \"%s\"\n",
                                 script_path_.c_str(), cmd.line, cmd.path.c_str());
                    report_run_failure();
                }
                break;
            case Kind::Close:
                if (WindowId w = get_foreground_window())
                    post_message(w, WM_CLOSE);
                break;
            case Kind::Rotate:
                turn_device();
                break;
            case Kind::InputPanel:
                set_input_panel(cmd.up);
                break;
            case Kind::Quit:
                post_thread_message(main_, WM_QUIT, 0, 0);
                return false;
        }
        return true;
    }

    // No script is this long; a device that never ends (/dev/zero) would be read until memory
    // runs out.
    static constexpr size_t kMaxScriptBytes = size_t{16} << 20;

    // The whole file; false (errno set) when it cannot be opened or read, a folder included,
    // which opens but does not read, or holds more than kMaxScriptBytes (EFBIG). A pipe is
    // fine.
    static bool read_script(const char* path, std::string& out) {
        std::FILE* file = std::fopen(path, "rb");
        if (!file)
            return false;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            if (out.size() + n > kMaxScriptBytes) {
                std::fclose(file);
                errno = EFBIG;
                return false;
            }
            out.append(buffer, n);
        }
        const int error = errno;
        const bool ok = !std::ferror(file);
        std::fclose(file);
        errno = error;
        return ok;
    }

    VirtualClock clock_{0};
    std::vector<ScriptCommand> commands_;
    std::string script_path_;
    ThreadId main_ = 0;
    std::thread runner_;
    std::atomic<bool> stopping_{false};
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() {
    return std::make_unique<HeadlessBackend>();
}

// What a program's table names to link this backend.
extern const BackendEntry headless_backend;
const BackendEntry headless_backend{"headless", &make_headless_backend};

}  // namespace platform
