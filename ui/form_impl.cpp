/*
 * Connects one native window to its form: it creates the window, translates its messages into form
 * calls, paints through a back buffer and runs the modal loop. Messages enter at handle, which
 * passes each group to a handler and then updates the main menu. Invalidated areas gather in one
 * dirty rectangle that paint uses up. Pressed buttons and held keys are remembered so that losing
 * the capture or the keyboard can still release them. DeviceChangeHold counts the periods in which
 * screen changes must wait, and the last hold to end posts the deferred change back to the window.
 */
#include "ui/form_impl.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/gesture.h"
#include "platform/message_box.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "runtime/application.h"
#include "runtime/device_queries.h"
#include "runtime/log.h"
#include "runtime/registry.h"
#include "skin/canvas.h"
#include "ui/form.h"
#include "ui/menu_layer.h"

namespace skinner {

namespace {

constexpr uintptr_t kScreenResolutionChange = 0x3002;
// What an unpainted back buffer shows: cyan, so that a gap in the painting is obvious.
constexpr platform::Pixel kBufferFill = platform::rgb(0, 255, 255);
// The underlay of direct painting.
constexpr Color kDirectFill{255, 0, 255, 0};

// Nested modal loops: a quit that ends an inner loop must end the outer ones too.
int& modal_depth() {
    static int depth = 0;
    return depth;
}

Point point_of(intptr_t lparam) {
    return Point{platform::lparam_low(lparam), platform::lparam_high(lparam)};
}

bool smartphone() {
    return os::static_capability_is_smartphone();
}

}  // namespace

KeyCode translate_key(uint32_t virtual_key) {
    return key_code_of_virtual_key(virtual_key);
}

// The counter is shared by all forms and its first id is 1, which leaves 0 free to mean no timer;
// kill_timer ignores 0.
uint32_t FormImpl::next_timer_id() {
    static uint32_t counter = 0;
    return ++counter;
}

std::unique_ptr<FormImpl> FormImpl::create(Form* owner, Form* form, MenuLayer* menus) {
    std::unique_ptr<FormImpl> impl(new FormImpl());
    // The form is still under construction here, so its pointer may be stored but not used.
    impl->form_ = form;
    uint32_t flicker = 0;
    // Read once per window: a changed Flicker value affects only forms created later. Any nonzero
    // value makes paint draw straight to the window instead of through the back buffer.
    os::reg_read_dword(os::vendor_key(L"HKEY_CURRENT_USER"), L"Flicker", flicker);
    impl->direct_painting_ = flicker != 0;
    if (menus != nullptr)
        impl->menu_manager_ = menus->make_menu_manager(*impl);
    if (!impl->menu_manager_)
        impl->menu_manager_ = std::make_unique<MenuManagerImpl>();
    platform::WindowDesc desc;
    os::Application* app = os::Application::get_instance();
    desc.class_name = app != nullptr ? app->get_class_name() : std::wstring(L"SkinnerClass_");
    desc.title = L"Loading...";
    desc.owner =
        owner != nullptr && owner->get_impl() != nullptr ? owner->get_impl()->get_window() : 0;
    desc.visible = true;
    desc.enabled = true;
    const platform::WindowId window = platform::create_window(desc, nullptr);
    platform::update_window(window);
    // Attached last, so messages sent during creation and the first update do not reach handle.
    impl->attach(window);
    return impl;
}

FormImpl::~FormImpl() {
    const platform::WindowId window = get_window();
    // The form's container part is already destroyed at this point, so the window must stop
    // reporting here before destroy_window sends its last messages. The id is copied first because
    // it is still needed after detaching.
    detach();
    platform::destroy_window(window);
    back_buffer_.reset();
    pending_texts_.clear();
    menu_manager_.reset();
}

void FormImpl::invalidate(Point position, Point size) {
    // A dirty size of 0 by 0 means nothing is waiting. Otherwise the new area is merged into one
    // bounding rectangle: (0,0) sized 10x10 joined with (20,5) sized 10x10 becomes (0,0) sized
    // 30x15, gap included.
    if (dirty_size_.x == 0 && dirty_size_.y == 0) {
        dirty_origin_ = position;
        dirty_size_ = size;
    } else {
        const int32_t left = std::min(dirty_origin_.x, position.x);
        const int32_t top = std::min(dirty_origin_.y, position.y);
        const int32_t right = std::max(dirty_origin_.x + dirty_size_.x, position.x + size.x);
        const int32_t bottom = std::max(dirty_origin_.y + dirty_size_.y, position.y + size.y);
        dirty_origin_ = Point{left, top};
        dirty_size_ = Point{right - left, bottom - top};
    }
    const platform::Rect r{dirty_origin_.x, dirty_origin_.y, dirty_origin_.x + dirty_size_.x,
                           dirty_origin_.y + dirty_size_.y};
    platform::invalidate_rect(get_window(), &r, false);
}

void FormImpl::reset_buffer() {
    // Without a buffer the next buffered paint builds a new one at the current client size and
    // repaints the whole form into it.
    dirty_origin_ = Point{0, 0};
    dirty_size_ = form_ != nullptr ? form_->get_size() : Point{0, 0};
    back_buffer_.reset();
    // The whole client area holds the dirty rectangle.
    platform::invalidate_rect(get_window(), nullptr, false);
}

uint32_t FormImpl::set_timer(double seconds) {
    const uint32_t id = next_timer_id();
    const double ms = seconds * 1000.0;
    // Clamped before the cast, since converting a double outside the uint32_t range is undefined.
    // 0.25 seconds gives 250, and a negative time gives 0.
    const uint32_t period = ms <= 0              ? 0
                            : ms >= 4294967295.0 ? 0xFFFFFFFFu
                                                 : static_cast<uint32_t>(ms);
    platform::set_timer(get_window(), id, period);
    return id;
}

void FormImpl::kill_timer(uint32_t id) {
    if (id != 0)
        platform::kill_timer(get_window(), id);
}

bool FormImpl::is_key_down(int key) {
    uint32_t vk = 0;
    switch (key) {
        case 1:
            vk = platform::VK_SHIFT;
            break;
        case 2:
            vk = platform::VK_CONTROL;
            break;
        case 3:
            vk = platform::VK_MENU;
            break;
        default:
            return false;
    }
    // The key state has its top bit set while the key is down, which makes the value negative.
    return platform::get_key_state(vk) < 0;
}

void FormImpl::show_message(Form* form, const std::wstring& caption, const std::wstring& text) {
    // The box takes the keyboard, so the key-up of a key held now would not reach this window;
    // held keys are released first.
    if (form != nullptr && form->get_impl() != nullptr)
        form->get_impl()->keys_lost();
    // The box runs its own message loop, in which a screen change could otherwise lay out the form
    // in the middle of the caller's work.
    const DeviceChangeHold hold(form);
    platform::show_message_box(caption, text);
}

// The emulated device has no input panel.
void FormImpl::show_input_panel(bool) {}

void FormImpl::set_focus_if_activated() {
    os::get_log() << L"FormImpl::set_focus_if_activated\n";
    platform::set_focus(get_window());
}

void FormImpl::bring_to_front() {
    platform::WindowId current = get_window();
    if (platform::is_window_enabled(current)) {
        platform::set_foreground_window(current);
        return;
    }
    // Look for the enabled window this one owns (a dialog over it), down the chain.
    const auto windows = platform::enumerate_windows();
    // The step count bounds the walk, so it ends even if the owner links form a ring. If A is
    // disabled and owns B, also disabled, which owns enabled C, then C comes to the front.
    for (size_t step = 0; step < windows.size(); ++step) {
        auto child =
            std::find_if(windows.begin(), windows.end(),
                         [&](const platform::TopLevelWindow& w) { return w.owner == current; });
        if (child == windows.end())
            return;
        if (platform::is_window_enabled(child->window)) {
            platform::set_foreground_window(child->window);
            return;
        }
        current = child->window;
    }
}

void FormImpl::move(Point position, Point size) {
    platform::set_window_rect(
        get_window(),
        platform::Rect{position.x, position.y, position.x + size.x, position.y + size.y});
}

Point FormImpl::get_screen_position() const {
    const platform::Rect r = platform::get_window_rect(get_window());
    return Point{r.left, r.top};
}

Point FormImpl::get_window_size() const {
    const platform::Rect r = platform::get_window_rect(get_window());
    return Point{r.width(), r.height()};
}

void FormImpl::show() {
    platform::show_window(get_window(), true);
}

void FormImpl::send_close() {
    platform::send_message(get_window(), platform::WM_CLOSE);
}

void FormImpl::set_title(const std::wstring& title) {
    platform::set_window_text(get_window(), title);
}
std::wstring FormImpl::get_title() const {
    return platform::get_window_text(get_window());
}
bool FormImpl::is_window_visible() const {
    return platform::is_window_visible(get_window());
}
bool FormImpl::is_window_enabled() const {
    return platform::is_window_enabled(get_window());
}

void FormImpl::paint() {
    platform::PaintScope scope(get_window());
    platform::Bitmap& surface = scope.surface();
    const platform::Rect client = scope.client();
    const Point form_size = form_->get_size();
    if (direct_painting_) {
        // Direct painting covers the whole client area each time, widened by the dirty rectangle,
        // because no buffer holds the parts that did not change.
        platform::Rect r{std::min(dirty_origin_.x, client.left),
                         std::min(dirty_origin_.y, client.top),
                         std::max(dirty_origin_.x + dirty_size_.x, client.right),
                         std::max(dirty_origin_.y + dirty_size_.y, client.bottom)};
        platform::DrawContext dc(&surface);
        CanvasImpl canvas(dc, Point{r.left, r.top}, Point{r.width(), r.height()});
        canvas.fill_rect(Point{r.left, r.top}, Point{r.width(), r.height()}, kDirectFill);
        draw_picture(form_->get_background(), canvas, Point{0, 0}, form_size);
        form_->paint_controls(canvas, Point{r.left, r.top}, Point{r.width(), r.height()});
        dirty_size_ = Point{0, 0};
        ++control_paints_;
        return;
    }
    // A new buffer holds only the fill colour, so the whole form is marked dirty and painted below
    // in this same pass.
    if (!back_buffer_) {
        back_buffer_ =
            std::make_unique<platform::Bitmap>(client.width(), client.height(), kBufferFill);
        dirty_origin_ = Point{0, 0};
        dirty_size_ = form_size;
        ++buffer_builds_;
    }
    // Starts from what the system wants redrawn. When nothing in the form is dirty, as after
    // another window uncovers this one, the controls are not painted and the buffer is just copied
    // again.
    platform::Rect copy = scope.dirty();
    if (dirty_size_.x != 0 || dirty_size_.y != 0) {
        platform::DrawContext dc(back_buffer_.get());
        CanvasImpl canvas(dc, dirty_origin_, dirty_size_);
        draw_picture(form_->get_background(), canvas, Point{0, 0}, form_size);
        form_->paint_controls(canvas, dirty_origin_, dirty_size_);
        copy = copy.united(platform::Rect{dirty_origin_.x, dirty_origin_.y,
                                          dirty_origin_.x + dirty_size_.x,
                                          dirty_origin_.y + dirty_size_.y});
        dirty_size_ = Point{0, 0};
        ++control_paints_;
    }
    // Only what may differ between the buffer and the window is copied.
    copy = copy.intersected(client);
    if (!copy.is_empty()) {
        platform::DrawContext window_dc(&surface);
        window_dc.blit(copy, *back_buffer_, Point{copy.left, copy.top});
    }
}

void FormImpl::press(StylusButton button, Point p, uint8_t flag) {
    // The capture is taken with the first button only and kept until the last one is released.
    if (!any_pressed(pressed_))
        platform::set_capture(get_window());
    // If the capture is lost without a release, capture_changed reports this point, which lies
    // outside the form, instead of an old release position.
    last_release_ = Point{-1, -1};
    pressed_[button] = true;
    double_click_[button] = flag;
    deliver_stylus(*form_, button, true, p, flag);
}

void FormImpl::release(StylusButton button, Point p) {
    // Stored before the capture goes, because capture_changed runs inside release_capture and
    // reads it.
    last_release_ = p;
    bool others = false;
    for (StylusButton other : kStylusButtons)
        others = others || (other != button && pressed_[other]);
    // Releasing the capture delivers this release through WM_CAPTURECHANGED.
    if (!others)
        platform::release_capture();
    // Still set only if capture_changed has not delivered this release already, for example while
    // another button stays down. The check keeps the form from getting the release twice.
    if (pressed_[button]) {
        pressed_[button] = false;
        deliver_stylus(*form_, button, false, p, double_click_[button]);
    }
}

void FormImpl::capture_changed() {
    os::get_log() << L"WM_CAPTURECHANGED\n";
    for (StylusButton b : kStylusButtons) {
        if (!pressed_[b])
            continue;
        // Cleared before delivery, so a further capture change caused by the form's reaction does
        // not release the same button again.
        pressed_[b] = false;
        deliver_stylus(*form_, b, false, last_release_, double_click_[b]);
    }
}

intptr_t FormImpl::handle(uint32_t message, uintptr_t wparam, intptr_t lparam, bool& call_default) {
    using namespace platform;
    // A box shown while the form reads its skin (a fatal report) runs a message loop; the form
    // is not yet an object that could paint, take keys or close.
    if (!form_built_) {
        // The default handling of WM_CLOSE destroys the window, which the form under construction
        // still needs.
        if (message == WM_CLOSE)
            call_default = false;
        return 0;
    }
    intptr_t result = 0;
    switch (message) {
        case WM_PAINT:
        case WM_ERASEBKGND:
        case WM_SIZE:
            result = handle_paint_message(message, wparam, lparam, call_default);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_CAPTURECHANGED:
        case WM_MOUSEWHEEL:
            handle_stylus_message(message, wparam, lparam);
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case kMessageKeyAndChar:
            handle_key_message(message, wparam, lparam);
            break;
        case WM_TIMER:
            form_->dispatch_timer(static_cast<uint32_t>(wparam));
            break;
        case WM_COMMAND:
        case WM_INITMENUPOPUP:
        case WM_HOTKEY:
            handle_menu_message(message, wparam, lparam);
            break;
        case WM_ACTIVATE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            handle_focus_message(message, wparam, call_default);
            break;
        case WM_CLOSE:
            handle_close();
            // Suppressed even when the form refuses to close, since the default would destroy the
            // window; a closed form is only hidden.
            call_default = false;
            break;
        case WM_COPYDATA:
        case kMessagePendingText:
            handle_instance_message(message, lparam);
            break;
        case WM_WININICHANGE:
        case kMessageSettingChange:
            handle_setting_change(wparam);
            break;
        default:
            break;
    }
    after_message(message);
    return result;
}

intptr_t FormImpl::handle_paint_message(uint32_t message, uintptr_t wparam, intptr_t lparam,
                                        bool& call_default) {
    using namespace platform;
    switch (message) {
        case WM_PAINT:
            paint();
            call_default = false;
            return 0;
        case WM_ERASEBKGND:
            call_default = false;
            // Nonzero tells the system that the background is done, so it is not filled before
            // paint covers it, which would flicker.
            return 1;
        default:  // WM_SIZE
            // A minimized window reports no useful size, so the form keeps its last layout. The
            // masks read each half of lparam as unsigned: 0x9000 is 36864, not a negative extent.
            if (wparam != SIZE_MINIMIZED) {
                form_->set_rect(Point{0, 0},
                                Point{lparam_low(lparam) & 0xFFFF, lparam_high(lparam) & 0xFFFF});
                reset_buffer();
            }
            return 0;
    }
}

void FormImpl::handle_stylus_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    using namespace platform;
    const Point p = point_of(lparam);
    switch (message) {
        case WM_LBUTTONDOWN: {
            // The gesture is tried only where the control under the point wants it. A recognized
            // hold is delivered complete, down and up, and skips press, so no button is marked
            // pressed and no capture is taken.
            Control* under = form_->control_at(p);
            if (under != nullptr && under->wants_hold_gesture(p) &&
                recognize_hold_gesture(get_window(), p)) {
                form_->on_hold_down(p, 0);
                form_->on_hold_up(p, 0);
                return;
            }
            press(StylusButton::Tap, p, 0);
            return;
        }
        case WM_LBUTTONDBLCLK:
            // The system sends this message in place of the second button-down, so it has to count
            // as a press too; the flag of 1 is kept for the matching release.
            press(StylusButton::Tap, p, 1);
            return;
        case WM_LBUTTONUP:
            release(StylusButton::Tap, p);
            return;
        case WM_MOUSEMOVE:
            form_->on_stylus_move(p);
            return;
        case WM_CAPTURECHANGED:
            capture_changed();
            return;
        default:  // WM_MOUSEWHEEL
            form_->on_wheel(p, static_cast<int32_t>(wparam));
            return;
    }
}

