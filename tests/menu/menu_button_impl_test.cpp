// The native button implementations: the choosing tables row by row, and what the caption,
// "ok" and menu-item implementations do.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "menu/control_button_impls.h"
#include "menu/menu_manager.h"
#include "platform/shell/shell.h"
#include "platform/window.h"
#include "tests/menu/menu_test_form.h"
#include "ui/control_button.h"
#include "ui/control_check_box.h"
#include "ui/form_impl.h"

namespace {

using namespace skinner;
using menu_test::pump;
using menu_test::TestForm;

// Builds buttons and check boxes on a form of the test skin, asks the two choosing functions for
// an implementation as if on a given device, and checks what comes back. The platform is passed as
// plain flags, so Smartphone and Pocket PC rows run in one process. This function and placement_of
// turn the answer into text that the tables can compare. The fixture owns the form, the skin and
// the buttons, while a test holds the implementation itself and drops it before its button. The
// later tests call the implementation by hand and look at the form's title, window, menu items or
// recorded events.
std::string kind_of(const ControlButtonImpl* impl) {
    if (impl == nullptr)
        return "none";
    // A dynamic_cast also matches classes derived from its target, so a derived class has to be
    // tried before its base or it would be reported under the base's name. Keep that order when
    // adding a class.
    if (dynamic_cast<const ControlCheckBoxImplMenuSmartphone*>(impl))
        return "CheckBoxMenuSmartphone";
    if (dynamic_cast<const ControlButtonCloseSmartphone*>(impl))
        return "CloseSmartphone";
    if (dynamic_cast<const ControlButtonImplMenuSmartphone*>(impl))
        return "MenuSmartphone";
    if (dynamic_cast<const ControlButtonImplMenu5PocketOK*>(impl))
        return "Menu5PocketOK";
    if (dynamic_cast<const ControlButtonImplMenu5Pocket*>(impl))
        return "Menu5Pocket";
    if (dynamic_cast<const ControlButtonImplOKPocket*>(impl))
        return "OKPocket";
    if (dynamic_cast<const ControlButtonImplClosePocket*>(impl))
        return "ClosePocket";
    if (dynamic_cast<const ControlButtonImplCaptionPocket*>(impl))
        return "CaptionPocket";
    if (dynamic_cast<const ControlButtonImplCaptionSmartphone*>(impl))
        return "CaptionSmartphone";
    // Anything that no cast above matched, so an implementation class without a cast of its own
    // here is reported as plain too.
    return "plain";
}

// A menu item may have an empty placement, so "-" is kept for what is no menu item at all. A null
// implementation gives "-" as well, because dynamic_cast of a null pointer is null; the btnSysMenu
// rows count on that.
std::wstring placement_of(ControlButtonImpl* impl) {
    auto* item = dynamic_cast<MenuManager::Item*>(impl);
    return item != nullptr ? item->get_placement() : L"-";
}

// Holds one form for the whole test, with buttons added and dropped as a table is walked. The menu
// layer and the skin are declared before the form, which keeps pointers to them, and so outlive
// it.
class ButtonImplTest : public testing::Test {
protected:
    // The skin is loaded first because the form is built from it.
    void SetUp() override {
        skin.load_skin(menu_test::skin_path(), {240, 320});
        form = std::make_unique<TestForm>(&menus, &skin);
    }
    // The buttons were built on the form and must go while it still exists. The queue is run last,
    // so messages left over from the closing do not reach the next test.
    void TearDown() override {
        buttons.clear();
        form.reset();
        pump();
    }
    // Makes a control that takes its settings from the form's skin. The returned reference stays
    // good when the list grows, since the list holds pointers, and ends with buttons.clear().
    ControlButtonBase& button(const std::wstring& name, bool check_box = false) {
        if (check_box) {
            buttons.push_back(std::make_unique<ControlCheckBox>(form.get(), name, FromForm));
        } else {
            buttons.push_back(std::make_unique<ControlButton>(form.get(), name, FromForm));
        }
        return *buttons.back();
    }
    // The form must already have a menu manager: the pointer is used without a check.
    MenuManager& items() { return *MenuManager::of(*form); }

