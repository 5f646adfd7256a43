// The down state, clicks and looks of buttons and check boxes, and buttons whose chooser gave
// them no implementation.
#include "ui/control_button.h"

#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/control_check_box.h"

namespace ui_test {
namespace {

using skinner::ControlButton;
using skinner::ControlButtonBase;
using skinner::ControlCheckBox;

// A real button on the rectangle from (10, 10) to (30, 20), with its centre at (20, 15), that logs
// each change of its down state. The number after the slash is the hint argument. Clicks go to the
// container's listener as usual.
class RecordingButton : public ControlButton {
public:
    RecordingButton(Container* c, const std::wstring& id) : ControlButton(c, id, skinner::NoSkin) {
        set_design_rect({10, 10}, {20, 10});
        set_rect({10, 10}, {20, 10});
    }
    void on_down_changed(bool down, bool hint) override {
        changes.push_back(std::wstring(down ? L"down" : L"up") + (hint ? L"/1" : L"/0"));
    }
    std::vector<std::wstring> changes;
};

class ButtonTest : public ::testing::Test {
protected:
    // The order of the members matters: the container is given pointers to the listener and the
    // menu layer, and the button lives in the container, so each is destroyed before what it uses.
    RecordingListener listener;
    TestMenuLayer menus;
    LayeredContainer box{&menus, nullptr, L"", &listener};
    RecordingButton button{&box, L"btn"};
    using Events = std::vector<std::wstring>;
};

TEST_F(ButtonTest, PressSlideOffReleaseOutsideDoesNotClick) {
    box.on_stylus_down({15, 15}, 0);
    box.on_stylus_move({50, 50});
    box.on_stylus_up({50, 50}, 0);
    EXPECT_TRUE(listener.events.empty());
    // A press and a slide off give exactly one down and one up. The up caused by the stylus
    // leaving has hint 0, unlike the up in the test where the focus moves away.
    EXPECT_EQ(button.changes, (Events{L"down/1", L"up/0"}));
}

TEST_F(ButtonTest, PressSlideOffAndBackReleaseInsideClicksAtTheReleasePoint) {
    box.on_stylus_down({15, 15}, 0);
    box.on_stylus_move({50, 50});
    // (25, 12) is inside the button again but differs from the press at (15, 15), so the expected
    // click shows that the release point is the one reported.
    box.on_stylus_move({25, 12});
    box.on_stylus_up({25, 12}, 0);
    EXPECT_EQ(listener.events, (Events{L"click btn 0 25 12"}));
}

TEST_F(ButtonTest, ADoubleTapClicksTwiceTheSecondWithTheFlag) {
    box.on_stylus_down({15, 15}, 0);
    box.on_stylus_up({15, 15}, 0);
    // The second argument marks the press and release of a double tap and comes back as the number
    // after the id in the click event.
    box.on_stylus_down({15, 15}, 1);
    box.on_stylus_up({15, 15}, 1);
    EXPECT_EQ(listener.events, (Events{L"click btn 0 15 15", L"click btn 1 15 15"}));
}

TEST_F(ButtonTest, EnterPressesAndItsReleaseClicksAtTheCentre) {
    box.set_activated(true);
    ASSERT_EQ(box.get_focused(), &button);
    EXPECT_TRUE(box.on_key_down(skinner::KEY_ENTER));
    EXPECT_TRUE(button.is_down());
    EXPECT_EQ(button.choose_look(), skinner::LOOK_PRESSED);
    EXPECT_TRUE(box.on_key_up(skinner::KEY_ENTER));
    // A key has no point of its own, so the click reports the centre: 10 + 20 / 2 = 20 and 10 + 10
    // / 2 = 15.
    EXPECT_EQ(listener.events, (Events{L"click btn 0 20 15"}));
    EXPECT_EQ(button.changes, (Events{L"down/1", L"up/0"}));
    EXPECT_FALSE(button.on_key_down(skinner::KEY_SPACE));
}

TEST_F(ButtonTest, EnterHeldWhileTheFocusMovesAwayDoesNotClick) {
    TestControl other(&box, L"other");
    box.set_activated(true);
    box.on_key_down(skinner::KEY_ENTER);
    // Losing the focus ends the down state at once and without a click. The key-up that follows
    // finds nothing held, so it cannot click either.
    box.set_focus(&other);
    box.on_key_up(skinner::KEY_ENTER);  // goes to the newly focused control
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(button.changes, (Events{L"down/1", L"up/1"}));
    EXPECT_FALSE(button.is_down());
}

TEST_F(ButtonTest, SetDownClicksOnceOnReleaseButNotWhenDisabled) {
    // The second call finds the button already down and changes nothing, so the pair gives one
    // click on release.
    button.set_down(true);
    button.set_down(true);
    button.set_down(false);
    EXPECT_EQ(listener.events, (Events{L"click btn 0 20 15"}));
    // A disabled button still goes down and up, as the last two entries of changes show, but its
    // release raises no click.
    button.set_enabled(false);
    button.set_down(true);
    button.set_down(false);
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(button.changes, (Events{L"down/0", L"up/0", L"down/0", L"up/0"}));
}

// Code and stylus hold the button independently. It goes up, and clicks, when the last holder lets
// go, and as that is the code here, the click reports the centre and not (15, 15).
TEST_F(ButtonTest, DownStaysWhileAnySourceHoldsIt) {
    button.set_down(true);
    box.on_stylus_down({15, 15}, 0);
    box.on_stylus_up({15, 15}, 0);  // still held by code: no click
    EXPECT_TRUE(button.is_down());
    EXPECT_TRUE(listener.events.empty());
    button.set_down(false);
    EXPECT_EQ(listener.events, (Events{L"click btn 0 20 15"}));
}

TEST_F(ButtonTest, ACommandCarryingTheIdClicksAndIsNotPassedOn) {
    button.on_command(L"other");
    EXPECT_TRUE(listener.events.empty());
    button.on_command(L"btn");
    EXPECT_EQ(listener.events, (Events{L"click btn 0 20 15"}));
    // An empty id takes no part in this: the command for btn does not click the nameless button,
    // and the count stays at the one click from before.
    RecordingButton nameless(&box, L"");
    nameless.on_command(L"btn");
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(ButtonTest, TheLookFollowsEnablingDownHoverAndFocus) {
    // Each step builds on the state the earlier ones left, so their order is part of the test.
    // Down wins over hover, and disabled wins over down.
    struct Step {
        const char* what;
        std::function<void()> act;
        int32_t look;
    };
    TestControl other(&box, L"other");
    box.set_activated(true);  // focuses the button
    const Step steps[] = {
        {"focused", [] {}, skinner::LOOK_NORMAL_FOCUS},
        {"hovered and focused", [&] { box.set_hovered(&button); }, skinner::LOOK_HIGHLIGHTED_FOCUS},
        {"hovered", [&] { box.set_focus(&other); }, skinner::LOOK_HIGHLIGHTED},
        {"down", [&] { button.set_down(true); }, skinner::LOOK_PRESSED},
        {"disabled", [&] { button.set_enabled(false); }, skinner::LOOK_DISABLED},
        {"plain",
         [&] {
             // The focus already went to the other control, so undoing the disabling, the press
             // and the hover leaves the plain look.
             button.set_enabled(true);
             button.set_down(false);
             box.set_hovered(nullptr);
         },
         skinner::LOOK_NORMAL},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(button.choose_look(), s.look) << s.what;
    }
}

TEST_F(ButtonTest, SetTextInvalidatesOnlyOnChangeAndTellsTheImplementation) {
    // An implementation that logs every text it is told of. The log belongs to the test and
    // outlives the button.
    class TextImpl : public skinner::ControlButtonImpl {
    public:
        TextImpl(ControlButtonBase* b, std::vector<std::wstring>* log)
            : ControlButtonImpl(b, true, true), log_(log) {}
        void text_changed(const std::wstring& t) override { log_->push_back(t); }

    private:
        std::vector<std::wstring>* log_;
    };
    std::vector<std::wstring> texts;
    // The layer asks this function for the implementation of each new button. It refers to locals
    // of the test, so it is taken away again before they go.
    menus.button_impl = [&](ControlButtonBase& b) {
        return std::make_unique<TextImpl>(&b, &texts);
    };
    RecordingButton b(&box, L"b");
    b.set_text(L"Play");
    b.set_text(L"Play");
    b.set_text(L"Stop");
    menus.button_impl = nullptr;
    // The repeated Play is missing: setting the text that is already there does not reach the
    // implementation.
    EXPECT_EQ(texts, (Events{L"Play", L"Stop"}));
    EXPECT_EQ(b.get_text(), L"Stop");
}

// A chooser that gives no implementation (what the platform tables do for BUTTON_SYSMENU).
TEST_F(ButtonTest, AButtonWithoutImplementationIsNotHitFocusedOrClicked) {
    // The chooser is in place only while the ghost is constructed, so the fixture's button keeps
    // its own implementation.
    menus.button_impl = [](ControlButtonBase&) { return nullptr; };
    RecordingButton ghost(&box, L"ghost");
    menus.button_impl = nullptr;
    // The constructor puts every RecordingButton at (10, 10), over the fixture's button. Away from
    // there, a hit at (105, 105) could only be the ghost.
    ghost.set_rect({100, 100}, {20, 20});
    EXPECT_EQ(ghost.get_impl(), nullptr);
    EXPECT_FALSE(ghost.hit_test({105, 105}));
    EXPECT_FALSE(ghost.wants_focus());
    EXPECT_EQ(box.control_at({105, 105}), nullptr);
    ghost.on_command(L"ghost");
    ghost.set_down(true);
    ghost.set_down(false);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(ButtonTest, TheImplementationDecidesFocusAndIsChosenAgainOnWantFocus) {
    int chosen = 0;
    menus.button_impl = [&](ControlButtonBase& b) {
        ++chosen;
        // Like the phone tables: a button that wants no focus stays drawn.
        return std::make_unique<skinner::ControlButtonImpl>(&b, true, b.get_want_focus_flag());
    };
    RecordingButton b(&box, L"b");
    const int after_construction = chosen;
    // Whether the button wants the focus can change which implementation suits it, so the layer is
    // asked a third time and the new one takes the flag as it now is.
    b.set_want_focus(false);
    menus.button_impl = nullptr;
    EXPECT_EQ(after_construction, 2);  // the constructor, then its set_want_focus
    EXPECT_EQ(chosen, 3);
    EXPECT_FALSE(b.wants_focus());
    EXPECT_FALSE(b.get_impl()->is_focusable());
}

class CheckBoxTest : public ::testing::Test {
protected:
    RecordingListener listener;
    // The check box is tested without a skin and without a menu layer; its rectangle and texts
    // come from the test.
    Container box{nullptr, nullptr, L"", &listener};
    ControlCheckBox check{&box, L"chk", skinner::NoSkin};
};

TEST_F(CheckBoxTest, AClickTogglesAndShowsTheTextOfTheState) {
    check.set_rect({0, 0}, {10, 10});
    // set_text fills the texts of both states, so it has to come before the checked text is set,
    // or it would overwrite it.
    check.set_text(L"Off");
    check.set_state_text(L"On", true);
    EXPECT_EQ(check.get_text(), L"Off");
    box.on_stylus_down({5, 5}, 0);
    box.on_stylus_up({5, 5}, 0);
    EXPECT_TRUE(check.is_checked());
    EXPECT_EQ(check.get_text(), L"On");
    EXPECT_EQ(listener.events, (std::vector<std::wstring>{L"click chk 0 5 5"}));
    box.on_stylus_down({5, 5}, 0);
    box.on_stylus_up({5, 5}, 0);
    EXPECT_FALSE(check.is_checked());
    EXPECT_EQ(check.get_text(), L"Off");
}

TEST_F(CheckBoxTest, SetTextGivesBothStatesTheSameText) {
    check.set_state_text(L"On", true);
    // This replaces the checked text given just before, so the state no longer makes a difference
    // to what is shown.
    check.set_text(L"Same");
    check.set_checked(true);
    EXPECT_EQ(check.get_text(), L"Same");
    EXPECT_EQ(check.get_checked_text(), L"Same");
}

TEST_F(CheckBoxTest, SetStateTextShowsTheCurrentStatesText) {
    check.set_checked(true);
    // The box is checked, so this text shows at once, while the unchecked one set next waits until
    // the state changes.
    check.set_state_text(L"Stop", true);
    check.set_state_text(L"Play", false);
    EXPECT_EQ(check.get_text(), L"Stop");
    check.set_checked(false);
    EXPECT_EQ(check.get_text(), L"Play");
}

}  // namespace
}  // namespace ui_test