void FormImpl::handle_key_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    using namespace platform;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // On other devices this message is left alone here: run_modal_loop follows it with
            // kMessageKeyAndChar, and handling both would report the key twice.
            if (smartphone())
                key_down(translate_key(static_cast<uint32_t>(wparam)));
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const KeyCode key = translate_key(static_cast<uint32_t>(wparam));
            held_keys_.reset(static_cast<size_t>(key));
            form_->on_key_up(key);
            return;
        }
        case WM_CHAR:
            if (smartphone() && wparam >= 32)
                form_->on_text(std::wstring(1, static_cast<wchar_t>(wparam)));
            return;
        default:  // kMessageKeyAndChar: a Pocket PC key with the character it typed
            // Text gets the first chance. For the A key with the character a, on_text receives
            // "a", and key_down follows only if the text was not handled. A key without a
            // character goes straight to key_down.
            if (!smartphone()) {
                bool handled = false;
                if (lparam != 0)
                    handled = form_->on_text(std::wstring(1, static_cast<wchar_t>(lparam)));
                // A typed character without a key (wparam 0) is never a key press.
                if ((lparam == 0 || !handled) && wparam != 0)
                    key_down(translate_key(static_cast<uint32_t>(wparam)));
            }
            return;
    }
}

void FormImpl::handle_menu_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    using namespace platform;
    switch (message) {
        case WM_COMMAND:
            menu_manager_->handle_command(*form_, wparam, lparam);
            return;
        case WM_INITMENUPOPUP:
            keys_lost();  // the popup opening takes the keys
            menu_manager_->handle_popup(*form_, wparam, lparam);
            return;
        default:  // WM_HOTKEY
            menu_manager_->handle_hotkey(*form_, wparam, lparam);
            return;
    }
}

