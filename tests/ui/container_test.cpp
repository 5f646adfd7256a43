// Registration, z-order, anchor layout, focus moves, key and stylus routing of a container,
// on skin-less controls.
#include "ui/container.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/bitmap.h"
#include "platform/draw_context.h"
#include "runtime/fatal_error.h"
#include "skin/canvas.h"
#include "tests/support/case_name.h"
#include "tests/ui/ui_test_support.h"

namespace ui_test {
namespace {

using skinner::KeyCode;

// Controls made in a test body register with box and, as locals, are destroyed before the fixture
// and its box. Those given &journal write what happens to them there, so a test can compare whole
// sequences.
class ContainerTest : public ::testing::Test {
protected:
    Container box{nullptr, nullptr, L"", &listener};
    RecordingListener listener;
    std::vector<std::wstring> journal;
};

// The handlers are called directly on the control, and the full list is compared, so an event that
// should stop at the control would show up as an extra entry. The same on_focus_request that ends
// at a control does reach the listener when called on the container.
TEST_F(ContainerTest, EventsOfAControlBubbleToTheListenerExceptTheQuietOnes) {
    TestControl c(&box, L"c", &journal);
    c.on_click(&c, ClickInfo{1, 2, 3});
    c.on_command(L"go");
    c.on_changed(&c);
    c.on_selection_changed(&c);
    c.reserved_event_2(4, 5);
    c.reserved_event_1(6, 7);  // a "nothing" row: stops at the control
    c.on_focus_request();      // the control default does nothing
    const std::vector<std::wstring> expected{L"click c 1 2 3", L"command go", L"changed c",
                                             L"selection c", L"reserved2 4 5"};
    EXPECT_EQ(listener.events, expected);
    box.on_focus_request();
    EXPECT_EQ(listener.events.back(), L"focus_request");
}

// Both controls cover the same rectangle, so only the order decides. Painting goes from back to
// front and hit testing from front to back: b, registered later, is painted last and hit first.
TEST_F(ContainerTest, EqualZOrdersPaintInRegistrationOrderAndTheLaterIsHitFirst) {
    TestControl a(&box, L"a", &journal);
    TestControl b(&box, L"b", &journal);
    a.place({0, 0}, {10, 10});
    b.place({0, 0}, {10, 10});
    a.record_paint = b.record_paint = true;
    EXPECT_EQ(box.control_at({5, 5}), &b);
    platform::Bitmap bitmap(20, 20);
    platform::DrawContext dc(&bitmap);
    skinner::CanvasImpl canvas(dc, {0, 0}, {20, 20});
    // Cleared so that only the paint calls are compared, not what was written during setup.
    journal.clear();
    box.paint_controls(canvas, {0, 0}, {20, 20});
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a paint", L"b paint"}));

    // Above the default of 0, so a moves past b to the end of the list, which is both the last
    // painted and the first hit.
    a.set_zorder(1);
    EXPECT_EQ(box.control_at({5, 5}), &a);
    EXPECT_EQ(box.get_controls().back(), &a);
}

// Of three controls only a may paint: b lies beside the clip and c is hidden inside it.
TEST_F(ContainerTest, PaintingSkipsHiddenControlsAndThoseOutsideTheClip) {
    TestControl a(&box, L"a", &journal);
    TestControl b(&box, L"b", &journal);
    TestControl c(&box, L"c", &journal);
    a.place({0, 0}, {10, 10});
    b.place({10, 0}, {10, 10});  // touches the clip's right edge only
    c.place({0, 0}, {10, 10});
    c.set_visible(false);
    a.record_paint = b.record_paint = c.record_paint = true;
    platform::Bitmap bitmap(30, 30);
    platform::DrawContext dc(&bitmap);
    skinner::CanvasImpl canvas(dc, {0, 0}, {30, 30});
    journal.clear();
    // The canvas covers 30 by 30, so it is this clip rectangle and not the canvas that keeps b
    // out. The clip ends at x = 10, where b begins, and a shared edge is no overlap.
    box.paint_controls(canvas, {0, 0}, {10, 10});
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a paint"}));
}

// The comparison is case-sensitive, and a miss gives nullptr.
TEST_F(ContainerTest, FindControlMatchesTheIdExactly) {
    TestControl a(&box, L"Play");
    EXPECT_EQ(box.find_control(L"Play"), &a);
    EXPECT_EQ(box.find_control(L"play"), nullptr);
}

// Empty ids are exempt from the check for duplicates that otherwise ends the program.
TEST_F(ContainerTest, ControlsWithEmptyIdsMayBeRegisteredTwice) {
    TestControl a(&box, L"");
    TestControl b(&box, L"");
    EXPECT_EQ(box.get_controls().size(), 2u);
}

// The block runs in a child process, which must exit with the fatal status and print the message.
// Everything is built inside the block, so the test process itself never registers a duplicate.
// The suite name ends in DeathTest, which makes googletest run it before the ordinary suites.
TEST(ContainerDeathTest, ADuplicateIdEndsTheProgram) {
    EXPECT_EXIT(
        {
            Container box(nullptr, nullptr, L"", nullptr);
            TestControl a(&box, L"ok");
            TestControl b(&box, L"ok");
        },
        ::testing::ExitedWithCode(os::kFatalExitStatus), "already exists in container");
}

// Growing a container from design width 100 to 140 (and its height likewise).
struct LayoutCase {
    const char* name;
    int32_t anchor;
    // One number serves both axes, so each case tests x and y with the same figures.
    int32_t pos, size;      // design
    int32_t design_extent;  // the container's design width
    // Relative to the container's origin; the test adds the origin itself.
    int32_t want_pos, want_size;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// layout_control is static and answers through pos and size, so box is needed only as the
// control's owner and is not resized. The expected values hold for a container 40 larger than its
// design.
TEST_P(LayoutTest, PlacesByTheAnchorOnBothAxes) {
    const LayoutCase& c = GetParam();
    Container box(nullptr, nullptr, L"", nullptr);
    TestControl ctl(&box, L"c");
    ctl.design({c.pos, c.pos}, {c.size, c.size});
    ctl.anchor(c.anchor, c.anchor);
    Point pos, size;
    const int32_t grown = c.design_extent == 0 ? 40 : c.design_extent + 40;
    // The origin differs by axis, 5 and 7, so mixing up x and y or forgetting the origin gives a
    // wrong position.
    Container::layout_control(ctl, {c.design_extent, c.design_extent}, {5, 7}, {grown, grown}, pos,
                              size);
    EXPECT_EQ(pos, (Point{5 + c.want_pos, 7 + c.want_pos}));
    EXPECT_EQ(size, (Point{c.want_size, c.want_size}));
}

// Traced for growth from 100 to 140: MAX_SIDE moves by the full 40, 80 to 120; BOTH_SIDE keeps 10
// and widens 60 to 100; RATIO multiplies by 140/100, 50 to 70 and 20 to 28; CENTER moves by half
// the growth, 40 to 60. A design extent of 0 leaves RATIO nothing to divide by, hence the fallback
// rows.
INSTANTIATE_TEST_SUITE_P(
    Anchors, LayoutTest,
    ::testing::Values(
        LayoutCase{"MinSideKeepsPositionAndSize", skinner::MIN_SIDE, 80, 20, 100, 80, 20},
        LayoutCase{"MaxSideMovesWithTheFarEdge", skinner::MAX_SIDE, 80, 20, 100, 120, 20},
        LayoutCase{"BothSidesStretch", skinner::BOTH_SIDE, 10, 60, 100, 10, 100},
        LayoutCase{"RatioScalesPositionAndSize", skinner::RATIO, 50, 20, 100, 70, 28},
        LayoutCase{"CenterKeepsTheControlCentred", skinner::CENTER, 40, 20, 100, 60, 20},
        LayoutCase{"AnUnknownAnchorIsMinSide", 7, 30, 20, 100, 30, 20},
        // Zero design extents: RATIO and CENTER fall back to MIN_SIDE.
        LayoutCase{"RatioWithoutADesignExtentIsMinSide", skinner::RATIO, 50, 20, 0, 50, 20},
        LayoutCase{"CenterWithoutADesignExtentIsMinSide", skinner::CENTER, 40, 20, 0, 40, 20}),
    test_support::CaseName{});

// Unknown text is no error: other case and the empty string give MIN_SIDE, the same fallback that
// an unknown anchor number gets in the layout.
TEST(AnchorText, OnlyTheExactNamesCount) {
    EXPECT_EQ(skinner::anchor_from_text(L"RATIO"), skinner::RATIO);
    EXPECT_EQ(skinner::anchor_from_text(L"ratio"), skinner::MIN_SIDE);
    EXPECT_EQ(skinner::anchor_from_text(L"CENTER"), skinner::CENTER);
    EXPECT_EQ(skinner::anchor_from_text(L""), skinner::MIN_SIDE);
}

// A control whose preferred size the test sets directly; it is zero until then.
class PreferringControl : public TestControl {
public:
    using TestControl::TestControl;
    Point get_preferred_size() override { return preferred; }
    Point preferred{};
};

// On x the stretched control prefers 90 against a design width of 60, which gives 30. On y it also
// prefers 30 more, but that axis is anchored to MIN_SIDE, so it adds nothing.
TEST_F(ContainerTest, RequiredSizeGrowsByWhatStretchedControlsPrefer) {
    PreferringControl wide(&box, L"wide");
    wide.design({0, 0}, {60, 20});
    wide.anchor(skinner::BOTH_SIDE, skinner::MIN_SIDE);
    wide.preferred = {90, 50};
    PreferringControl fixed(&box, L"fixed");
    fixed.design({0, 0}, {10, 10});
    fixed.preferred = {500, 500};  // not stretched: ignored
    EXPECT_EQ(box.required_size(), (Point{30, 0}));
}

// Candidates in the order b, a, c; a hidden control is never one.
struct FocusCase {
    const char* name;
    const wchar_t* focused;  // nullptr: none
    bool forward;
    const wchar_t* want;
    // False when the move passed the end and wrapped. The focus has moved in that case too.
    bool want_result;
};

class FocusMoveTest : public ::testing::TestWithParam<FocusCase> {};

// box is never activated here, so moving the focus does not depend on activation.
TEST_P(FocusMoveTest, MovesByTabOrderAndReportsAWrap) {
    const FocusCase& fc = GetParam();
    Container box(nullptr, nullptr, L"", nullptr);
    TestControl a(&box, L"a"), b(&box, L"b"), c(&box, L"c"), hidden(&box, L"hidden");
    // Equal tab orders keep the z-order: b, a, c.
    b.set_zorder(-1);
    c.set_zorder(1);
    hidden.set_visible(false);
    // A null entry leaves the container as built, with no focus. A hidden control can still be
    // given the focus by set_focus, which one case uses.
    if (fc.focused)
        box.set_focus(box.find_control(fc.focused));
    EXPECT_EQ(box.move_focus(fc.forward), fc.want_result);
    // Has to hold before the next line reads the id through the pointer.
    ASSERT_NE(box.get_focused(), nullptr);
    EXPECT_EQ(box.get_focused()->get_id(), fc.want);
}

// A focused control that is not a candidate counts like no focus: the move starts at the first and
// reports true, because nothing was wrapped.
INSTANTIATE_TEST_SUITE_P(
    Moves, FocusMoveTest,
    ::testing::Values(FocusCase{"ForwardFromNoFocusToTheFirst", nullptr, true, L"b", true},
                      FocusCase{"ForwardToTheNext", L"b", true, L"a", true},
                      FocusCase{"ForwardFromTheLastWrapsToTheFirst", L"c", true, L"b", false},
                      FocusCase{"BackwardFromTheFirstWrapsToTheLast", L"b", false, L"c", false},
                      FocusCase{"BackwardToThePrevious", L"a", false, L"b", true},
                      FocusCase{"BackwardFromNoFocusToTheLast", nullptr, false, L"c", true},
                      FocusCase{"ForwardFromAHiddenControlToTheFirst", L"hidden", true, L"b",
                                true}),
    test_support::CaseName{});

// Without candidates move_focus returns false just as for a wrap, so the result alone does not
// tell the two apart; get_focused does.
TEST_F(ContainerTest, AContainerWithoutCandidatesEndsWithNoFocus) {
    TestControl a(&box, L"a");
    box.set_focus(&a);
    a.set_want_focus(false);  // refusing while focused moves the focus on: to nobody
    EXPECT_EQ(box.get_focused(), nullptr);
    EXPECT_FALSE(box.move_focus(true));
    EXPECT_EQ(box.get_focused(), nullptr);
}

// set_focus on an inactive container is only remembered: a hears nothing and is_focused stays
// false until activation. When the focus moves, the old control is told before the new one, and
// deactivating tells the current one that it lost it.
TEST_F(ContainerTest, OnlyAnActiveContainerShowsFocusChanges) {
    TestControl a(&box, L"a", &journal), b(&box, L"b", &journal);
    box.set_focus(&a);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(a.is_focused());
    box.set_activated(true);
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a gained"}));
    EXPECT_TRUE(a.is_focused());
    box.set_focus(&b);
    box.set_activated(false);
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a gained", L"a lost", L"b gained", L"b lost"}));
}

// Activation both chooses a control and announces the focus, but the control must hear of it once
// and not twice.
TEST_F(ContainerTest, ActivationWithoutFocusFocusesTheFirstCandidateOnce) {
    TestControl a(&box, L"a", &journal), b(&box, L"b", &journal);
    box.set_activated(true);
    EXPECT_EQ(box.get_focused(), &a);
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a gained"}));
}

// The setters move the focus themselves, without a call to move_focus. The next candidate is
// chosen from what is visible and enabled at that moment.
TEST_F(ContainerTest, HidingOrDisablingTheFocusedControlMovesTheFocusOn) {
    TestControl a(&box, L"a"), b(&box, L"b");
    box.set_focus(&a);
    a.set_visible(false);
    EXPECT_EQ(box.get_focused(), &b);
    b.set_enabled(false);
    EXPECT_EQ(box.get_focused(), nullptr);  // a is hidden, b disabled: nobody is left
    a.set_visible(true);                    // becoming visible with no focus takes it
    EXPECT_EQ(box.get_focused(), &a);
}

// What a control reports is its own flag combined with the container's, and it is told only when
// that combination changes. Five calls therefore leave two entries: the first hiding of a and the
// disabling of the container.
TEST_F(ContainerTest, VisibilityAndEnablingReportEffectiveChanges) {
    TestControl a(&box, L"a", &journal);
    a.set_visible(false);
    a.set_visible(false);
    box.set_enabled(false);  // a's own flag is set: it hears the container's change
    a.set_enabled(false);    // effective state stays false: nothing
    box.set_shown(false);    // a's own visible flag is clear: not told
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a visible 0", L"a enabled 0"}));
    EXPECT_FALSE(a.is_enabled());
    EXPECT_FALSE(a.is_visible());
}

// The return value says whether the key was handled, not whether the focus moved: a wrap moves it
// and still returns false.
TEST_F(ContainerTest, TabAndArrowKeysMoveTheFocusAndAWrapIsUnhandled) {
    TestControl a(&box, L"a"), b(&box, L"b");
    EXPECT_TRUE(box.on_key_down(skinner::KEY_DOWN));  // no focus: the first, handled
    EXPECT_EQ(box.get_focused(), &a);
    EXPECT_TRUE(box.on_key_down(skinner::KEY_TAB));
    EXPECT_EQ(box.get_focused(), &b);
    EXPECT_FALSE(box.on_key_down(skinner::KEY_TAB));  // wraps to a: unhandled
    EXPECT_EQ(box.get_focused(), &a);
    EXPECT_FALSE(box.on_key_down(skinner::KEY_UP));  // a is first: wraps to b
    EXPECT_EQ(box.get_focused(), &b);
    // From b a step back would reach a without a wrap and return true, so false shows that this
    // key does not move the focus.
    EXPECT_FALSE(box.on_key_down(skinner::KEY_LEFT));
}

// Without handles_keys the same key would move the focus to b. A control that handles a key stops
// the container from acting on it. The 7 is how KEY_DOWN appears in the journal.
TEST_F(ContainerTest, TheFocusedControlSeesKeysFirst) {
    TestControl a(&box, L"a", &journal), b(&box, L"b");
    box.set_focus(&a);
    a.handles_keys = true;
    EXPECT_TRUE(box.on_key_down(skinner::KEY_DOWN));
    EXPECT_EQ(box.get_focused(), &a);
    EXPECT_EQ(journal.back(), L"a key 7");
}

// Two controls with a gap: a covers x 0 to 9 and b x 20 to 29, so {5, 5} hits a, {25, 5} hits b
// and {50, 50} nothing. Both are members of the derived class, so they are created after box and
// destroyed before it.
class StylusTest : public ContainerTest {
protected:
    void SetUp() override {
        a.place({0, 0}, {10, 10});
        b.place({20, 0}, {10, 10});
        // Drops what placing the controls may have written, so each test starts from an empty
        // journal.
        journal.clear();
    }
    TestControl a{&box, L"a", &journal};
    TestControl b{&box, L"b", &journal};
};

// The control is entered before it gets the press. It also takes the focus, but the container is
// inactive, so no "gained" appears.
TEST_F(StylusTest, APressCapturesHoversAndFocusesTheControl) {
    box.on_stylus_down({5, 5}, 0);
    EXPECT_EQ(box.get_captured(), &a);
    EXPECT_EQ(box.get_hovered(), &a);
    EXPECT_EQ(box.get_focused(), &a);
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a enter", L"a down 5,5 0"}));
}

// {25, 5} lies inside b, yet b hears nothing while a holds the capture: both the move and the
// release go to a.
TEST_F(StylusTest, DragAndReleaseOutsideGoToThePressedControl) {
    box.on_stylus_down({5, 5}, 1);
    box.on_stylus_move({25, 5});
    box.on_stylus_up({25, 5}, 1);
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a enter", L"a down 5,5 1", L"a move 25,5",
                                                  L"a up 25,5 1"}));
    EXPECT_EQ(box.get_captured(), nullptr);
    EXPECT_EQ(box.get_hovered(), &a);  // the hover moves with the next free move
    box.on_stylus_move({25, 5});
    EXPECT_EQ(box.get_hovered(), &b);
    // Only the last entry is checked, because the change of hover may write entries of its own
    // before the move.
    EXPECT_EQ(journal.back(), L"b move 25,5");
}

