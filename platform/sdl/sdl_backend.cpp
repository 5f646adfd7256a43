// The sdl backend: the device screen in one desktop window, zoomed by a whole factor. SDL's
// video runs on a thread of its own; the device's threads only queue input and mark the screen
// dirty, and this thread composes and presents. Only the dirty part is zoomed into the window's
// own surface (on X, the shared-memory image the server reads) and only that part is sent.
#include <SDL.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/bitmap.h"
#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/device.h"
#include "platform/device_changes.h"
#include "platform/idle_timer.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/registry_store.h"
#include "platform/screen.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/x11_connection.h"
#include "platform/sdl/x11_screensaver.h"
#include "platform/settle.h"
#include "platform/text_encoding.h"
#include "platform/trace.h"
#include "platform/vendor.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace platform {
namespace {

constexpr int kMaxZoom = 8;
// Under HKEY_CURRENT_USER: the desktop window's own settings, beside the metronome's.
std::wstring desktop_key() {
    return std::wstring(kVendorKey) + L"\\Metronome\\Desktop";
}

std::mutex& icon_mutex() {
    static std::mutex m;
    return m;
}
Bitmap& pending_icon() {
    static auto* b = new Bitmap;
    return *b;
}
std::atomic<bool> g_icon_changed{false};
std::atomic<uint32_t> g_wake_event{0};
// Set while the SDL thread waits on the X connection itself: it is woken through this.
std::atomic<bool> g_wake_by_fd{false};

// One for the process and never closed: a thread that read the flag just before a backend
// stopped may still write to it.
int wake_fd() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

void wake_sdl() {
    if (g_wake_by_fd.load()) {
        const uint64_t one = 1;
        (void)!write(wake_fd(), &one, sizeof one);
        return;
    }
    uint32_t type = g_wake_event.load();
    if (type == 0 || sdl::x11_display_lost())
        return;
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

uint32_t virtual_key(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<uint32_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<uint32_t>('0' + (k - SDLK_0));
    switch (k) {
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_F1:
            return VK_TSOFT1;
        case SDLK_F2:
            return VK_TSOFT2;
        case SDLK_F3:
            return VK_TTALK;
        case SDLK_F4:
            return VK_TEND;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        default:
            return 0;
    }
}

SDL_SystemCursor system_cursor(CursorShape shape) {
    switch (shape) {
        case CursorShape::IBeam:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case CursorShape::Wait:
            return SDL_SYSTEM_CURSOR_WAIT;
        case CursorShape::SizeNWSE:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        case CursorShape::SizeNESW:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case CursorShape::SizeWE:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case CursorShape::SizeNS:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case CursorShape::SizeAll:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case CursorShape::No:
            return SDL_SYSTEM_CURSOR_NO;
        case CursorShape::Hand:
            return SDL_SYSTEM_CURSOR_HAND;
        case CursorShape::AppStarting:
            return SDL_SYSTEM_CURSOR_WAITARROW;
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// Cursors are set by the device's threads and shown by the SDL thread.
class SdlCursorHook : public CursorHook {
public:
    void show_cursor(CursorShape shape) override {
        shape_.store(static_cast<int32_t>(shape));
        changed_.store(true);
        wake_sdl();
    }
    bool take(CursorShape& shape) {
        if (!changed_.exchange(false))
            return false;
        shape = static_cast<CursorShape>(shape_.load());
        return true;
    }

private:
    std::atomic<int32_t> shape_{static_cast<int32_t>(CursorShape::Arrow)};
    std::atomic<bool> changed_{false};
};

class SdlBackend : public Backend {
public:
    std::string name() const override { return "sdl"; }
    Clock& clock() override { return real_clock(); }

    std::string default_sound_output() const override { return "sdl"; }

    void set_desktop_icon(const Bitmap& icon) override {
        {
            std::lock_guard lock(icon_mutex());
            pending_icon() = icon;
        }
        g_icon_changed.store(true);
        wake_sdl();
    }

    void start() override {
        zoom_asked_ = zoom_from_environment();
        require_a_display();
        main_ = current_thread_id();
        // As headless: the program sets itself up before its loop, and sound made before that
        // (the player pulls as soon as it is asked to play) would be made with the defaults.
        hold_other_threads_until_loop(main_);
        ThreadId main_thread = main_;
        quit_signals_ = std::make_unique<sdl::QuitSignals>(
            [main_thread] { post_thread_message(main_thread, WM_QUIT, 0, 0); });
        // The program takes no typed text (text input is stopped once the window is open), so
        // Xlib's input method need not read the locale's compose table: thousands of lines,
        // about 15 ms of every start. Only while the window opens (children such as the browser
        // keep the user's setting), and never over a file the user chose.
        const bool no_compose =
            std::getenv("XCOMPOSEFILE") == nullptr && setenv("XCOMPOSEFILE", "/dev/null", 0) == 0;
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        state_changed_.wait(lock, [&] { return state_ != State::Starting; });
        if (no_compose)
            unsetenv("XCOMPOSEFILE");
        if (state_ == State::Failed) {
            thread_.join();
            const char* x = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            std::fprintf(stderr,
                         "metronome: cannot open the display (DISPLAY=%s WAYLAND_DISPLAY=%s: %s); "
                         "METRONOME_BACKEND=headless runs it without one\n",
                         x ? x : "", wayland ? wayland : "", error_.c_str());
            std::exit(2);
        }
    }

    void stop() override {
        stopping_ = true;
        wake_sdl();
        // An Xlib too old to hand a lost display back ends the process from this very thread.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
            return;
        }
        if (thread_.joinable()) {
            std::unique_lock lock(mutex_);
            // The display may go while the thread closes it: then it stays where the loss found it.
            state_changed_.wait(lock,
                                [&] { return state_ == State::Ended || sdl::x11_display_lost(); });
            const bool ended = state_ == State::Ended;
            lock.unlock();
            if (ended)
                thread_.join();
            else
                thread_.detach();
        }
        quit_signals_.reset();
    }

private:
    enum class State { Starting, Running, Failed, Ended };

    // 0 when METRONOME_ZOOM is unset or empty: the window's size decides.
    static int zoom_from_environment() {
        const char* z = std::getenv("METRONOME_ZOOM");
        if (z == nullptr || *z == '\0')
            return 0;
        int zoom = 0;
        const char* end = z + std::strlen(z);
        auto [ptr, ec] = std::from_chars(z, end, zoom);
        if (ec != std::errc() || ptr != end || zoom < 1 || zoom > kMaxZoom) {
            std::fprintf(stderr,
                         "metronome: bad zoom \"%s\" (METRONOME_ZOOM): use a whole number from 1 "
                         "to %d\n",
                         z, kMaxZoom);
            std::exit(2);
        }
        return zoom;
    }

    // Without a display SDL would fall back to its offscreen driver: a program that plays with
    // no window and holds the single-instance lock that every later start hands over to. The
    // stand-in drivers only when the user names them.
    static void require_a_display() {
        if (const char* named = std::getenv("SDL_VIDEODRIVER"); named && *named)
            return;
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((x == nullptr || *x == '\0') && (wayland == nullptr || *wayland == '\0')) {
            std::fputs(
                "metronome: no display (DISPLAY/WAYLAND_DISPLAY unset); METRONOME_BACKEND=headless "
                "runs it without one\n",
                stderr);
            std::exit(2);
        }
    }

    // SDL's own choice, without the drivers that show nothing.
    static bool init_real_video() {
        if (const char* named = std::getenv("SDL_VIDEODRIVER"); named && *named)
            return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        std::string errors;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const std::string driver = SDL_GetVideoDriver(i);
            if (driver == "offscreen" || driver == "dummy" || driver == "evdev")
                continue;
            // Over an empty SDL_VIDEODRIVER too, which SDL would read as "any driver".
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
                return true;
            errors += (errors.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
        }
        SDL_SetError("%s", errors.c_str());
        return false;
    }

    // The zoom the user last stepped to, kept in the settings; 0 when none is stored.
    static int stored_zoom() {
        std::optional<RegistryValue> value;
        if (!registry_read(RegistryRoot::kCurrentUser, desktop_key(), L"Zoom", false, value) ||
            !value || value->type != RegistryValue::Type::kDword || value->dword < 1 ||
            value->dword > kMaxZoom) {
            return 0;
        }
        return static_cast<int>(value->dword);
    }

    static void store_zoom(int zoom) {
        RegistryValue value;
        value.type = RegistryValue::Type::kDword;
        value.dword = static_cast<uint32_t>(zoom);
        registry_write(RegistryRoot::kCurrentUser, desktop_key(), L"Zoom", value);
    }

    int choose_zoom(Size screen) {
        if (zoom_asked_ != 0)
            return zoom_asked_;
        // One zoom is kept for every phone: a larger phone, or a smaller desktop, than the one
        // it was chosen on gets no window beyond the desktop.
        if (int stored = stored_zoom())
            return std::min(stored, largest_fitting_zoom(screen, 0));
        return default_zoom(screen);
    }

    // The largest zoom whose window fits the usable part of the display (at least 1).
    static int largest_fitting_zoom(Size screen, int display) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
            return kMaxZoom;
        int zoom = kMaxZoom;
        while (zoom > 1 && (screen.cx * zoom > usable.w || screen.cy * zoom > usable.h))
            --zoom;
        return zoom;
    }

    static int default_zoom(Size screen) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            return 1;
        for (int zoom = 3; zoom > 1; --zoom) {
            if (screen.cx * zoom <= usable.w && screen.cy * zoom <= usable.h)
                return zoom;
        }
        return 1;
    }

    bool open() {
        // Only dirty parts of a small screen change: a GPU-backed window surface (on most
        // desktops without a driver, Mesa's many threads) buys nothing, and a renderer's texture
        // would be one more copy of the screen. A user's own SDL_FRAMEBUFFER_ACCELERATION wins.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // SDL keeps the screensaver off for as long as a window is open; here only the phone's
        // idle timer does that (hold_screen_awake).
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_DEFAULT);
        if (!init_real_video())
            return false;
        Size screen = screen_size();
        zoom_ = choose_zoom(screen);
        window_ = SDL_CreateWindow("Metronome", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   screen.cx * zoom_, screen.cy * zoom_, SDL_WINDOW_RESIZABLE);
        if (!window_ || !SDL_GetWindowSurface(window_))
            return false;
        shown_size_ = screen;
        fit_to_window();
        g_wake_event.store(SDL_RegisterEvents(1));
        SDL_StopTextInput();
        x11_.emplace(window_, [this] {
            post_thread_message(main_, WM_QUIT, 0, 0);
            std::lock_guard lock(mutex_);
            state_changed_.notify_all();
        });
        g_wake_by_fd.store(x11_->fd() >= 0 && wake_fd() >= 0);
        return true;
    }