void FormImpl::handle_focus_message(uint32_t message, uintptr_t wparam, bool& call_default) {
    using namespace platform;
    if (message == WM_ACTIVATE) {
        if (!smartphone()) {
            if (wparam != WA_INACTIVE) {
                form_->set_activated(true);
                form_->update_layout();
                menu_manager_->handle_activation(*form_, is_window_visible());
            } else {
                form_->set_activated(false);
            }
        } else if (wparam != WA_INACTIVE && form_->get_focused() != nullptr &&
                   form_->get_focused()->keeps_native_focus()) {
            // The default handling of WM_ACTIVATE gives the focus to the form window, which would
            // take it from a control that keeps the native focus.
            call_default = false;
        }
        if (wparam == WA_INACTIVE)
            keys_lost();
        return;
    }
    // WM_SETFOCUS, WM_KILLFOCUS
    if (smartphone())
        log_focus(message, static_cast<WindowId>(wparam));
    if (message == WM_SETFOCUS)
        call_default = false;
    else
        keys_lost();
}

void FormImpl::handle_close() {
    using namespace platform;
    os::get_log() << platform::tick_count() << L" WM_CLOSE received\n";
    if (!form_->can_close())
        return;
    // Posted, not sent, so the loop meets it only after this handler has returned and the window
    // is hidden.
    post_message(get_window(), kMessageEndModal);
    const WindowId parent = get_parent(get_window());
    if (parent != 0)
        set_foreground_window(parent);
    show_window(get_window(), false);
}

