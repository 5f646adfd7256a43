/*
 * Gives skinned buttons their native roles and picks the role from the button's action and the
 * kind of device. The two choosing functions at the end are the entry points; each returns a new
 * object holding a pointer to its button. From then on the button's changes arrive through the
 * overridden methods, which pass them to the form window's title, the title bar's "ok" button or
 * the form's menu. The small helpers at the top hold the steps that several classes share, and
 * they find the window through the button's form.
 */
#include "menu/control_button_impls.h"

#include "platform/messages.h"
#include "platform/shell/shell.h"
#include "platform/window.h"
#include "runtime/log.h"
#include "ui/control_button_base.h"
#include "ui/control_check_box.h"
#include "ui/form.h"
#include "ui/form_impl.h"

namespace skinner {

namespace {

// Order keys of button items follow every main-menu item.
constexpr int32_t kButtonOrderOffset = 1000000;
constexpr uint32_t kTrayRefresh = 0x400;

// Null when the button has no form, so callers must check before using the result.
FormImpl* form_window(const ControlButtonBase* button) {
    Form* form = button->get_form();
    return form != nullptr ? form->get_impl() : nullptr;
}

// Returns 0 when there is no form window; attach_ok relies on that to do nothing.
platform::WindowId window_of(const ControlButtonBase* button) {
    FormImpl* impl = form_window(button);
    return impl != nullptr ? impl->get_window() : 0;
}

void set_title(const ControlButtonBase* button, const std::wstring& text) {
    if (FormImpl* impl = form_window(button))
        impl->set_title(text);
}

// The message is queued rather than handled here, so the click that asked for the close can return
// through the button before the form starts to close.
void post_close(const ControlButtonBase* button) {
    platform::post_message(window_of(button), platform::WM_CLOSE);
}

// The title bar's "ok" button: shown for the form window while the object lives.
void attach_ok(ControlSubclass& subclass, const ControlButtonBase* button) {
    // Without a window the subclass stays unattached, and detach_ok later sees this and leaves the
    // title bar alone.
    const platform::WindowId window = window_of(button);
    if (window == 0)
        return;
    platform::shell::set_done_button(window, true);
    subclass.attach(window);
}

void detach_ok(ControlSubclass& subclass) {
    // The window has to be read and its "ok" button hidden before detach, while the subclass still
    // knows which window it is attached to.
    if (subclass.is_attached())
        platform::shell::set_done_button(subclass.get_window(), false);
    subclass.detach();
}

// The "ok" button's command clicks the button; the window sees the message too.
void handle_ok(ControlButtonBase* button, uint32_t message, uintptr_t wparam) {
    // The command id is in the low 16 bits of wparam. The mask drops the high half, so 0x00010005
    // is compared as 5. A disabled button ignores the tap, although the "ok" button stays in the
    // title bar.
    if (message == platform::WM_COMMAND &&
        (wparam & 0xFFFF) == platform::shell::kDoneButtonCommand && button->is_enabled()) {
        button->click(button->programmatic_click_info());
    }
}

void caption_smartphone(const ControlButtonBase* button, const std::wstring& text) {
    const platform::WindowId window = window_of(button);
    os::get_log() << L"Setting gext of hwnd=" << static_cast<unsigned>(window) << L" to {" << text
                  << liba::endl;
    // The title is set before the refresh is posted, so the new text is already there when the
    // tray window handles the message.
    set_title(button, text);
    // Both the class name and the window text must be "tray". The first match gets the message and
    // ends the search; with no match nothing is posted.
    for (const auto& w : platform::enumerate_windows()) {
        if (w.class_name == L"tray" && platform::get_window_text(w.window) == L"tray") {
            platform::post_message(w.window, kTrayRefresh, 4, 0);
            break;
        }
    }
}

}  // namespace

ControlButtonImplCaptionPocket::ControlButtonImplCaptionPocket(ControlButtonBase* button)
    : ControlButtonImpl(button, false, false) {
    // text_changed reports only later changes, so the text the button already has is applied here.
    set_title(button, button->get_text());
}

void ControlButtonImplCaptionPocket::text_changed(const std::wstring& text) {
    set_title(get_button(), text);
}

ControlButtonImplCaptionSmartphone::ControlButtonImplCaptionSmartphone(ControlButtonBase* button)
    : ControlButtonImpl(button, false, false) {
    caption_smartphone(button, button->get_text());
}

void ControlButtonImplCaptionSmartphone::text_changed(const std::wstring& text) {
    caption_smartphone(get_button(), text);
}

ControlButtonImplClosePocket::ControlButtonImplClosePocket(ControlButtonBase* button)
    : ControlButtonImpl(button, true, true) {}

void ControlButtonImplClosePocket::clicked(const ClickInfo&) {
    os::get_log() << L"ControlButtonImplClosePocket WM_CLOSE sent" << liba::endl;
    post_close(get_button());
}

ControlButtonImplOKPocket::ControlButtonImplOKPocket(ControlButtonBase* button, bool on_screen,
                                                     bool focusable)
    : ControlButtonImpl(button, on_screen, focusable) {
    // Runs in the constructor body, when both base classes are ready for the window's messages to
    // reach handle.
    attach_ok(*this, button);
}

// Must happen in this destructor: the ControlSubclass part, which knows the window, is destroyed
// right after it.
ControlButtonImplOKPocket::~ControlButtonImplOKPocket() {
    detach_ok(*this);
}

// Only watches the message: call_default is left as the caller set it, so the tap does not change
// how the window goes on handling it.
intptr_t ControlButtonImplOKPocket::handle(uint32_t message, uintptr_t wparam, intptr_t, bool&) {
    handle_ok(get_button(), message, wparam);
    return 0;
}

ControlButtonImplMenuItem::ControlButtonImplMenuItem(ControlButtonBase* button,
                                                     std::wstring placement, bool on_screen,
                                                     bool focusable)
    : ControlButtonImpl(button, on_screen, focusable), placement_(std::move(placement)) {
    // A button that starts hidden is not listed here; visible_changed lists it once it is shown.
    // The placement is already stored at this point, but overrides in derived classes are not yet
    // in effect, so a call to describe from here would reach this class's version.
    if (button->is_visible()) {
        if (Form* form = button->get_form())
            MenuManager::add_item(*form, this);
    }
}

// The item leaves the form's list by itself, without reaching the form, which may be going.
ControlButtonImplMenuItem::~ControlButtonImplMenuItem() = default;

// Reads the button afresh on each call, so nothing has to be kept in step between calls. The
// checked flag is not touched; the check box version adds it.
void ControlButtonImplMenuItem::describe(MenuItemInfo& info) {
    ControlButtonBase* button = get_button();
    info.id = button->get_id();
    info.text = button->get_text();
    info.enabled = button->is_enabled();
    info.listener = button;
}

// A button with z-order 12 gets 1000012 and so sorts after a main-menu item with order 12. The
// separation holds as long as main-menu orders stay below the offset.
int32_t ControlButtonImplMenuItem::get_order() {
    return get_button()->get_zorder() + kButtonOrderOffset;
}

// The new text is not stored. Invalidating the menu is enough, because describe takes the current
// text from the button; the enabled and checked changes work the same way.
void ControlButtonImplMenuItem::text_changed(const std::wstring&) {
    menu_changed();
}
void ControlButtonImplMenuItem::enabled_changed(bool) {
    menu_changed();
}
void ControlButtonImplMenuItem::checked_changed(bool) {
    menu_changed();
}

// Changes whether the item is listed at all, so it goes through show_item and not through
// menu_changed, which only refreshes items already listed.
void ControlButtonImplMenuItem::visible_changed(bool visible) {
    MenuManager::show_item(get_button()->get_form(), this, visible);
}

// A button without a form has no menu to refresh, so this does nothing then.
void ControlButtonImplMenuItem::menu_changed() {
    if (Form* form = get_button()->get_form())
        MenuManager::invalidate_menu(*form);
}

ControlButtonImplMenu5Pocket::ControlButtonImplMenu5Pocket(ControlButtonBase* button,
                                                           bool on_screen, bool focusable)
    : ControlButtonImplMenuItem(button, kPlacementMenu, on_screen, focusable) {}

// Protected, so that only a derived class can choose another placement; the "ok" variant passes
// kPlacementOk.
ControlButtonImplMenu5Pocket::ControlButtonImplMenu5Pocket(ControlButtonBase* button,
                                                           std::wstring placement, bool on_screen,
                                                           bool focusable)
    : ControlButtonImplMenuItem(button, std::move(placement), on_screen, focusable) {}

ControlButtonImplMenu5PocketOK::ControlButtonImplMenu5PocketOK(ControlButtonBase* button,
                                                               bool on_screen, bool focusable)
    : ControlButtonImplMenu5Pocket(button, kPlacementOk, on_screen, focusable) {
    // By now the base class has listed the menu item, if the button is visible. The "ok" button is
    // attached either way, since attach_ok looks only for a window.
    attach_ok(*this, button);
}

ControlButtonImplMenu5PocketOK::~ControlButtonImplMenu5PocketOK() {
    detach_ok(*this);
}

intptr_t ControlButtonImplMenu5PocketOK::handle(uint32_t message, uintptr_t wparam, intptr_t,
                                                bool&) {
    handle_ok(get_button(), message, wparam);
    return 0;
}

// Passes false for both on_screen and focusable, so the button can be reached only through the
// menu.
ControlButtonImplMenuSmartphone::ControlButtonImplMenuSmartphone(ControlButtonBase* button,
                                                                 std::wstring placement)
    : ControlButtonImplMenuItem(button, std::move(placement), false, false) {}

ControlButtonCloseSmartphone::ControlButtonCloseSmartphone(ControlButtonBase* button)
    : ControlButtonImplMenuSmartphone(button, L"") {}

void ControlButtonCloseSmartphone::clicked(const ClickInfo&) {
    os::get_log() << L"ControlButtonCloseSmartphone WM_CLOSE sent" << liba::endl;
    post_close(get_button());
}

ControlCheckBoxImplMenuSmartphone::ControlCheckBoxImplMenuSmartphone(ControlButtonBase* button)
    : ControlButtonImplMenuSmartphone(button, L"") {}

void ControlCheckBoxImplMenuSmartphone::describe(MenuItemInfo& info) {
    // The base fills the common fields first. The constructor accepts any ControlButtonBase, hence
    // the cast; for another type the checked flag stays as the caller set it.
    ControlButtonImplMenuItem::describe(info);
    if (auto* box = dynamic_cast<ControlCheckBox*>(get_button()))
        info.checked = box->is_checked();
}

// Works as two separate tables, the Smartphone's first; new_platform matters only in the second.
// The caller must expect null, which ACTION_BUTTON_SYSMENU gives in both.
std::unique_ptr<ControlButtonImpl> choose_button_impl(ControlButtonBase& button, bool smartphone,
                                                      bool new_platform) {
    const int32_t action = button.get_action();
    ControlButtonBase* b = &button;
    const auto plain = [b](bool on_screen, bool focusable) {
        return std::make_unique<ControlButtonImpl>(b, on_screen, focusable);
    };
    if (smartphone) {
        // The test relies on ACTION_CAPTION and ACTION_BUTTON_NO_MENU being the lowest and highest
        // actions with a role. A new action outside them is treated as an ordinary button.
        if (action < ACTION_CAPTION || action > ACTION_BUTTON_NO_MENU) {
            // An ordinary button becomes a menu item only if it comes from the form and wants
            // focus. Any other is drawn in place and cannot take focus.
            if (button.get_source() != FromForm || !button.get_want_focus_flag()) {
                return plain(true, false);
            }
            return std::make_unique<ControlButtonImplMenuSmartphone>(b, L"");
        }
        switch (action) {
            case ACTION_CAPTION:
                return std::make_unique<ControlButtonImplCaptionSmartphone>(b);
            case ACTION_BUTTON_CLOSE:
                return std::make_unique<ControlButtonCloseSmartphone>(b);
            case ACTION_BUTTON_SYSMENU:
                return nullptr;
            case ACTION_BUTTON_OK:
            case ACTION_BUTTON_YES:
                return std::make_unique<ControlButtonImplMenuSmartphone>(b, kPlacementOk);
            case ACTION_BUTTON_CANCEL:
                return std::make_unique<ControlButtonImplMenuSmartphone>(b, kPlacementMenu);
            // The one action in this switch that keeps the button drawn and focusable on a
            // Smartphone, instead of moving it to the soft keys.
            case ACTION_BUTTON_NO_MENU:
                return plain(true, true);
            default:
                return plain(false, false);  // borders, corners, minimize, maximize
        }
    }
    switch (action) {
        case ACTION_CAPTION:
            return std::make_unique<ControlButtonImplCaptionPocket>(b);
        case ACTION_BUTTON_CLOSE:
            return std::make_unique<ControlButtonImplClosePocket>(b);
        case ACTION_BUTTON_SYSMENU:
            return nullptr;
        case ACTION_BUTTON_OK:
        case ACTION_BUTTON_YES: {
            // Yes is drawn in the form and takes focus, while OK gets false for both and is
            // offered only by the native controls. Both get the title bar's "ok" button; on the
            // newer platform they are menu items too.
            const bool shown = action == ACTION_BUTTON_YES;
            if (new_platform)
                return std::make_unique<ControlButtonImplMenu5PocketOK>(b, shown, shown);
            return std::make_unique<ControlButtonImplOKPocket>(b, shown, shown);
        }
        case ACTION_BUTTON_CANCEL:
            if (new_platform)
                return std::make_unique<ControlButtonImplMenu5Pocket>(b, true, true);
            return plain(true, true);
        default:
            // Depends on the border and corner actions having consecutive values between these
            // two. They are neither drawn by this object nor focusable; every action left over is
            // an ordinary button.
            if (action >= ACTION_BORDER_LEFT && action <= ACTION_CORNER_TOP_RIGHT) {
                return plain(false, false);
            }
            return plain(true, true);
    }
}

std::unique_ptr<ControlButtonImpl> choose_check_box_impl(ControlButtonBase& button,
                                                         bool smartphone) {
    // True for a Smartphone check box that has not opted out with ACTION_BUTTON_NO_MENU. It still
    // needs to come from the form and want focus to become a menu item.
    const bool menu_kind = smartphone && button.get_action() != ACTION_BUTTON_NO_MENU;
    if (menu_kind && button.get_source() == FromForm && button.get_want_focus_flag()) {
        return std::make_unique<ControlCheckBoxImplMenuSmartphone>(&button);
    }
    // Always drawn, but focusable only when menu_kind is false. A Smartphone check box that fails
    // the source or focus test gets (true, false); a Pocket PC one, or one with
    // ACTION_BUTTON_NO_MENU, gets (true, true).
    return std::make_unique<ControlButtonImpl>(&button, true, !menu_kind);
}

}  // namespace skinner