    void close() {
        set_cursor_hook(nullptr);
        set_screen_changed_listener(nullptr);
        set_idle_timer_listener(nullptr);
        g_wake_event.store(0);
        g_wake_by_fd.store(false);
        x11_.reset();
        for (SDL_Cursor*& c : cursors_) {
            if (c)
                SDL_FreeCursor(c);
            c = nullptr;
        }
        if (window_)
            SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void run() {
        // A write to a server that has gone would end the process by SIGPIPE before Xlib sees
        // the loss; blocked, the write fails and the loss is handled (x11_connection.h). Only
        // this thread and the ones SDL starts from it talk to the X server.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        bool ok = open();
        {
            std::lock_guard lock(mutex_);
            if (!ok)
                error_ = SDL_GetError();
            state_ = ok ? State::Running : State::Failed;
        }
        state_changed_.notify_all();
        if (!ok) {
            close();
            return;
        }
        set_screen_changed_listener(wake_sdl);
        set_cursor_hook(&cursor_hook_);
        set_idle_timer_listener(wake_sdl);
        invalidate_screen({0, 0, screen_size().cx, screen_size().cy});
        while (!stopping_) {
            SDL_Event e;
            // Every change wakes this thread (screen, cursor, icon, idle timer, stop): no
            // polling, except to let the screensaver work again when the idle time is over.
            const uint64_t awake_ms = hold_screen_awake();
            const int timeout_ms =
                awake_ms > 0 ? static_cast<int>(std::min(awake_ms, kIdleTimeMs)) : -1;
            if (wait_for_event(e, timeout_ms)) {
                handle(e);
                while (SDL_PollEvent(&e))
                    handle(e);
            }
            // Pixels first: a title that shows a new state never comes before its picture.
            present();
            update_extras();
        }
        close();
        {
            std::lock_guard lock(mutex_);
            state_ = State::Ended;
        }
        state_changed_.notify_all();
    }

    // True with the event that came; false when the time ran out or only a wake-up came.
    bool wait_for_event(SDL_Event& e, int timeout_ms) {
        if (!g_wake_by_fd.load()) {
            return timeout_ms >= 0 ? SDL_WaitEventTimeout(&e, timeout_ms) != 0
                                   : SDL_WaitEvent(&e) != 0;
        }
        // Reading the events empties Xlib's queue too, so what the last round read from the
        // socket with its replies cannot wait unseen behind the poll.
        if (SDL_PollEvent(&e))
            return true;
        pollfd fds[] = {{x11_->fd(), POLLIN, 0}, {wake_fd(), POLLIN, 0}};
        while (!x11_->holds_events() && poll(fds, 2, timeout_ms) < 0 && errno == EINTR) {
        }
        uint64_t wakes = 0;
        if ((fds[1].revents & POLLIN) != 0)
            (void)!read(wake_fd(), &wakes, sizeof wakes);
        return SDL_PollEvent(&e) != 0;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                // Closing the desktop window is the phone's power-off: the program quits.
                post_thread_message(main_, WM_QUIT, 0, 0);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (zoom_key(e.key))
                    break;
                if (e.key.repeat || device_change_key(e.key))
                    break;
                if (uint32_t vk = virtual_key(e.key.keysym.sym))
                    inject_key(vk, e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT)
                    break;
                stylus_down_ = true;
                inject_stylus(e.button.clicks >= 2 ? StylusAction::DoubleDown : StylusAction::Down,
                              device_point(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (stylus_down_) {
                    inject_stylus(StylusAction::Move, device_point(e.motion.x, e.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT || !stylus_down_)
                    break;
                stylus_down_ = false;
                inject_stylus(StylusAction::Up, device_point(e.button.x, e.button.y));
                break;
            case SDL_MOUSEWHEEL:
                wheel(e.wheel);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    redraw_all_ = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    fit_to_window();
                break;
            default:
                break;
        }
    }

    // Window pixels to device pixels; a point beside the drawn screen lies outside it.
    Point device_point(int x, int y) const {
        auto floor_div = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        return {floor_div(x - drawn_.x, zoom_), floor_div(y - drawn_.y, zoom_)};
    }

    void wheel(const SDL_MouseWheelEvent& w) {
        const int steps = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
        if (steps != 0)
            inject_wheel(device_point(w.mouseX, w.mouseY), steps);
    }

    // The screen at the largest whole zoom that fits the window, centred in it; the whole
    // window is drawn again. A resize leaves SDL a window surface of the new size to make.
    void fit_to_window() {
        const Size screen = screen_size();
        const SDL_Surface* surface = SDL_GetWindowSurface(window_);
        const int w = surface ? surface->w : 0;
        const int h = surface ? surface->h : 0;
        window_size_ = {w, h};
        zoom_ = std::max(1, std::min(w / std::max(1, screen.cx), h / std::max(1, screen.cy)));
        drawn_ = {(w - screen.cx * zoom_) / 2, (h - screen.cy * zoom_) / 2, screen.cx * zoom_,
                  screen.cy * zoom_};
        redraw_all_ = true;
    }

    // Ctrl+plus, Ctrl+minus and Ctrl+0 step the window's zoom (and reach the device neither
    // pressed nor released; Ctrl itself does). True when the key was one of them.
    bool zoom_key(const SDL_KeyboardEvent& key) {
        const SDL_Keycode k = key.keysym.sym;
        const bool grow = k == SDLK_PLUS || k == SDLK_EQUALS || k == SDLK_KP_PLUS;
        const bool shrink = k == SDLK_MINUS || k == SDLK_KP_MINUS;
        const bool reset = k == SDLK_0 || k == SDLK_KP_0;
        if (!grow && !shrink && !reset)
            return false;
        const auto held = std::find(zoom_keys_held_.begin(), zoom_keys_held_.end(), k);
        if (key.type == SDL_KEYUP) {
            if (held == zoom_keys_held_.end())
                return false;
            zoom_keys_held_.erase(held);
            return true;
        }
        if ((key.keysym.mod & KMOD_CTRL) == 0)
            return false;
        if (held == zoom_keys_held_.end())
            zoom_keys_held_.push_back(k);
        const Size screen = screen_size();
        int zoom = reset ? default_zoom(screen) : zoom_ + (grow ? 1 : -1);
        SDL_Rect usable{};
        if (grow && SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) == 0 &&
            (screen.cx * zoom > usable.w || screen.cy * zoom > usable.h)) {
            zoom = zoom_;  // no larger than the desktop
        }
        zoom = std::clamp(zoom, 1, kMaxZoom);
        SDL_SetWindowSize(window_, screen.cx * zoom, screen.cy * zoom);
        fit_to_window();
        store_zoom(zoom);
        return true;
    }

    // Ctrl+R turns the device, Ctrl+K raises or lowers a Pocket PC's input panel (a Smartphone
    // has none: nothing happens). Neither key reaches the device, its release neither.
    bool device_change_key(const SDL_KeyboardEvent& key) {
        const SDL_Keycode sym = key.keysym.sym;
        if (key.type == SDL_KEYUP) {
            if (sym != held_change_key_)
                return false;
            held_change_key_ = SDLK_UNKNOWN;
            return true;
        }
        if ((key.keysym.mod & KMOD_CTRL) == 0 || (sym != SDLK_r && sym != SDLK_k))
            return false;
        held_change_key_ = sym;
        if (sym == SDLK_r) {
            turn_device();
        } else {
            set_input_panel(!input_panel_up());
        }
        return true;
    }

    // The device screen turned: the window takes its new size at the same zoom.
    void fit_window_to_screen() {
        const Size screen = screen_size();
        if (screen == shown_size_)
            return;
        shown_size_ = screen;
        // A turned screen taller than the desktop takes the largest zoom that fits.
        if (zoom_asked_ == 0)
            zoom_ =
                std::min(zoom_, largest_fitting_zoom(screen, SDL_GetWindowDisplayIndex(window_)));
        SDL_SetWindowSize(window_, screen.cx * zoom_, screen.cy * zoom_);
        fit_to_window();
        invalidate_screen({0, 0, screen.cx, screen.cy});
    }

    // While the phone's idle timer was reset within its idle time the screensaver stays off;
    // returns how long that lasts from now (0: the screensaver works as usual).
    uint64_t hold_screen_awake() {
        const uint64_t left = idle_time_left_ms();
        if ((left > 0) != screensaver_held_) {
            screensaver_held_ = left > 0;
            if (screensaver_held_) {
                SDL_DisableScreenSaver();
            } else if (SDL_GetHintBoolean(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, SDL_FALSE)) {
                // A user who asked SDL to hold it off for the whole run keeps that.
                SDL_EnableScreenSaver();
                sdl::release_x11_screensaver(window_);
            }
        }
        return left;
    }

    void update_extras() {
        std::wstring title = get_window_text(get_foreground_window());
        if (title != title_ || !title_set_) {
            title_ = title;
            title_set_ = true;
            std::string utf8 = wide_to_utf8(title.empty() ? L"Metronome" : title);
            SDL_SetWindowTitle(window_, utf8.c_str());
        }
        CursorShape shape;
        if (cursor_hook_.take(shape)) {
            SDL_SystemCursor id = system_cursor(shape);
            if (!cursors_[id])
                cursors_[id] = SDL_CreateSystemCursor(id);
            if (cursors_[id])
                SDL_SetCursor(cursors_[id]);
        }
        if (g_icon_changed.exchange(false)) {
            // Out of the lock before SDL is called: a lost display holds this thread in there.
            Bitmap icon;
            {
                std::lock_guard lock(icon_mutex());
                icon = pending_icon();
            }
            if (!icon.is_empty()) {
                SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                    icon.pixels(), icon.width(), icon.height(), 32, icon.width() * 4,
                    SDL_PIXELFORMAT_RGB888);
                if (s) {
                    SDL_SetWindowIcon(window_, s);
                    SDL_FreeSurface(s);
                }
            }
        }
    }

    void present() {
        fit_window_to_screen();
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface)
            return;
        // A size SDL learnt of without telling us yet.
        if (Size{surface->w, surface->h} != window_size_) {
            fit_to_window();
            surface = SDL_GetWindowSurface(window_);
            if (!surface)
                return;
        }
        if (redraw_all_) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            invalidate_screen({0, 0, shown_size_.cx, shown_size_.cy});
        }
        bool turned = false;
        SDL_Rect zoomed{};
        const Rect changed = compose_screen([&](const Bitmap& screen, const Rect& r) {
            turned = Size{screen.width(), screen.height()} != shown_size_;
            if (!turned)
                zoomed = zoom_into(*surface, screen, r);
        });
        // Turned again since the fit: the next round fits first and shows all of it.
        if (turned) {
            invalidate_screen({0, 0, screen_size().cx, screen_size().cy});
            return;
        }
        if (redraw_all_) {
            redraw_all_ = false;
            SDL_UpdateWindowSurface(window_);
        } else if (changed.is_empty() || zoomed.w <= 0 || zoomed.h <= 0) {
            return;
        } else {
            SDL_UpdateWindowSurfaceRects(window_, &zoomed, 1);
        }
        trace_once(TracePoint::Frame);
    }