// The hover is put on a first so that its loss can be seen. The journal is cleared after b is
// disabled, since that writes an entry too.
TEST_F(StylusTest, ADisabledControlGetsNoPressAndClearsTheHover) {
    box.on_stylus_move({5, 5});
    ASSERT_EQ(box.get_hovered(), &a);
    b.set_enabled(false);
    journal.clear();
    box.on_stylus_down({25, 5}, 0);
    EXPECT_EQ(box.get_captured(), nullptr);
    EXPECT_EQ(box.get_hovered(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a leave"}));
    box.on_stylus_up({25, 5}, 0);  // the lost press has no release either
    EXPECT_EQ(journal.size(), 1u);
}

// The release happens over a, but a was not pressed, and a release is delivered only to a captured
// control.
TEST_F(StylusTest, APressOnNothingIsLost) {
    box.on_stylus_down({50, 50}, 0);
    box.on_stylus_up({5, 5}, 0);
    EXPECT_TRUE(journal.empty());
}

// Only button 0 was pressed, yet all three kinds of release arrive, at the last known position 7,8
// and not at the press point 5,5. They come after the leave and before the enabled changes, which
// follow in the order of registration.
TEST_F(StylusTest, DisablingTheContainerReleasesEveryButtonOfTheCapturedControl) {
    box.on_stylus_down({5, 5}, 0);
    box.on_stylus_move({7, 8});
    journal.clear();
    box.set_enabled(false);
    EXPECT_EQ(box.get_captured(), nullptr);
    EXPECT_EQ(box.get_hovered(), nullptr);
    const std::vector<std::wstring> expected{L"a leave",       L"a up 7,8 0",  L"a aux_up 7,8",
                                             L"a hold_up 7,8", L"a enabled 0", L"b enabled 0"};
    EXPECT_EQ(journal, expected);
}

// Created with new so that it can be destroyed in the middle of a press; the container does not
// delete it. Its destructor has to clear capture, hover and focus. The focus is not handed on to a
// or b, unlike when a control is hidden. The later release and move at the same spot must find
// nothing.
TEST_F(StylusTest, DeletingThePressedControlLeavesNoDanglingCapture) {
    auto* doomed = new TestControl(&box, L"doomed");
    doomed->place({40, 0}, {10, 10});
    box.on_stylus_down({45, 5}, 0);
    ASSERT_EQ(box.get_captured(), doomed);
    delete doomed;
    EXPECT_EQ(box.get_captured(), nullptr);
    EXPECT_EQ(box.get_hovered(), nullptr);
    EXPECT_EQ(box.get_focused(), nullptr);
    box.on_stylus_up({45, 5}, 0);
    box.on_stylus_move({45, 5});
    EXPECT_EQ(box.get_hovered(), nullptr);
}

class SelfDeletingControl : public TestControl {
public:
    using TestControl::TestControl;
    // After this the object is gone, so the container may not touch the control once the handler
    // returns. Instances must come from new and must not be deleted by the test as well.
    void on_stylus_up(Point, uint8_t) override { delete this; }
};

// The control leaves the container while its release is still being dispatched. The second press
// proves that the capture and the list of controls are still usable.
TEST_F(StylusTest, AControlMayDeleteItselfInsideItsReleaseHandler) {
    auto* doomed = new SelfDeletingControl(&box, L"doomed");
    doomed->place({40, 0}, {10, 10});
    box.on_stylus_down({45, 5}, 0);
    box.on_stylus_up({45, 5}, 0);
    EXPECT_EQ(box.find_control(L"doomed"), nullptr);
    EXPECT_EQ(box.get_captured(), nullptr);
    box.on_stylus_down({5, 5}, 0);  // routing still works
    EXPECT_EQ(box.get_captured(), &a);
}

// The hook runs inside dispatch_timer, so the list of controls shrinks while a tick is being
// handled. b has a timer as well and must not be reached after it is deleted.
TEST_F(ContainerTest, ATimerTickThatDeletesAnotherControlSkipsIt) {
    TestControl a(&box, L"a", &journal);
    auto* b = new TestControl(&box, L"b", &journal);
    a.set_timer(0.1);
    b->set_timer(0.1);
    a.on_timer_hook = [&] { delete b; };
    box.dispatch_timer(a.get_timer_id());
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a timer"}));
    EXPECT_EQ(box.get_controls().size(), 1u);
}

// Setting a timer again gives a new id even for the same interval, and a tick is matched by id, so
// one still under way for the old timer has no effect. An id of 0 means no timer: dispatching 0
// must not match a control whose timer was killed.
TEST_F(ContainerTest, ANewTimerReplacesTheOldOneWhoseTicksAreIgnored) {
    TestControl a(&box, L"a", &journal);
    a.set_timer(0.5);
    const uint32_t first = a.get_timer_id();
    a.set_timer(0.5);
    const uint32_t second = a.get_timer_id();
    EXPECT_NE(first, second);
    EXPECT_NE(second, 0u);
    box.dispatch_timer(first);
    EXPECT_TRUE(journal.empty());
    box.dispatch_timer(second);
    EXPECT_EQ(journal, (std::vector<std::wstring>{L"a timer"}));
    a.kill_timer();
    EXPECT_EQ(a.get_timer_id(), 0u);
    box.dispatch_timer(0);
    EXPECT_EQ(journal.size(), 1u);
}

// Position 10,20 and size 5 cover x 10 to 14 and y 20 to 24. The first pixel past either edge is
// outside, so neighbouring controls do not overlap.
TEST_F(ContainerTest, HitTestIsHalfOpen) {
    TestControl a(&box, L"a");
    a.place({10, 20}, {5, 5});
    EXPECT_TRUE(a.hit_test({10, 20}));
    EXPECT_TRUE(a.hit_test({14, 24}));
    EXPECT_FALSE(a.hit_test({15, 20}));
    EXPECT_FALSE(a.hit_test({10, 25}));
}

// The control keeps its design offset of 3,4 from the new origin 100,200. The centre uses
// whole-number halves, 11 / 2 = 5 and 7 / 2 = 3, so the click lands at 108,207.
TEST_F(ContainerTest, SetRectLaysOutFromTheNewOriginAndTheProgrammaticClickIsTheCentre) {
    TestControl a(&box, L"a");
    a.design({3, 4}, {11, 7});
    box.set_rect({100, 200}, {50, 50});
    EXPECT_EQ(a.get_position(), (Point{103, 204}));
    const ClickInfo click = a.programmatic_click_info();
    EXPECT_EQ(click.x, 103 + 5);
    EXPECT_EQ(click.y, 204 + 3);
    EXPECT_EQ(click.double_click, 0);
}

}  // namespace
}  // namespace ui_test
