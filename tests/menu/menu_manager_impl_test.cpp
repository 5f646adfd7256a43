// The Smartphone and Pocket PC menu managers on real form windows in process: bars, buttons,
// command numbers, drop-downs, resource pools and the Back key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_main_button.h"
#include "menu/menu_manager.h"
#include "menu/menu_manager_impl_pocket.h"
#include "menu/menu_manager_impl_smartphone.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/shell/shell.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "runtime/device_queries.h"
#include "runtime/fatal_error.h"
#include "tests/menu/menu_test_form.h"
#include "tests/support/case_name.h"
#include "ui/control_button.h"
#include "ui/form_impl.h"

namespace {

using namespace skinner;
using menu_test::pump;
using menu_test::TestForm;
namespace shell = platform::shell;

// Runs the menu managers on the windows of test forms and checks the resulting bars through the
// shell functions. make_form picks the manager and builds the form, item() adds main menu entries,
// and update() carries them to the bar, so a change to an item is followed by an update before the
// bar is read. Commands, popups and hotkeys are then handed straight to the manager, and the
// form's event list tells what arrived. Both Pocket kinds are one manager class, told apart by a
// flag. Its pool of resource identifiers is shared by the whole process, so forms have to be
// destroyed to give theirs back.
enum class Kind { Smartphone, PocketSoftKeys, PocketToolbar };

class ManagerTest : public testing::Test {
protected:
    // Sets the profile anew for each test, because one of the tests switches to other screens.
    void SetUp() override { use_device("pocketpc-240x320"); }
    // Items were built on the forms and have to go before them.
    void TearDown() override {
        items.clear();
        forms.clear();
        pump();
    }

    // The profile must be one that parses, as the result is used without a check. The screen is
    // reset after the profile is set, so forms made from then on see the new device.
    void use_device(const std::string& profile) {
        platform::set_device_profile(*platform::parse_device_profile(profile));
        platform::reset_screen();
    }

    // Installs the factory for the wanted manager and then builds the form, whose window calls it.
    // A test can therefore mix kinds by calling this once per form.
    TestForm& make_form(Kind kind, Form* owner = nullptr) {
        // Only the window made next asks for its manager.
        menus.menu_manager = [kind](FormImpl& w) -> std::unique_ptr<MenuManagerImpl> {
            // The kind is captured by value because the layer keeps the function after this call
            // has returned.
            if (kind == Kind::Smartphone)
                return std::make_unique<MenuManagerImplSmartphone>(w);
            return std::make_unique<MenuManagerImplPocket>(w, kind == Kind::PocketSoftKeys);
        };
        // Loaded at the first form and shared by later ones. A language loaded before that stays
        // in force, which the translation tests rely on.
        if (!skin_loaded) {
            skin.load_skin(menu_test::skin_path(), {240, 320});
            skin_loaded = true;
        }
        forms.push_back(std::make_unique<TestForm>(&menus, &skin, owner));
        return *forms.back();
    }
    // The label is "Text " and the name, so "play" appears as "Text play" wherever no translation
    // applies. The reference stays good while further items are added, as the list holds pointers.
    MenuMainButton& item(TestForm& form, const std::wstring& name, int32_t order,
                         const std::wstring& placement, bool submenu = false) {
        if (submenu) {
            items.push_back(
                std::make_unique<MenuMainSubMenu>(&form, name, L"Text " + name, order, placement));
        } else {
            items.push_back(
                std::make_unique<MenuMainButton>(&form, name, L"Text " + name, order, placement));
        }
        return *items.back();
    }
    static void update(Form& form) { form.get_impl()->get_menu_manager()->update_menu(form); }
    // Gives the manager as its real class. Asking for the wrong class throws std::bad_cast and
    // fails the test.
    template <class T>
    static T& manager(Form& form) {
        return dynamic_cast<T&>(*form.get_impl()->get_menu_manager());
    }

