#pragma once
// The native implementations of skinned buttons and check boxes: the roles a button's "Action"
// gives it on the phone (window title, close, the title bar's "ok" button, soft-key menu
// items), and the tables that choose one per platform kind.
//
// Main thread only. Each object belongs to its button (which outlives it) and is replaced when
// the button's want-focus setting changes or it reloads.
#include <cstdint>
#include <memory>
#include <string>

#include "menu/menu_manager.h"
#include "ui/control_button_base.h"
#include "ui/control_button_impl.h"
#include "ui/control_subclass.h"

namespace skinner {

class Form;

// Sets the form window's title to the button's text, now and on every text change.
class ControlButtonImplCaptionPocket : public ControlButtonImpl {
public:
    explicit ControlButtonImplCaptionPocket(ControlButtonBase* button);
    void text_changed(const std::wstring& text) override;
};

// As the Pocket PC one, and tells the phone's "tray" window to redraw the title.
class ControlButtonImplCaptionSmartphone : public ControlButtonImpl {
public:
    explicit ControlButtonImplCaptionSmartphone(ControlButtonBase* button);
    void text_changed(const std::wstring& text) override;
};

// A click closes the form window.
class ControlButtonImplClosePocket : public ControlButtonImpl {
public:
    explicit ControlButtonImplClosePocket(ControlButtonBase* button);
    void clicked(const ClickInfo& info) override;
};

// Shows the title bar's "ok" button while it lives; tapping that clicks the button.
class ControlButtonImplOKPocket : public ControlButtonImpl, public ControlSubclass {
public:
    ControlButtonImplOKPocket(ControlButtonBase* button, bool on_screen, bool focusable);
    ~ControlButtonImplOKPocket() override;
    intptr_t handle(uint32_t message, uintptr_t wparam, intptr_t lparam,
                    bool& call_default) override;
};

// A button shown as an item of the form's soft-key menus, listed while the button is visible.
// Choosing it sends the button its own name, which clicks it.
class ControlButtonImplMenuItem : public ControlButtonImpl, public MenuManager::Item {
public:
    ControlButtonImplMenuItem(ControlButtonBase* button, std::wstring placement, bool on_screen,
                              bool focusable);
    ~ControlButtonImplMenuItem() override;

    void describe(MenuItemInfo& info) override;
    bool is_submenu() override { return false; }
    std::wstring get_placement() override { return placement_; }
    int32_t get_order() override;

    void text_changed(const std::wstring& text) override;
    void visible_changed(bool visible) override;
    void enabled_changed(bool enabled) override;
    void checked_changed(bool checked) override;

private:
    void menu_changed();
    std::wstring placement_;
};

// The Pocket PC's Cancel: the right soft key's menu.
class ControlButtonImplMenu5Pocket : public ControlButtonImplMenuItem {
public:
    ControlButtonImplMenu5Pocket(ControlButtonBase* button, bool on_screen, bool focusable);

protected:
    ControlButtonImplMenu5Pocket(ControlButtonBase* button, std::wstring placement, bool on_screen,
                                 bool focusable);
};

// The Pocket PC's OK on the newer platform: the left soft key, plus the "ok" title-bar button.
class ControlButtonImplMenu5PocketOK : public ControlButtonImplMenu5Pocket, public ControlSubclass {
public:
    ControlButtonImplMenu5PocketOK(ControlButtonBase* button, bool on_screen, bool focusable);
    ~ControlButtonImplMenu5PocketOK() override;
    intptr_t handle(uint32_t message, uintptr_t wparam, intptr_t lparam,
                    bool& call_default) override;
};

// A Smartphone soft-key item with the given placement; neither drawn nor focusable.
class ControlButtonImplMenuSmartphone : public ControlButtonImplMenuItem {
public:
    ControlButtonImplMenuSmartphone(ControlButtonBase* button, std::wstring placement);
};

// The Smartphone's close box: a menu item whose click closes the form window.
class ControlButtonCloseSmartphone : public ControlButtonImplMenuSmartphone {
public:
    explicit ControlButtonCloseSmartphone(ControlButtonBase* button);
    void clicked(const ClickInfo& info) override;
};

// A Smartphone check box as a menu item that shows its checked state.
class ControlCheckBoxImplMenuSmartphone : public ControlButtonImplMenuSmartphone {
public:
    explicit ControlCheckBoxImplMenuSmartphone(ControlButtonBase* button);
    void describe(MenuItemInfo& info) override;
};

// The choosing tables. Null for BUTTON_SYSMENU (no implementation).
std::unique_ptr<ControlButtonImpl> choose_button_impl(ControlButtonBase& button, bool smartphone,
                                                      bool new_platform);
std::unique_ptr<ControlButtonImpl> choose_check_box_impl(ControlButtonBase& button,
                                                         bool smartphone);

}  // namespace skinner