void FormImpl::handle_instance_message(uint32_t message, intptr_t lparam) {
    using namespace platform;
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const CopyData*>(lparam);
        if (data != nullptr && data->data == 0) {
            // The sender's data is valid only while WM_COPYDATA is being handled, so the text is
            // copied and the form reacts later, through the posted message. Each stored text has
            // one such message.
            pending_texts_.push_back(copy_data_text(*data));
            post_message(get_window(), kMessagePendingText);
        }
        return;
    }
    // kMessagePendingText
    if (!pending_texts_.empty()) {
        // Taken off the list before the form is called, so a text that arrives during the call is
        // not mixed up with this one. The text stored last is taken first.
        const std::wstring text = pending_texts_.back();
        pending_texts_.pop_back();
        form_->bring_to_front(text);
    }
}

void FormImpl::handle_setting_change(uintptr_t wparam) {
    using namespace platform;
    if (wparam == kScreenResolutionChange || wparam == SPI_SETWORKAREA ||
        wparam == SPI_SETSIPINFO) {
        follow_device_change(wparam);
    }
}

void FormImpl::follow_device_change(uintptr_t what) {
    // Every accepted change except the input panel's counts as a turn, which also sends the
    // screen-resolution command to the form.
    const bool turned = what != platform::SPI_SETSIPINFO;
    if (device_change_holds_ > 0) {
        // One slot is enough because a turn includes the layout that a panel change asks for. A
        // turn replaces a waiting panel change, but not the reverse: panel, turn, panel leaves
        // SPI_SETWORKAREA.
        if (turned || deferred_change_ == 0)
            deferred_change_ = turned ? platform::SPI_SETWORKAREA : platform::SPI_SETSIPINFO;
        return;
    }
    // Changes that arrive while the form reacts are deferred and posted afterwards, so this method
    // does not run inside itself for the same form.
    DeviceChangeHold hold(form_);
    if (turned)
        form_->on_command(L"#ScreenResolution#");
    form_->update_layout();
}