    menu_test::TestMenuLayer menus;
    Properties skin;
    bool skin_loaded = false;
    std::vector<std::unique_ptr<TestForm>> forms;
    std::vector<std::unique_ptr<MenuMainButton>> items;
};

TEST_F(ManagerTest, SmartphoneKeysAreLabelledFromTheSoftKeyRecords) {
    TestForm& form = make_form(Kind::Smartphone);
    item(form, L"play", 1, kPlacementOk);
    item(form, L"one", 2, L"");
    item(form, L"two", 3, L"");
    update(form);
    const auto bar = manager<MenuManagerImplSmartphone>(form).get_bar();
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(shell::current_menu_bar(), bar);
    const auto left = shell::get_button(bar, 0);
    const auto right = shell::get_button(bar, 1);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->command, shell::kSoftKeyLeftCommand);
    EXPECT_EQ(left->text, L"Text play");
    EXPECT_EQ(left->state, shell::kButtonStateEnabled);
    // Two items without a placement share the right key, which then shows the general word "Menu".
    // The left key has a single item and shows that item's own text.
    EXPECT_EQ(right->text, L"Menu");
}

TEST_F(ManagerTest, SmartphoneSingleItemKeyActsOnlyWhileEnabled) {
    TestForm& form = make_form(Kind::Smartphone);
    MenuMainButton& play = item(form, L"play", 1, kPlacementOk);
    update(form);
    play.set_enabled(false);
    update(form);
    // The disabled item keeps its label on the key, as checked below, but pressing the key sends
    // nothing.
    form.get_impl()->get_menu_manager()->handle_command(form, shell::kSoftKeyLeftCommand, 0);
    EXPECT_TRUE(form.events.empty());
    EXPECT_EQ(shell::get_button(manager<MenuManagerImplSmartphone>(form).get_bar(), 0)->text,
              L"Text play");
    play.set_enabled(true);
    form.get_impl()->get_menu_manager()->handle_command(form, shell::kSoftKeyLeftCommand, 0);
    // The empty right key does nothing either.
    form.get_impl()->get_menu_manager()->handle_command(form, shell::kSoftKeyRightCommand, 0);
    // Of the three key presses, just the one made while the item was enabled has arrived.
    EXPECT_EQ(form.events, (std::vector<std::wstring>{L"command play"}));
}

// The soft-key popup takes the keys while it is open: a key held on the form when it opens has
// its key-up there, so what it held is released as the popup opens, without a click.
TEST_F(ManagerTest, SmartphonePopupReleasesAButtonHeldByAKey) {
    TestForm& form = make_form(Kind::Smartphone);
    item(form, L"play", 1, kPlacementOk);
    // A second item on the same key makes it open a popup; with one item it would send the command
    // at once.
    item(form, L"stop", 2, kPlacementOk);
    update(form);
    ControlButton held(&form, L"btnPlain", FromForm);
    // The form must be active and the button focused, or the key press below would not reach the
    // button.
    form.set_activated(true);
    form.set_focus(&held);
    const platform::WindowId window = form.get_impl()->get_window();
    // The message that carries a key press to a form differs between the two kinds of device.
    const bool smartphone = os::static_capability_is_smartphone();
    platform::send_message(window, smartphone ? platform::WM_KEYDOWN : kMessageKeyAndChar,
                           platform::VK_RETURN, 0);
    ASSERT_TRUE(held.is_down());
    // Queued beforehand, because the call below runs the popup and comes back after it has closed.
    platform::inject_key(platform::VK_ESCAPE, true);  // closes the popup once it is open
    form.get_impl()->get_menu_manager()->handle_command(form, shell::kSoftKeyLeftCommand, 0);
    EXPECT_FALSE(held.is_down());
    // The late key-up finds nothing held, so it must not turn into a click.
    platform::send_message(window, platform::WM_KEYUP, platform::VK_RETURN, 0);
    pump();
    EXPECT_TRUE(form.events.empty());
    EXPECT_TRUE(form.is_focused(&held));
}

TEST_F(ManagerTest, HiddenItemLeavesTheKeysAndReturnsWhenShown) {
    TestForm& form = make_form(Kind::Smartphone);
    MenuMainButton& play = item(form, L"play", 1, kPlacementOk);
    update(form);
    // Fetched once: later updates change this same bar and do not replace it.
    const auto bar = manager<MenuManagerImplSmartphone>(form).get_bar();
    play.set_visible(false);
    update(form);
    // The key itself stays on the bar, with an empty label.
    EXPECT_EQ(shell::get_button(bar, 0)->text, L"");
    play.set_visible(true);
    update(form);
    EXPECT_EQ(shell::get_button(bar, 0)->text, L"Text play");
}