    menu_test::TestMenuLayer menus;
    Properties skin;
    std::unique_ptr<TestForm> form;
    std::vector<std::unique_ptr<ControlButtonBase>> buttons;
};

// One line of a choosing table: three inputs after the control's name, then what is expected. When
// the kind is "none" there is no object to ask, so the last two flags are not compared.
struct Row {
    const wchar_t* control;
    bool smartphone;
    bool new_platform;
    bool wants_focus;
    const char* kind;
    const wchar_t* placement;  // "-": not a menu item
    bool on_screen;
    bool focusable;
};

TEST_F(ButtonImplTest, ButtonTableChoosesTheImplementationAndItsFlags) {
    // Near-equal rows show what decides. On a Smartphone btnPlain is a menu item when it wants
    // focus and an ordinary on-screen button when it does not. On the newer Pocket PC btnOk and
    // btnYes get the same class and placement, yet only btnYes stays on screen.
    const Row rows[] = {
        // Smartphone
        {L"btnPlain", true, true, true, "MenuSmartphone", L"", false, false},
        {L"btnPlain", true, true, false, "plain", L"-", true, false},
        {L"btnCaption", true, true, true, "CaptionSmartphone", L"-", false, false},
        {L"btnBorder", true, true, true, "plain", L"-", false, false},
        {L"btnMinimize", true, true, true, "plain", L"-", false, false},
        {L"btnClose", true, true, true, "CloseSmartphone", L"", false, false},
        {L"btnSysMenu", true, true, true, "none", L"-", false, false},
        {L"btnOk", true, true, true, "MenuSmartphone", kPlacementOk, false, false},
        {L"btnYes", true, true, true, "MenuSmartphone", kPlacementOk, false, false},
        {L"btnCancel", true, true, true, "MenuSmartphone", kPlacementMenu, false, false},
        {L"btnNoMenu", true, true, true, "plain", L"-", true, true},
        // Pocket PC, newer platform
        {L"btnCaption", false, true, true, "CaptionPocket", L"-", false, false},
        {L"btnBorder", false, true, true, "plain", L"-", false, false},
        {L"btnClose", false, true, true, "ClosePocket", L"-", true, true},
        {L"btnSysMenu", false, true, true, "none", L"-", false, false},
        {L"btnOk", false, true, true, "Menu5PocketOK", kPlacementOk, false, false},
        {L"btnYes", false, true, true, "Menu5PocketOK", kPlacementOk, true, true},
        {L"btnCancel", false, true, true, "Menu5Pocket", kPlacementMenu, true, true},
        {L"btnPlain", false, true, true, "plain", L"-", true, true},
        {L"btnMinimize", false, true, true, "plain", L"-", true, true},
        {L"btnNoMenu", false, true, true, "plain", L"-", true, true},
        // Pocket PC, older platform
        {L"btnOk", false, false, true, "OKPocket", L"-", false, false},
        {L"btnYes", false, false, true, "OKPocket", L"-", true, true},
        {L"btnCancel", false, false, true, "plain", L"-", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << std::string(row.control, row.control + wcslen(row.control))
                     << (row.smartphone ? " smartphone" : " pocket")
                     << (row.new_platform ? " new" : " old")
                     << (row.wants_focus ? "" : " no-focus"));
        ControlButtonBase& b = button(row.control);
        // Set before the choice, which depends on it: the first two rows differ in nothing else.
        b.set_want_focus(row.wants_focus);
        auto impl = choose_button_impl(b, row.smartphone, row.new_platform);
        EXPECT_EQ(kind_of(impl.get()), row.kind);
        EXPECT_EQ(placement_of(impl.get()), row.placement);
        if (impl) {
            EXPECT_EQ(impl->is_on_screen(), row.on_screen);
            EXPECT_EQ(impl->is_focusable(), row.focusable);
        }
        impl.reset();  // before its button
        buttons.clear();
    }
}

// A button made in code has no skin node to take settings from. It stays visible like btnNoMenu,
// but unlike that one it cannot take the focus.
TEST_F(ButtonImplTest, ButtonWithoutSkinNodeStaysOnScreenOnASmartphone) {
    buttons.push_back(std::make_unique<ControlButton>(form.get(), L"code", NoSkin));
    const auto impl = choose_button_impl(*buttons.back(), true, true);
    EXPECT_EQ(kind_of(impl.get()), "plain");
    EXPECT_TRUE(impl->is_on_screen());
    EXPECT_FALSE(impl->is_focusable());
}

TEST_F(ButtonImplTest, CheckBoxTableChoosesTheMenuItemOnlyOnASmartphone) {
    const Row rows[] = {
        {L"chkMenu", true, true, true, "CheckBoxMenuSmartphone", L"", false, false},
        {L"chkMenu", true, true, false, "plain", L"-", true, false},
        {L"chkNoMenu", true, true, true, "plain", L"-", true, true},
        {L"chkMenu", false, true, true, "plain", L"-", true, true},
        {L"chkNoMenu", false, false, true, "plain", L"-", true, true},
    };
    for (const Row& row : rows) {
        // Character 3 is the first after "chk", so 'M' marks chkMenu and 'N' marks chkNoMenu.
        SCOPED_TRACE(testing::Message() << (row.smartphone ? "smartphone " : "pocket ")
                                        << (row.wants_focus ? "" : "no-focus ")
                                        << (row.control[3] == 'M' ? "menu" : "no-menu"));
        ControlButtonBase& b = button(row.control, true);
        b.set_want_focus(row.wants_focus);
        auto impl = choose_check_box_impl(b, row.smartphone);
        EXPECT_EQ(kind_of(impl.get()), row.kind);
        EXPECT_EQ(impl->is_on_screen(), row.on_screen);
        EXPECT_EQ(impl->is_focusable(), row.focusable);
        impl.reset();
        buttons.clear();
    }
}

TEST_F(ButtonImplTest, MenuItemFollowsTheButtonsVisibilityAndOrdersAfterMainMenuItems) {
    ControlButtonBase& b = button(L"btnCancel");
    b.set_zorder(7);
    auto impl = choose_button_impl(b, true, true);
    auto* item = dynamic_cast<MenuManager::Item*>(impl.get());
    ASSERT_NE(item, nullptr);
    // The z-order of 7 is added to 1000000, which places button items behind main menu items with
    // small order numbers such as 1 or 2.
    EXPECT_EQ(item->get_order(), 1000007);
    // The item has entered itself in the form's list just by being created. Counting, rather than
    // searching, also catches an item entered twice.
    EXPECT_EQ(std::count(items().items().begin(), items().items().end(), item), 1);
    // Hiding the button takes its item out of the list, and showing it puts it back once.
    impl->visible_changed(false);
    EXPECT_EQ(std::count(items().items().begin(), items().items().end(), item), 0);
    impl->visible_changed(true);
    EXPECT_EQ(std::count(items().items().begin(), items().items().end(), item), 1);

    MenuItemInfo info;
    item->describe(info);
    EXPECT_EQ(info.id, L"btnCancel");
    EXPECT_EQ(info.text, L"Cancel");
    // The listener is the button itself, so a command chosen in the menu arrives there first and
    // not at the form.
    EXPECT_EQ(info.listener, &b);
    b.set_enabled(false);
    item->describe(info);
    EXPECT_FALSE(info.enabled);

    impl.reset();
    // The item is destroyed by now. Its old address is only compared with the list's entries and
    // must not be followed.
    EXPECT_EQ(std::count(items().items().begin(), items().items().end(), item), 0);
}

TEST_F(ButtonImplTest, CheckBoxItemCarriesTheCheckedState) {
    auto& box = dynamic_cast<ControlCheckBox&>(button(L"chkMenu", true));
    auto impl = choose_check_box_impl(box, true);
    auto* item = dynamic_cast<MenuManager::Item*>(impl.get());
    ASSERT_NE(item, nullptr);
    MenuItemInfo info;
    item->describe(info);
    EXPECT_FALSE(info.checked);
    // The description is a snapshot, so the item has to describe itself again before the new state
    // shows.
    box.set_checked(true);
    item->describe(info);
    EXPECT_TRUE(info.checked);
}

TEST_F(ButtonImplTest, ChosenMenuItemClicksItsButton) {
    ControlButtonBase& b = button(L"btnCancel");
    auto impl = choose_button_impl(b, true, true);
    MenuItemInfo info;
    dynamic_cast<MenuManager::Item&>(*impl).describe(info);
    // Does what a menu does with a chosen entry: it hands the identifier to the listener. The
    // button turns that into a click, which the form records.
    info.listener->on_command(info.id);
    EXPECT_EQ(form->events, (std::vector<std::wstring>{L"click btnCancel"}));
}

TEST_F(ButtonImplTest, FormsOwnMenuItemButtonGoesWithTheForm) {
    // With this hook in place, controls that a form creates for itself from the skin get
    // Smartphone implementations, not just the ones a test makes by hand.
    menus.button_impl = [](ControlButtonBase& b) { return choose_button_impl(b, true, true); };
    {
        // Leaving the block is a step of the test: the form is destroyed while its own button
        // still has a menu item, and that has to end without a crash.
        Form own(nullptr, &skin, L"MenuOwn", &menus);
        ASSERT_NE(MenuManager::of(own), nullptr);
        EXPECT_EQ(MenuManager::of(own)->items().size(), 1u);
    }  // the form's menu record goes before its own controls
    menus.button_impl = nullptr;
}

// Notes the messages from WM_USER upwards. System messages, such as those sent while a window is
// created, are left out so that a test can compare the whole list exactly.
class RecordingWindow : public platform::WindowHandler {
public:
    intptr_t handle_message(platform::WindowId w, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override {
        if (message >= platform::WM_USER)
            messages.push_back({message, wparam});
        return platform::default_window_proc(w, message, wparam, lparam);
    }
    std::vector<std::pair<uint32_t, uintptr_t>> messages;
};

TEST_F(ButtonImplTest, SmartphoneCaptionSetsTheTitleAndRefreshesTheTray) {
    RecordingWindow tray;
    platform::WindowDesc desc;
    desc.class_name = L"tray";
    desc.title = L"tray";
    // Made before the implementation is chosen, so that a message sent at that moment is recorded
    // too.
    const platform::WindowId tray_window = platform::create_window(desc, &tray);
    ControlButtonBase& b = button(L"btnCaption");
    auto impl = choose_button_impl(b, true, true);
    EXPECT_EQ(form->get_impl()->get_title(), L"Menu test");
    impl->text_changed(L"Renamed");
    EXPECT_EQ(form->get_impl()->get_title(), L"Renamed");
    pump();
    using Message = std::pair<uint32_t, uintptr_t>;
    // The choice and the one rename together give two equal messages.
    EXPECT_EQ(tray.messages, (std::vector<Message>{{0x400u, 4u}, {0x400u, 4u}}));
    // The window refers to the handler on this stack frame, so it has to go first.
    platform::destroy_window(tray_window);
}

TEST_F(ButtonImplTest, PocketCaptionSetsTheTitle) {
    ControlButtonBase& b = button(L"btnCaption");
    // The title is read straight after the choice and after the text change, with no run of the
    // message queue between: it must change at once.
    auto impl = choose_button_impl(b, false, true);
    EXPECT_EQ(form->get_impl()->get_title(), L"Menu test");
    impl->text_changed(L"Other");
    EXPECT_EQ(form->get_impl()->get_title(), L"Other");
}

TEST_F(ButtonImplTest, OkButtonShowsTheTitleBarOkAndItsCommandClicks) {
    for (bool new_platform : {false, true}) {
        SCOPED_TRACE(new_platform ? "new platform" : "old platform");
        // Both rounds share one form, so clicks of the first would count in the second.
        form->events.clear();
        const platform::WindowId window = form->get_impl()->get_window();
        ControlButtonBase& b = button(L"btnOk");
        auto impl = choose_button_impl(b, false, new_platform);
        EXPECT_TRUE(platform::shell::has_done_button(window));
        platform::send_message(window, platform::WM_COMMAND, platform::shell::kDoneButtonCommand,
                               0);
        // A different command number, which must not reach the button: two commands are sent and
        // one click is expected.
        platform::send_message(window, platform::WM_COMMAND, 2, 0);
        EXPECT_EQ(form->events, (std::vector<std::wstring>{L"click btnOk"}));
        // The OK in the title bar lives as long as the implementation, not as long as the button,
        // which still exists here.
        impl.reset();
        EXPECT_FALSE(platform::shell::has_done_button(window));
        buttons.clear();
    }
}

TEST_F(ButtonImplTest, CloseButtonsCloseTheFormWindow) {
    for (bool smartphone : {true, false}) {
        SCOPED_TRACE(smartphone ? "smartphone" : "pocket");
        ControlButtonBase& b = button(L"btnClose");
        auto impl = choose_button_impl(b, smartphone, true);
        ASSERT_TRUE(platform::is_window_visible(form->get_impl()->get_window()));
        impl->clicked({});
        // The window is checked once the queue has run, so a close that was posted has been
        // carried out.
        pump();
        EXPECT_FALSE(platform::is_window_visible(form->get_impl()->get_window()));
        // Closing has hidden the window but not destroyed it. It is shown again for the second
        // round, which begins by requiring a visible window.
        platform::show_window(form->get_impl()->get_window(), true);
        impl.reset();
        buttons.clear();
    }
}

}  // namespace