    // Copies the screen's part r into the window surface, each device pixel as a zoom x zoom
    // square at the drawn place, in the surface's own format; what falls outside the window is
    // left out. Returns the part of the window written.
    SDL_Rect zoom_into(SDL_Surface& surface, const Bitmap& screen, const Rect& r) {
        const Rect part = r.intersected({0, 0, screen.width(), screen.height()});
        SDL_Rect whole{drawn_.x + part.left * zoom_, drawn_.y + part.top * zoom_,
                       part.width() * zoom_, part.height() * zoom_};
        const SDL_Rect bounds{0, 0, surface.w, surface.h};
        SDL_Rect out{};
        if (part.is_empty() || !SDL_IntersectRect(&whole, &bounds, &out))
            return {};
        // The device columns the written window columns show, converted once per device row.
        const int first_column = (out.x - drawn_.x) / zoom_;
        const int columns = (out.x + out.w - 1 - drawn_.x) / zoom_ - first_column + 1;
        const int bytes = surface.format->BytesPerPixel;
        row_.resize(static_cast<size_t>(columns) * static_cast<size_t>(bytes));
        if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0)
            return {};
        auto* pixels = static_cast<uint8_t*>(surface.pixels);
        int converted = -1;
        const uint8_t* written = nullptr;
        for (int y = out.y; y < out.y + out.h; ++y) {
            uint8_t* line = pixels + static_cast<ptrdiff_t>(y) * surface.pitch +
                            static_cast<ptrdiff_t>(out.x) * bytes;
            const int device_row = (y - drawn_.y) / zoom_;
            if (device_row == converted) {
                std::memcpy(line, written, static_cast<size_t>(out.w) * static_cast<size_t>(bytes));
                continue;
            }
            SDL_ConvertPixels(columns, 1, SDL_PIXELFORMAT_RGB888,
                              screen.row(device_row) + first_column, columns * 4,
                              surface.format->format, row_.data(), columns * bytes);
            // A cut square only at zoom 1: a larger zoom is taken only where the screen fits.
            if (bytes == 4) {
                replicate<4>(row_.data(), line, out.w);
            } else {
                replicate<0>(row_.data(), line, out.w, bytes);
            }
            converted = device_row;
            written = line;
        }
        if (SDL_MUSTLOCK(&surface))
            SDL_UnlockSurface(&surface);
        return out;
    }

    // Writes count window pixels from the converted row, each device pixel zoom_ times. Bytes
    // is fixed for the common 32-bit surfaces.
    template <int kBytes>
    void replicate(const uint8_t* from, uint8_t* to, int count, int bytes = kBytes) const {
        const auto size = static_cast<size_t>(kBytes != 0 ? kBytes : bytes);
        int repeat = 0;
        for (int x = 0; x < count; ++x, to += size) {
            std::memcpy(to, from, size);
            if (++repeat == zoom_) {
                repeat = 0;
                from += size;
            }
        }
    }

    ThreadId main_ = 0;
    std::unique_ptr<sdl::QuitSignals> quit_signals_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable state_changed_;
    State state_ = State::Starting;
    std::string error_;
    std::atomic<bool> stopping_{false};
    SDL_Window* window_ = nullptr;
    SDL_Cursor* cursors_[SDL_NUM_SYSTEM_CURSORS] = {};
    SdlCursorHook cursor_hook_;
    Size shown_size_;   // the device screen the window is laid out for
    Size window_size_;  // the window surface's size it is laid out in
    int zoom_asked_ = 0;
    int zoom_ = 1;
    SDL_Rect drawn_{};          // where the screen is drawn in the window
    std::vector<uint8_t> row_;  // one device row in the window surface's format
    std::vector<SDL_Keycode> zoom_keys_held_;
    SDL_Keycode held_change_key_ = SDLK_UNKNOWN;
    bool screensaver_held_ = false;
    bool stylus_down_ = false;
    std::optional<sdl::X11Connection> x11_;  // while the window is open
    bool redraw_all_ = true;
    std::wstring title_;
    bool title_set_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend() {
    return std::make_unique<SdlBackend>();
}

// What a program's table names to link this backend.
extern const BackendEntry sdl_backend;
const BackendEntry sdl_backend{"sdl", &make_sdl_backend};

}  // namespace platform