FormImpl::DeviceChangeHold::DeviceChangeHold(Form* form) : form_(form) {
    if (form_ != nullptr && form_->get_impl() != nullptr)
        ++form_->get_impl()->device_change_holds_;
    else
        form_ = nullptr;
}

FormImpl::DeviceChangeHold::~DeviceChangeHold() {
    // A box's loop may have seen the form go.
    if (form_ == nullptr || !Form::form_exists(form_) || form_->get_impl() == nullptr)
        return;
    FormImpl& impl = *form_->get_impl();
    // Only the outermost hold posts. With two holds open, the inner one lowers the count from 2 to
    // 1 and leaves the change waiting.
    if (--impl.device_change_holds_ > 0 || impl.deferred_change_ == 0)
        return;
    // Through the queue: the hold may end deep inside a reload that is still unwinding.
    platform::post_message(impl.get_window(), platform::WM_SETTINGCHANGE, impl.deferred_change_, 0);
    impl.deferred_change_ = 0;
}

void FormImpl::key_down(KeyCode key) {
    // Recorded before the form reacts: if the reaction opens a message box, keys_lost must find
    // this key held in order to release it.
    held_keys_.set(static_cast<size_t>(key));
    form_->on_key_down(key);
}

void FormImpl::keys_lost() {
    if (held_keys_.none())
        return;
    // Cleared before the form is called, so a nested keys_lost finds nothing to do.
    held_keys_.reset();
    // Released as a focus change releases them: nothing is clicked, and the focus stays.
    if (form_ != nullptr && form_->is_active()) {
        form_->set_activated(false);
        form_->set_activated(true);
    }
}