TEST_F(ManagerTest, MenuItemShowsTheTranslationOfItsName) {
    const auto dir = std::filesystem::path(METRONOME_TEST_TMP) / "menu_translation";
    std::filesystem::create_directories(dir);
    const auto file = dir / "Test.lng";
    // One entry a line: the key, a space, the text. The second key is the one behind the word
    // "Menu". The unnamed stream closes at the end of the statement, so the file is complete
    // before it is loaded.
    std::ofstream(file) << "play Spielen\nmenuSoftButtonMenu Mehr\n";
    ASSERT_TRUE(skin.load_language(file.wstring()));
    TestForm& form = make_form(Kind::Smartphone);
    item(form, L"play", 1, kPlacementOk);
    item(form, L"one", 2, L"");
    item(form, L"two", 3, L"");
    update(form);
    const auto bar = manager<MenuManagerImplSmartphone>(form).get_bar();
    EXPECT_EQ(shell::get_button(bar, 0)->text, L"Spielen");
    EXPECT_EQ(shell::get_button(bar, 1)->text, L"Mehr");
    EXPECT_EQ(items[1]->get_text(), L"Text one");  // no translation: the given text
}

// One run through several languages. The name also becomes the test's name and part of its
// folder's name.
struct SwitchCase {
    const char* name;
    std::vector<const char*> languages;  // loaded one after another, the form made after the first
    const wchar_t* shown;                // what a start in the last language shows
};

class LanguageSwitchTest : public ManagerTest, public testing::WithParamInterface<SwitchCase> {
protected:
    // Writes the entries to a new file and returns its path. The counter gives 0.lng, 1.lng and so
    // on, so a later language never overwrites an earlier one.
    std::wstring language(const char* entries) {
        // A folder per case: ctest runs the cases side by side.
        const auto dir = std::filesystem::path(METRONOME_TEST_TMP) /
                         (std::string("menu_language_switch_") + GetParam().name);
        std::filesystem::create_directories(dir);
        const auto file = dir / (std::to_string(files++) + ".lng");
        std::ofstream(file) << entries;
        return file.wstring();
    }
    int files = 0;
};

// A switch at run time gives the soft key a start in the new language would give it.
TEST_P(LanguageSwitchTest, TheSoftKeyShowsWhatAStartInTheLanguageShows) {
    const SwitchCase& c = GetParam();
    ASSERT_TRUE(skin.load_language(language(c.languages.front())));
    TestForm& form = make_form(Kind::Smartphone);
    item(form, L"play", 1, kPlacementOk);
    // The remaining languages arrive after the item has its text, and the bar is updated once at
    // the end. The label must come from the last language, with nothing left from those before.
    for (size_t i = 1; i < c.languages.size(); ++i)
        ASSERT_TRUE(skin.load_language(language(c.languages[i])));
    update(form);
    const auto bar = manager<MenuManagerImplSmartphone>(form).get_bar();
    EXPECT_EQ(shell::get_button(bar, 0)->text, c.shown);
}

// The first case is the telling one: the second language has no "play", so the key has to fall
// back to "Text play" and not keep "Spielen". The third checks that such a fallback does not lose
// the item's name, by which the word is found again.
INSTANTIATE_TEST_SUITE_P(
    Switches, LanguageSwitchTest,
    testing::Values(
        SwitchCase{"ToOneWithoutTheEntry", {"play Spielen\n", "stop Halt\n"}, L"Text play"},
        SwitchCase{"ToAnotherWord", {"play Spielen\n", "play Jouer\n"}, L"Jouer"},
        SwitchCase{"AwayAndBack", {"play Spielen\n", "stop Halt\n", "play Spielen\n"}, L"Spielen"},
        SwitchCase{"FromOneWithoutTheEntry", {"stop Halt\n", "play Jouer\n"}, L"Jouer"}),
    test_support::CaseName{});