void FormImpl::log_focus(uint32_t message, platform::WindowId other) {
    const bool set = message == platform::WM_SETFOCUS;
    const platform::WindowId parent = platform::get_parent(other);
    auto& log = os::get_log();
    log << (set ? L"WM_SETFOCUS hwnd=" : L"WM_KILLFOCUS hwnd=")
        << static_cast<unsigned>(get_window()) << (set ? L" old_hwnd=" : L" new_hwnd=")
        << static_cast<unsigned>(other) << L" par=" << static_cast<unsigned>(parent) << L"\n";
    // Ours means that the other window is a direct child of this one.
    const bool ours = parent == get_window();
    if (set) {
        log << (ours ? L"WM_SETFOCUS from us\n" : L"WM_SETFOCUS from another app\n");
    } else {
        log << (ours ? L"WM_KILLFOCUS to us\n" : L"WM_KILLFOCUS to another app\n");
    }
}

void FormImpl::after_message(uint32_t message) {
    using namespace platform;
    if (message == WM_IME_COMPOSITION || message == WM_SETFOCUS || message == WM_CLOSE ||
        message == WM_ERASEBKGND) {
        return;
    }
    // Without a main menu there is nothing to update, and the four messages above do not trigger
    // an update either.
    if (Form::form_exists(form_) && form_->get_main_menu() != nullptr) {
        menu_manager_->update_menu(*form_);
    }
}