// Stands in for a text field and notes key presses and releases, leaving out all other messages so
// that the list can be compared whole.
class TextBox : public platform::WindowHandler {
public:
    intptr_t handle_message(platform::WindowId w, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override {
        if (message == platform::WM_KEYDOWN || message == platform::WM_KEYUP) {
            keys.push_back({message, wparam});
        }
        return platform::default_window_proc(w, message, wparam, lparam);
    }
    std::vector<std::pair<uint32_t, uintptr_t>> keys;
};

// A hotkey message carries the key in the upper 16 bits: 0x1B for Escape becomes 0x1B0000. The
// release is the same value with the key-up flag added.
constexpr intptr_t kBackDown = intptr_t{platform::VK_ESCAPE} << 16;
constexpr intptr_t kBackUp = kBackDown | shell::kHotkeyKeyUp;

TEST_F(ManagerTest, BackInATextBoxGoesToTheBoxAsBackspace) {
    TestForm& form = make_form(Kind::Smartphone);
    TextBox box;
    platform::WindowDesc desc;
    // "Edit" is the class name of the system's own text fields.
    desc.class_name = L"Edit";
    desc.visible = true;
    const platform::WindowId edit = platform::create_window(desc, &box);
    // Back goes to the window that has the focus, so the box needs it before the hotkey arrives.
    platform::set_focus(edit);
    auto& sp = manager<MenuManagerImplSmartphone>(form);
    sp.handle_hotkey(form, 0, kBackDown);
    sp.handle_hotkey(form, 0, kBackUp);
    pump();
    using Key = std::pair<uint32_t, uintptr_t>;
    EXPECT_EQ(box.keys, (std::vector<Key>{{platform::WM_KEYDOWN, platform::VK_BACK},
                                          {platform::WM_KEYUP, platform::VK_BACK}}));
    // Back was used up as a deletion, so the program neither plans to leave nor has left.
    EXPECT_FALSE(sp.wants_to_go_back());
    EXPECT_FALSE(shell::is_in_background());
    // The window refers to the handler on this stack frame and has to go first.
    platform::destroy_window(edit);
}

// A control that uses Escape and no other key. Returning true tells the form that the key has been
// dealt with.
class EscapeEater : public Control {
public:
    explicit EscapeEater(Container* c) : Control(c, L"eater", NoSkin) {}
    bool on_key_down(KeyCode key) override { return key == KEY_ESCAPE; }
};

// Back leaves the program in two steps: the press decides and the release acts. A form with an
// owner, or a focused control that uses Escape, makes the press decide against it.
TEST_F(ManagerTest, BackLeavesOnlyATopLevelFormWhoseControlsIgnoreIt) {
    struct Case {
        const char* name;
        bool owned;
        bool control_eats_escape;
        bool leaves;
    };
    for (Case c : {Case{"top level", false, false, true}, Case{"owned", true, false, false},
                   Case{"escape used", false, true, false}}) {
        SCOPED_TRACE(c.name);
        TestForm* owner = c.owned ? &make_form(Kind::Smartphone) : nullptr;
        TestForm& form = make_form(Kind::Smartphone, owner);
        std::unique_ptr<EscapeEater> eater;
        if (c.control_eats_escape) {
            eater = std::make_unique<EscapeEater>(&form);
            // Without an active form and the focus, the control would never be offered the key.
            form.set_activated(true);
            form.set_focus(eater.get());
        }
        auto& sp = manager<MenuManagerImplSmartphone>(form);
        sp.handle_hotkey(form, 0, kBackDown);
        EXPECT_EQ(sp.wants_to_go_back(), c.leaves);
        EXPECT_FALSE(shell::is_in_background()) << "left on the press";
        sp.handle_hotkey(form, 0, kBackUp);
        EXPECT_EQ(shell::is_in_background(), c.leaves);
        // Brings the program back to the front with a key press, since the background state would
        // otherwise carry over into the next case.
        if (shell::is_in_background()) {
            platform::inject_key(platform::VK_RETURN, true);
            pump();
        }
        EXPECT_FALSE(shell::is_in_background());
        // The control belongs to the form and goes before it.
        eater.reset();
        forms.clear();
    }
}

TEST_F(ManagerTest, PocketPoolHandsOutTheLastIdentifierAndTakesItBack) {
    // A copy, taken before any form draws on the pool, to compare with at the end.
    const auto before = MenuManagerImplPocket::pool(false);
    ASSERT_EQ(before.size(), 5u);
    TestForm& form = make_form(Kind::PocketToolbar);
    update(form);
    // The identifier is taken from the end of the toolbar list, which drops from five to four. The
    // soft-key list is separate and keeps its five.
    EXPECT_EQ(manager<MenuManagerImplPocket>(form).get_resource_id(), 121u);
    EXPECT_EQ(MenuManagerImplPocket::pool(false).size(), 4u);
    EXPECT_EQ(MenuManagerImplPocket::pool(true).size(), 5u);
    forms.clear();
    // Compares the order as well as the contents, so the identifier has to return to the place it
    // came from.
    EXPECT_EQ(MenuManagerImplPocket::pool(false), before);
}

TEST_F(ManagerTest, PocketPoolDeathTest) {
    // This style runs the binary afresh for the child process instead of only forking, which
    // matters when other threads may be running.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // A pool holds five identifiers and the forms are kept alive, so the sixth update finds it
    // empty and ends the process with the fatal status.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 6; ++i)
                update(make_form(Kind::PocketSoftKeys));
        },
        testing::ExitedWithCode(os::kFatalExitStatus), "Add more tolbar ids to the resource file");
}

TEST_F(ManagerTest, ToolbarButtonsTakeImagesLabelsAndCommandNumbersFrom100) {
    TestForm& form = make_form(Kind::PocketToolbar);
    item(form, L"dot", 1, L"").set_image_index(4);
    item(form, L"amp", 2, L"").set_text(L"&Tap");
    // The strip has 16 images, numbered 0 to 15, so 16 is the first number without one. The button
    // is still made, but carries no image.
    item(form, L"bad", 3, L"").set_image_index(16);
    update(form);
    auto& pocket = manager<MenuManagerImplPocket>(form);
    const auto bar = pocket.get_bar();
    ASSERT_EQ(shell::button_count(bar), 3u);
    EXPECT_EQ(pocket.get_image_count(), 16);
    EXPECT_EQ(pocket.get_image_size(), 16);
    EXPECT_EQ(shell::get_button(bar, 0)->image, pocket.get_first_image() + 4);
    // A button on the bar shows its text without the mnemonic sign.
    EXPECT_EQ(shell::get_button(bar, 1)->text, L"Tap");
    EXPECT_EQ(shell::get_button(bar, 2)->image, shell::kImageNone);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(shell::get_button(bar, i)->command, 100 + i);
    // One past the last command in use: three buttons starting from 100 take 100, 101 and 102.
    EXPECT_EQ(pocket.get_toolbar_count(), 103u);

    struct Case {
        uintptr_t command;
        const wchar_t* event;
    };
    // Probes both edges of that range: 99 and 103 lie just outside and do nothing, 100 and 102 are
    // the first and last buttons.
    for (Case c : {Case{0, nullptr}, Case{99, nullptr}, Case{100, L"command dot"},
                   Case{102, L"command bad"}, Case{103, nullptr}}) {
        SCOPED_TRACE(c.command);
        form.events.clear();
        pocket.handle_command(form, c.command, 0);
        EXPECT_EQ(form.events.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(form.events[0], c.event);
        }
    }
}

TEST_F(ManagerTest, ToolbarSeparatorsStandBetweenButtonsNeverAtTheEnd) {
    TestForm& form = make_form(Kind::PocketToolbar);
    item(form, L"a", 1, L"").set_separator_after(true);
    item(form, L"b", 2, L"");
    item(form, L"c", 3, L"").set_separator_after(true);
    update(form);
    const auto bar = manager<MenuManagerImplPocket>(form).get_bar();
    // Three buttons and one separator. The one asked for after the last button is dropped, as
    // nothing follows it.
    ASSERT_EQ(shell::button_count(bar), 4u);
    EXPECT_EQ(shell::get_button(bar, 0)->command, 100u);
    EXPECT_EQ(shell::get_button(bar, 1)->style, shell::kButtonStyleSeparator);
    EXPECT_EQ(shell::get_button(bar, 1)->image, shell::kImageNone);
    // The separator takes a place on the bar but no command number, so the button at index 2 has
    // 101 and not 102.
    EXPECT_EQ(shell::get_button(bar, 2)->command, 101u);
    EXPECT_EQ(shell::get_button(bar, 3)->command, 102u);
}