void FormImpl::run_modal_loop(Form* form) {
    using namespace platform;
    std::vector<Form*> disabled;
    // Only a form with an owner blocks the others. Windows already disabled are not recorded, so
    // each loop enables again just what it disabled: if B disabled A and then opens C, C's end
    // enables B and leaves A disabled.
    if (form->get_owner() != nullptr) {
        for (Form* other : Form::get_forms()) {
            if (other == form || other->get_impl() == nullptr)
                continue;
            if (other->get_impl()->is_window_enabled()) {
                disabled.push_back(other);
                enable_window(other->get_impl()->get_window(), false);
            }
        }
    }
    // after_message updates the menu only after a message, so the first state is set before the
    // loop starts.
    if (form->get_main_menu() != nullptr)
        menu_manager_->update_menu(*form);
    const bool pocket = !smartphone();
    ++modal_depth();
    Message m;
    bool quit = false;
    while (true) {
        if (!get_message(m)) {
            quit = true;
            break;
        }
        translate_message(m);
        dispatch_message(m);
        // Only this window's end message ends this loop; one for a form that runs no loop
        // must not end an outer one.
        if (m.message == kMessageEndModal && m.window == get_window())
            break;
        if (pocket && (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)) {
            Message ch;
            uintptr_t c = 0;
            // translate_message has queued the character for this key, if it has one. Taking it
            // out here joins key and character in one message and keeps it from arriving again as
            // a lone WM_CHAR.
            if (peek_message(ch, m.window, WM_CHAR, WM_CHAR, PeekMode::Remove))
                c = ch.wparam;
            // Control characters are passed as 0, so Enter, whose character is 13, arrives as a
            // key press and not as text.
            send_message(m.window, kMessageKeyAndChar, m.wparam,
                         static_cast<intptr_t>(c >= 32 ? c : 0));
        } else if (pocket && m.message == WM_CHAR) {
            // A character typed without a key is no virtual key, whatever its code; only the
            // control characters keep their keys (Backspace, Tab, Enter, Escape).
            const bool typed = m.wparam >= 32;
            // The character p has code 0x70, which is also the virtual key F1, so it is sent with
            // key 0. Enter, code 13, is sent as key 13 with no character.
            send_message(m.window, kMessageKeyAndChar, typed ? 0 : m.wparam,
                         static_cast<intptr_t>(typed ? m.wparam : 0));
        }
    }
    --modal_depth();
    // Outer loops must see the quit as well.
    if (quit && modal_depth() > 0)
        post_quit_message(static_cast<int>(m.wparam));
    for (Form* other : disabled) {
        // Forms may have been destroyed during the loop, so each pointer is looked up before use.
        if (Form::form_exists(other) && other->get_impl() != nullptr) {
            enable_window(other->get_impl()->get_window(), true);
        }
    }
    Form* owner = form->get_owner();
    if (owner != nullptr && Form::form_exists(owner) && owner->get_impl() != nullptr &&
        owner->get_impl()->is_window_visible()) {
        // Comes after the windows are enabled again: bring_to_front on a disabled owner would look
        // for a window it owns instead of raising the owner itself.
        owner->get_impl()->bring_to_front();
    }
}

}  // namespace skinner