TEST_F(ManagerTest, HighResolutionScreenUsesTheLargeStrip) {
    use_device("pocketpc-old:480x640@192");
    TestForm& form = make_form(Kind::PocketToolbar);
    update(form);
    EXPECT_EQ(manager<MenuManagerImplPocket>(form).get_image_size(), 32);
    // The first form goes before the screen changes under it.
    forms.clear();
    use_device("pocketpc-old:240x320@131");
    TestForm& other = make_form(Kind::PocketToolbar);
    update(other);
    EXPECT_EQ(manager<MenuManagerImplPocket>(other).get_image_size(), 16);
}

TEST_F(ManagerTest, ToolbarDropDownIsFilledAsItOpensAndKeepsMnemonics) {
    TestForm& form = make_form(Kind::PocketToolbar);
    // What the form will offer when a submenu asks for its entries.
    form.submenu = {MenuItemInfo(L"x", L"&Beta"), MenuItemInfo(L"y", L"Gamma")};
    item(form, L"plain", 1, L"");
    item(form, L"sub", 2, L"", true);
    update(form);
    auto& pocket = manager<MenuManagerImplPocket>(form);
    const auto bar = pocket.get_bar();
    ASSERT_EQ(shell::button_count(bar), 2u);
    // A bit test, because the style may hold other flags too.
    EXPECT_NE(shell::get_button(bar, 1)->style & shell::kButtonStyleDropDown, 0);
    shell::PopupMenu* menu = shell::button_menu(bar, 1);
    ASSERT_NE(menu, nullptr);

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        // The menu travels as a number, as in the system's popup message. 101 is the command of
        // the button it hangs from: 100 plus index 1.
        pocket.handle_popup(form, reinterpret_cast<uintptr_t>(menu), 101);
        ASSERT_EQ(menu->size(), 2u);
        EXPECT_EQ(menu->entries()[0].label, L"&Beta");
        // Entries are numbered on from the bar: its two buttons have 100 and 101, so the entries
        // get 102 and 103.
        EXPECT_EQ(menu->entries()[0].command, 102u);
        EXPECT_EQ(menu->entries()[1].command, 103u);
        // Each opening replaces the commands of the one before.
        EXPECT_EQ(pocket.get_commands().size(), 104u);
    }
    form.events.clear();
    pocket.handle_command(form, 103, 0);
    EXPECT_EQ(form.events, (std::vector<std::wstring>{L"command y"}));
    // Numbers outside the bar's buttons open nothing.
    pocket.handle_popup(form, reinterpret_cast<uintptr_t>(menu), 99);
    // 102 is a valid command, but it belongs to an entry of the drop-down and not to a button, so
    // it has no menu to fill.
    pocket.handle_popup(form, reinterpret_cast<uintptr_t>(menu), 102);
    EXPECT_EQ(menu->size(), 2u);
}

TEST_F(ManagerTest, PocketSoftKeysDropDownWhenTheRecordHasEntries) {
    TestForm& form = make_form(Kind::PocketSoftKeys);
    item(form, L"play", 1, kPlacementOk);
    item(form, L"one", 2, L"");
    item(form, L"two", 3, L"");
    update(form);
    auto& pocket = manager<MenuManagerImplPocket>(form);
    // Soft-key bars draw from a list of their own; the first toolbar gets 121 instead.
    EXPECT_EQ(pocket.get_resource_id(), 1121u);
    const auto bar = pocket.get_bar();
    ASSERT_EQ(shell::button_count(bar), 2u);
    // The left key holds one item and acts directly. The right one gathers two and needs the
    // drop-down.
    EXPECT_EQ(shell::get_button(bar, 0)->style & shell::kButtonStyleDropDown, 0);
    EXPECT_NE(shell::get_button(bar, 1)->style & shell::kButtonStyleDropDown, 0);
    EXPECT_EQ(shell::get_button(bar, 1)->text, L"Menu");
    pocket.handle_command(form, 100, 0);
    shell::PopupMenu* menu = shell::button_menu(bar, 1);
    // The entries exist only after this call, so it has to come before any of them is chosen.
    pocket.handle_popup(form, reinterpret_cast<uintptr_t>(menu), 101);
    ASSERT_EQ(menu->size(), 2u);
    // The number is read from the entry and not written out, so the test checks that an entry
    // leads to its item whatever the numbering.
    pocket.handle_command(form, menu->entries()[1].command, 0);
    EXPECT_EQ(form.events, (std::vector<std::wstring>{L"command play", L"command two"}));
}

}  // namespace
