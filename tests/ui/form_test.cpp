// Forms of the test skin in this process: creation from the skin, placement, painting and the
// looks, stylus and keys through the form window's messages, the modal loop, closing.
#include "ui/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/cursor.h"
#include "platform/draw_context.h"
#include "platform/input.h"
#include "platform/shell/shell.h"
#include "platform/virtual_keys.h"
#include "runtime/device_queries.h"
#include "runtime/fatal_error.h"
#include "skin/canvas.h"
#include "tests/support/case_name.h"
#include "tests/ui/skin_form_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/control_button_impl.h"
#include "ui/control_factory.h"
#include "ui/control_frame.h"
#include "ui/control_panel.h"
#include "ui/control_picture.h"

namespace ui_test {
namespace {

using Events = std::vector<std::wstring>;

// One axis of the placement: required is the extent the form needs and current the one it has,
// coord is where it stands and position where the skin wants it. The work area and the reference
// are each given as origin and extent.
struct PlaceCase {
    const char* name;
    int32_t mode;
    int32_t required, current, coord, position, work_origin, work, ref_origin, ref;
    int32_t want_extent, want_coord;
};

class PlaceAxisTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceAxisTest, PlacesOneAxisByItsMode) {
    const PlaceCase& c = GetParam();
    const skinner::AxisPlacement got =
        skinner::place_axis(c.mode, c.required, c.current, c.coord, c.position, c.work_origin,
                            c.work, c.ref_origin, c.ref);
    EXPECT_EQ(got.extent, c.want_extent);
    EXPECT_EQ(got.coord, c.want_coord);
}

// Centring adds half of the spare room to the origin: 26 + (268 - 100) / 2 = 110. The spare room
// may be negative, so (240 - 300) / 2 = -30 lets a wide window stick out evenly on both sides. At
// the end of the area it is 10 + 240 - 100 = 150. Mode 0 takes the required extent and the set
// position, while an unknown mode keeps the current extent and coordinate.
INSTANTIATE_TEST_SUITE_P(
    Modes, PlaceAxisTest,
    ::testing::Values(
        PlaceCase{"AtItsPosition", 0, 200, 210, 5, 7, 0, 240, 0, 240, 200, 7},
        PlaceCase{"CentredInTheWorkArea", 1, 200, 200, 5, 7, 0, 240, 0, 240, 200, 20},
        PlaceCase{"CentredInAWorkAreaAwayFromTheOrigin", 1, 100, 100, 5, 7, 26, 268, 0, 0, 100,
                  110},
        PlaceCase{"CentredAndWiderThanTheWorkArea", 1, 300, 300, 5, 7, 0, 240, 0, 240, 300, -30},
        PlaceCase{"CentredOnItsReference", 2, 100, 100, 5, 7, 0, 240, 50, 120, 100, 60},
        PlaceCase{"FillsTheWorkArea", 3, 100, 100, 5, 7, 10, 240, 0, 0, 240, 10},
        PlaceCase{"FillsTheWorkAreaOrKeepsALargerExtent", 3, 300, 300, 5, 7, 10, 240, 0, 0, 300,
                  10},
        PlaceCase{"AtTheStartOfTheWorkArea", 4, 100, 100, 5, 7, 10, 240, 0, 0, 100, 10},
        PlaceCase{"AtTheEndOfTheWorkArea", 5, 100, 100, 5, 7, 10, 240, 0, 0, 100, 150},
        PlaceCase{"AnUnknownModeKeepsTheWindowAsItIs", 7, 100, 230, 5, 7, 10, 240, 0, 0, 230, 5}),
    test_support::CaseName{});

class FormTest : public SkinFormTest {};

// A form made without the program's menu layer would silently get menus that do nothing.
TEST_F(FormTest, AFormWithoutAMenuLayerFailsInADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds do not check";
#else
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The form is constructed in a child process, which is expected to die with a message that
    // contains these words. The test process itself goes on.
    EXPECT_DEATH(UiTestForm(nullptr, &skin), "menu layer");
#endif
}

TEST_F(FormTest, TheCreationListMakesTheAutomaticControlsInOrder) {
    UiTestForm form(&menus, &skin);
    const char* const names[] = {"btnOne",  "btnTwo",   "pnl", "frmWrap", "frmSep",
                                 "picLogo", "btnThree", "chk", "prog"};
    for (const char* n : names) {
        // The names are plain ASCII, so widening them character by character gives the right id.
        const std::wstring id(n, n + std::strlen(n));
        EXPECT_NE(form.find_control(id), nullptr) << n;
    }
    auto* panel = dynamic_cast<skinner::ControlPanel*>(form.find_control(L"pnl"));
    ASSERT_NE(panel, nullptr);
    // A nested control is registered with the panel's own container, so the search has to start
    // there.
    EXPECT_NE(panel->get_container()->find_control(L"btnIn1"), nullptr);
    EXPECT_EQ(form.find_control(L"btnIn1"), nullptr);  // nested, not the form's
    auto* sep = dynamic_cast<skinner::ControlFrame*>(form.find_control(L"frmSep"));
    ASSERT_NE(sep, nullptr);
    EXPECT_EQ(sep->get_lines(), (Events{L"one", L"two"}));
}

TEST_F(FormTest, APanelWithoutAUsableTemplateHasOnlyItsBackground) {
    Container box(nullptr, &skin, L"UiTest", nullptr);
    for (const wchar_t* name : {L"pnlMissing", L"pnlEmpty"}) {
        // Both nodes leave the nested container without a form name and without controls. The
        // panel itself still works: its background is loaded and it can be hit.
        skinner::ControlPanel panel(&box, name, skinner::FromForm);
        EXPECT_TRUE(panel.get_container()->get_controls().empty()) << name;
        EXPECT_EQ(panel.get_container()->get_form_name(), L"") << name;
        EXPECT_NE(panel.get_background().bitmap(), nullptr) << name;
        EXPECT_TRUE(panel.hit_test({5, 5})) << name;
    }
}

// One chain of panels whose templates lead back to a form already being built. Levels are counted
// from the form at the top, which is not included.
struct LoopCase {
    const char* name;
    const wchar_t* form;
    int built_levels;       // templates built below the form before the loop is cut
    const wchar_t* cut_at;  // the panel that shows only its background
};

class PanelLoopTest : public SkinFormTest, public ::testing::WithParamInterface<LoopCase> {
protected:
    // Follows the first panel of each level down to the one whose template was not built.
    static skinner::ControlPanel* cut_panel(Container& top, int& levels) {
        // Every container with a form name below the top counts as a level. An empty name marks
        // the panel where building was cut. The result is null when some level has no panel at
        // all.
        levels = 0;
        for (Container* c = &top;;) {
            skinner::ControlPanel* panel = nullptr;
            for (Control* ctl : c->get_controls()) {
                // Keeps the first panel found, so later ones on the same level are not followed.
                panel = panel != nullptr ? panel : dynamic_cast<skinner::ControlPanel*>(ctl);
            }
            if (panel == nullptr)
                return nullptr;
            if (panel->get_container()->get_form_name().empty())
                return panel;
            ++levels;
            c = panel->get_container();
        }
    }
    // The ASSERT here only leaves this helper, so the caller goes on after a failure.
    void expect_cut(Container& top) {
        const LoopCase& c = GetParam();
        int levels = 0;
        skinner::ControlPanel* panel = cut_panel(top, levels);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(levels, c.built_levels);
        EXPECT_EQ(panel->get_id(), c.cut_at);
        EXPECT_TRUE(panel->get_container()->get_controls().empty());
        EXPECT_NE(panel->get_background().bitmap(), nullptr);
    }
};

TEST_P(PanelLoopTest, ATemplateIsBuiltOnceOnThePathFromTheForm) {
    Container top(nullptr, &skin, GetParam().form, nullptr);
    top.create_own_controls();
    expect_cut(top);
    // The second build must be cut at the same place. If forms visited by the first build were
    // still remembered, the cut would come too early.
    top.reload();
    expect_cut(top);
}

// From LoopTop two templates are built before a form repeats. Starting at LoopFirst, which is
// already inside the loop, it is one, and the cut falls on the same panel. A panel that names its
// own form is cut at once.
INSTANTIATE_TEST_SUITE_P(
    Loops, PanelLoopTest,
    ::testing::Values(LoopCase{"ItsOwnForm", L"LoopSelf", 0, L"pnlSelf"},
                      LoopCase{"ThroughASecondForm", L"LoopTop", 2, L"pnlSecond"},
                      LoopCase{"FromInsideTheLoop", L"LoopFirst", 1, L"pnlSecond"},
                      LoopCase{"AShorterNameForTheSameForm", L"LoopPrefixed", 0, L"pnlPrefix"}),
    test_support::CaseName{});

struct BareCase {
    const char* name;
    const wchar_t* form;
    Point tap;
    const wchar_t* hit;  // empty: nothing
};

class BarePanelTest : public SkinFormTest, public ::testing::WithParamInterface<BareCase> {};

// A background that draws nothing is no background: such a panel is hit only through its parts.
TEST_P(BarePanelTest, APanelWithoutBackgroundIsHitOnlyThroughItsParts) {
    const BareCase& c = GetParam();
    Container top(nullptr, &skin, c.form, nullptr);
    top.create_own_controls();
    top.set_activated(true);
    // Activation may already have given the focus to a control, so it is remembered here to show
    // that a tap on nothing leaves it alone.
    Control* before = top.get_focused();
    Control* hit = top.control_at(c.tap);
    EXPECT_EQ(hit != nullptr ? hit->get_id() : L"", c.hit);
    top.on_stylus_down(c.tap, 0);
    top.on_stylus_up(c.tap, 0);
    if (hit == nullptr) {
        EXPECT_EQ(top.get_focused(), before);
    } else {
        // What control_at finds is also what takes the focus on a press. For a hit on a nested
        // part this is the panel, since the part belongs to the panel's inner container.
        EXPECT_EQ(top.get_focused(), hit);
    }
}

// In NoBack a panel without any background lies over a button. In EmptyBack the background
// rectangle is empty, has no width or lies outside the bitmap, and taps go through these too. The
// last case draws its background and so is hit itself.
INSTANTIATE_TEST_SUITE_P(
    Taps, BarePanelTest,
    ::testing::Values(
        BareCase{"ThroughABarePanelToTheButtonUnderIt", L"NoBack", {10, 10}, L"btnUnder"},
        BareCase{"BesideTheButtonUnderTheBarePanel", L"NoBack", {80, 10}, L""},
        BareCase{"OnAPartOfATemplatePanel", L"NoBack", {10, 60}, L"pnlParts"},
        BareCase{"InTheGapBetweenTheParts", L"NoBack", {50, 60}, L""},
        BareCase{"ThroughAnEmptyRectangleToTheButton", L"EmptyBack", {10, 10}, L"btnA"},
        BareCase{"BesideTheButtonUnderTheEmptyRectangle", L"EmptyBack", {80, 10}, L""},
        BareCase{"ThroughARectangleWithoutWidth", L"EmptyBack", {10, 40}, L"btnB"},
        BareCase{"ThroughARectangleOutsideTheBitmap", L"EmptyBack", {10, 70}, L"btnC"},
        BareCase{"BesideTheButtonUnderTheOutsideRectangle", L"EmptyBack", {80, 70}, L""},
        BareCase{"OnADrawnBackground", L"EmptyBack", {10, 90}, L"pnlDrawn"}),
    test_support::CaseName{});

// has_impl false makes the chooser return null, and on_screen then plays no part.
struct PictureImplCase {
    const char* name;
    bool has_impl;
    bool on_screen;
};

class PictureImplTest : public SkinFormTest,
                        public ::testing::WithParamInterface<PictureImplCase> {};

// The implementation decides where the button's role shows (a caption goes to the title bar);
// the picture is part of the skin and is painted in every case.
TEST_P(PictureImplTest, ThePictureIsPaintedWhateverTheImplementation) {
    const PictureImplCase& c = GetParam();
    // The return type is written out because the two returns have different types and could not be
    // deduced. The case is captured by value.
    menus.button_impl =
        [c](skinner::ControlButtonBase& b) -> std::unique_ptr<skinner::ControlButtonImpl> {
        if (!c.has_impl)
            return nullptr;
        return std::make_unique<skinner::ControlButtonImpl>(&b, c.on_screen, false);
    };
    LayeredContainer box(&menus, &skin, L"UiTest", nullptr);
    skinner::ControlPicture picture(&box, L"picLogo", skinner::FromForm);
    // The implementation was chosen while the picture was constructed, so the chooser can go
    // before painting.
    menus.button_impl = nullptr;
    // The bitmap starts in a colour of its own, so a pixel that nobody painted can be told apart.
    platform::Bitmap bitmap(240, 240, rgb(1, 2, 3));
    platform::DrawContext dc(&bitmap);
    skinner::CanvasImpl canvas(dc, {0, 0}, {240, 240});
    picture.paint(canvas, {0, 0}, {240, 240});
    // 40 x 20 centred in 40 x 40 at (10, 190); its left half is orange.
    EXPECT_EQ(bitmap.at(20, 205), kLogo);
    // The picture is 20 high in a control of 40, so it starts at 190 + 10 = 200. The point at 195
    // lies above it and keeps the colour of the bitmap.
    EXPECT_EQ(bitmap.at(20, 195), rgb(1, 2, 3));
}

INSTANTIATE_TEST_SUITE_P(Implementations, PictureImplTest,
                         ::testing::Values(PictureImplCase{"OnScreen", true, true},
                                           PictureImplCase{"NotOnScreen", true, false},
                                           PictureImplCase{"None", false, false}),
                         test_support::CaseName{});

TEST_F(FormTest, HidingAPanelHidesItsNestedControls) {
    UiTestForm form(&menus, &skin);
    auto* panel = dynamic_cast<skinner::ControlPanel*>(form.find_control(L"pnl"));
    ASSERT_NE(panel, nullptr);
    skinner::Control* inner = panel->get_container()->find_control(L"btnIn1");
    ASSERT_NE(inner, nullptr);
    // The nested button is not touched itself; its visibility follows that of the panel around it.
    // With the panel hidden, the form's own background shows at its place and nothing there can be
    // hit.
    panel->set_visible(false);
    EXPECT_FALSE(inner->is_visible());
    EXPECT_EQ(form.control_at({130, 60}), nullptr);
    EXPECT_EQ(pixel(form, {129, 59}), kBackground);
    panel->set_visible(true);
    EXPECT_TRUE(inner->is_visible());
    EXPECT_EQ(pixel(form, {129, 59}), kNormal);
}

TEST_F(FormTest, TheFactoryKnowsOnlyTheExactAutoKinds) {
    UiTestForm form(&menus, &skin);
    // Kinds are compared exactly, so the lower-case spelling is as unknown as a foreign name, and
    // both give null.
    EXPECT_EQ(skinner::create_control(L"auto.button", &form, L"x1"), nullptr);
    EXPECT_EQ(skinner::create_control(L"CyclicCombo", &form, L"x2"), nullptr);
    // A second container of the same skin form, so that the name is free.
    skinner::Container other(&form, &skin, L"UiTest", nullptr);
    std::unique_ptr<skinner::Control> frame =
        skinner::create_control(L"Auto.Frame", &other, L"frmSep");
    auto* made = dynamic_cast<skinner::ControlFrame*>(frame.get());
    ASSERT_NE(made, nullptr);
    // The new control registers itself with its container while the caller holds the ownership.
    // frame is declared after other, so it goes first.
    EXPECT_EQ(other.find_control(L"frmSep"), made);
    EXPECT_EQ(made->get_lines(), (Events{L"one", L"two"}));  // read from that node
    EXPECT_EQ(made->get_position(), (Point{120, 120}));
}

TEST_F(FormTest, AWrappedFrameKeepsEveryLineWithinItsWidth) {
    UiTestForm form(&menus, &skin);
    auto* frame = dynamic_cast<skinner::ControlFrame*>(form.find_control(L"frmWrap"));
    ASSERT_NE(frame, nullptr);
    const Events& lines = frame->get_lines();
    ASSERT_GE(lines.size(), 2u);
    std::wstring joined;
    // Every line must fit the frame's 100 pixels. Joining them with single spaces must give back
    // the whole text, which shows that breaking lost nothing but the spaces at the breaks.
    for (const std::wstring& line : lines) {
        EXPECT_LE(skinner::measure_text(frame->get_frame_font(), line).x, 100) << line.c_str();
        joined += (joined.empty() ? L"" : L" ") + line;
    }
    EXPECT_EQ(joined, L"alpha beta gamma delta");
}

// Frames two and a half lines high holding three lines: the third is not drawn; with the
// ellipsis, "..." stands in the bottom line's height instead.
TEST_F(FormTest, ALineThatDoesNotFitGivesWayToTheEllipsis) {
    Container box(nullptr, &skin, L"UiTest", nullptr);
    // Paints the named frame into a bitmap and returns the number of dark pixels in the half line
    // left under two full ones.
    auto dark_rows_below = [&](const wchar_t* name) {
        skinner::ControlFrame frame(&box, name, skinner::FromForm);
        EXPECT_EQ(frame.get_lines(), (Events{L"ab", L"cd", L"ef"}));
        const int32_t h = skinner::measure_text(frame.get_frame_font(), L"ab").y;
        // The height leaves only half a line for the third, so it cannot be drawn whole.
        frame.set_rect({0, 0}, {60, 2 * h + h / 2});
        // The bitmap is 3 lines high and thus reaches below the frame, so that anything drawn past
        // its lower edge is caught.
        platform::Bitmap bitmap(60, 3 * h, rgb(1, 2, 3));
        platform::DrawContext dc(&bitmap);
        skinner::CanvasImpl canvas(dc, {0, 0}, {60, 3 * h});
        frame.paint(canvas, {0, 0}, {60, 3 * h});
        int dark = 0, outside = 0;
        for (int32_t y = 0; y < 3 * h; ++y) {
            for (int32_t x = 0; x < 60; ++x) {
                const platform::Pixel p = bitmap.at(x, y);
                if (y >= 2 * h + h / 2 && p != rgb(1, 2, 3))
                    ++outside;  // clipped away
                // The bitmap's starting colour has a red of 1 and would count as dark too. A
                // result of zero therefore also means that the frame's own background covered this
                // strip.
                if (y >= 2 * h && y < 2 * h + h / 2 && platform::red_of(p) < 100)
                    ++dark;
            }
        }
        EXPECT_EQ(outside, 0) << name;
        return dark;
    };
    // The text and the size are the same in both calls, so the difference comes from the ellipsis
    // that frmThree asks for.
    EXPECT_GT(dark_rows_below(L"frmThree"), 0);
    EXPECT_EQ(dark_rows_below(L"frmThreePlain"), 0);
}

TEST_F(FormTest, AnAutoSizedStretchedFrameGrowsItsContainersRequiredSize) {
    Container box(nullptr, &skin, L"UiGrow", nullptr);
    box.create_own_controls();
    auto* frame = dynamic_cast<skinner::ControlFrame*>(box.find_control(L"frmAuto"));
    ASSERT_NE(frame, nullptr);
    const Point text = skinner::measure_text(frame->get_frame_font(), frame->get_text());
    EXPECT_EQ(frame->get_text_size(), (Point{text.x + 4, text.y + 6}));  // borders 2, 3 each side
    EXPECT_EQ(frame->get_preferred_size(), frame->get_text_size());
    // The frame was designed 40 wide in a form 100 wide. It stretches with the form, so the form
    // needs the 100 plus whatever the text with its borders takes beyond 40. The height of 50
    // stays.
    EXPECT_EQ(box.required_size(), (Point{100 + text.x + 4 - 40, 50}));
}

TEST_F(FormTest, StartPositionFourPutsTheWindowAtTheWorkAreaOrigin) {
    UiTestForm form(&menus, &skin);
    const os::WorkArea work = os::work_area(true);
    // Position 4 is the mode that places_axis cases call the start of the work area, applied here
    // to both axes.
    EXPECT_EQ(form.get_impl()->get_screen_position(), work.origin);
    EXPECT_EQ(form.get_impl()->get_window_size(), (Point{240, 240}));
    EXPECT_EQ(form.get_size(), (Point{240, 240}));
}

TEST_F(FormTest, TheFirstPaintShowsEveryLook) {
    UiTestForm form(&menus, &skin);
    form.set_activated(true);  // btnOne, first by tab order, takes the focus
    struct Probe {
        const char* what;
        Point at;
        platform::Pixel want;
    };
    // The points are chosen to tell layers apart: (10, 10) lies on the focus frame and (14, 14) on
    // the button inside it, while (12, 195) is in the logo's control but above the centred
    // picture.
    const Probe probes[] = {
        {"focused button", {14, 14}, kNormalFocus},
        {"focus frame", {10, 10}, kFocusFrame},
        {"round button", {84, 14}, kRound},
        {"round corner shows the background", {80, 10}, kBackground},
        {"disabled button", {154, 14}, kDisabled},
        {"check box", {14, 54}, kNormal},
        {"panel background", {122, 52}, kPanel},
        {"nested button", {129, 59}, kNormal},
        {"logo centred vertically", {12, 195}, kBackground},
        {"logo", {12, 205}, kLogo},
        {"progress marker at 0", {62, 205}, kMarker},
        {"progress background", {100, 205}, kBar},
        {"form background", {235, 235}, kBackground},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pixel(form, p.at), p.want) << p.what;
}

TEST_F(FormTest, TapsPressHighlightAndClick) {
    UiTestForm form(&menus, &skin);
    form.set_activated(true);
    // Mouse messages carry both client coordinates packed into one parameter.
    const intptr_t at = platform::make_lparam(15, 15);
    send(form, platform::WM_LBUTTONDOWN, 0, at);
    EXPECT_EQ(pixel(form, {14, 14}), kPressed);
    send(form, platform::WM_LBUTTONUP, 0, at);
    // After the release the stylus is still over the button, so it shows as hovered and focused,
    // not as plain.
    EXPECT_EQ(pixel(form, {14, 14}), kHighlightedFocus);
    EXPECT_EQ(form.events, (Events{L"click btnOne 0 15 15"}));

    tap(form, {155, 15});  // disabled: nothing
    EXPECT_EQ(form.events.size(), 1u);
    tap(form, {81, 11});  // a transparent corner of the round button: not hit
    EXPECT_EQ(form.events.size(), 1u);
    tap(form, {110, 25}, true);  // the round button's middle, as a double tap
    EXPECT_EQ(form.events.back(), L"click btnTwo 1 110 25");
}

TEST_F(FormTest, TheCursorFollowsTheHoveredControl) {
    UiTestForm form(&menus, &skin);
    tap(form, {110, 25});  // btnTwo names the hand
    EXPECT_EQ(platform::current_cursor(), platform::CursorShape::Hand);
    tap(form, {15, 15});  // btnOne names none: the arrow
    EXPECT_EQ(platform::current_cursor(), platform::CursorShape::Arrow);
    // The hand has to be showing before the stylus leaves, or the arrow checked below would prove
    // nothing.
    tap(form, {110, 25});
    form.on_stylus_leave();
    EXPECT_EQ(form.get_hovered(), nullptr);
    EXPECT_EQ(platform::current_cursor(), platform::CursorShape::Arrow);
}

TEST_F(FormTest, TheCheckBoxShowsItsCheckedLookAndText) {
    UiTestForm form(&menus, &skin);
    form.set_activated(true);
    EXPECT_EQ(form.check()->get_text(), L"Off");
    tap(form, {20, 60});
    EXPECT_TRUE(form.check()->is_checked());
    EXPECT_EQ(form.check()->get_text(), L"On");
    // The look combines three things: the box is checked, the stylus is still over it, and the tap
    // gave it the focus.
    EXPECT_EQ(pixel(form, {14, 54}), kCheckedHighlightedFocus);
    EXPECT_EQ(form.events, (Events{L"click chk 0 20 60"}));
}

TEST_F(FormTest, AClickInsideThePanelReachesTheForm) {
    UiTestForm form(&menus, &skin);
    form.set_activated(true);
    tap(form, {130, 60});
    EXPECT_EQ(form.events, (Events{L"click btnIn1 0 130 60"}));
    // Focus is kept per container: the form's focus is the panel, and which nested button has it
    // is known to the panel's container. The click still reaches the form, with coordinates of the
    // form.
    EXPECT_EQ(form.get_focused(), form.find_control(L"pnl"));
    EXPECT_EQ(pixel(form, {129, 59}), kHighlightedFocus);
}

TEST_F(FormTest, DownWalksThroughThePanelAndLeavesIt) {
    UiTestForm form(&menus, &skin);
    form.set_activated(true);
    auto* panel = dynamic_cast<skinner::ControlPanel*>(form.find_control(L"pnl"));
    ASSERT_NE(panel, nullptr);
    // btnOne, btnTwo, chk (btnThree is disabled), then the panel.
    for (int i = 0; i < 3; ++i)
        key(form, platform::VK_DOWN);
    // Entering the panel by key also gives the focus to its first button, so the next Down moves
    // inside the panel before it can leave.
    EXPECT_EQ(form.get_focused(), panel);
    ASSERT_NE(panel->get_container()->get_focused(), nullptr);
    EXPECT_EQ(panel->get_container()->get_focused()->get_id(), L"btnIn1");
    EXPECT_EQ(pixel(form, {129, 59}), kNormalFocus);
    key(form, platform::VK_DOWN);
    ASSERT_NE(panel->get_container()->get_focused(), nullptr);
    EXPECT_EQ(panel->get_container()->get_focused()->get_id(), L"btnIn2");
    key(form, platform::VK_DOWN);  // the panel wraps: the form moves on to the progress bar
    ASSERT_NE(form.get_focused(), nullptr);
    EXPECT_EQ(form.get_focused()->get_id(), L"prog");
    key(form, platform::VK_DOWN);  // the form wraps: back to btnOne
    ASSERT_NE(form.get_focused(), nullptr);
    EXPECT_EQ(form.get_focused()->get_id(), L"btnOne");
    // (184, 59) lies on btnIn2. Its plain look shows that it lost the focus look when the panel
    // was left.
    EXPECT_EQ(pixel(form, {184, 59}), kNormal);
    // Enter proves where the keys go now: the click reports the centre of btnOne, 10 + 60 / 2 = 40
    // and 10 + 30 / 2 = 25.
    key(form, platform::VK_RETURN);
    EXPECT_EQ(form.events, (Events{L"click btnOne 0 40 25"}));
}

enum class Loss { FocusElsewhere, Foreground, PopupMenu, AnotherForm, HomeScreen };

struct KeysLostCase {
    const char* name;
    Loss loss;
};

class KeysLostTest : public SkinFormTest, public ::testing::WithParamInterface<KeysLostCase> {};

// A key-up that goes to another window never comes back: what the key held down is released
// the moment the keys go elsewhere, without a click, and the focus stays where it was.
TEST_P(KeysLostTest, AButtonHeldByAKeyIsReleasedWhenTheFormLosesTheKeys) {
    UiTestForm form(&menus, &skin);
    form.set_activated(true);
    auto* one = dynamic_cast<skinner::ControlButtonBase*>(form.find_control(L"btnOne"));
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(form.get_focused(), one);
    send(form, platform::WM_KEYDOWN, platform::VK_RETURN);
    ASSERT_TRUE(one->is_down());
    // Declared outside the switch, so that the second form is still open when the checks and the
    // late key-up come.
    std::unique_ptr<UiTestForm> other;
    switch (GetParam().loss) {
        case Loss::FocusElsewhere:
            send(form, platform::WM_KILLFOCUS);
            break;
        case Loss::Foreground:
            send(form, platform::WM_ACTIVATE, platform::WA_INACTIVE);
            break;
        case Loss::PopupMenu:
            // The message is sent on its own, without a real menu, because its arrival is what
            // makes the form release the button.
            send(form, platform::WM_INITMENUPOPUP);
            break;
        case Loss::AnotherForm:
            // The new form gets this one as its parent. Pumping lets the messages of the change
            // between the windows arrive.
            other = std::make_unique<UiTestForm>(&menus, &skin, &form);
            pump();
            break;
        case Loss::HomeScreen:
            // The form has to be in front first, so that going back takes it to the home screen.
            platform::set_foreground_window(window_of(form));
            platform::shell::navigate_back();
            break;
    }
    EXPECT_FALSE(one->is_down());
    // Only the down state ends. The focus inside the form stays on the button, so the keys
    // continue there once the form has them back.
    EXPECT_TRUE(form.is_focused(one));
    send(form, platform::WM_KEYUP, platform::VK_RETURN);  // the late key-up clicks nothing
    EXPECT_TRUE(form.events.empty());
    // The home screen case left the whole program in the background, a state that later tests in
    // this process would inherit.
    if (platform::shell::is_in_background())
        platform::set_foreground_window(window_of(form));
    other.reset();
    pump();
}

INSTANTIATE_TEST_SUITE_P(Ways, KeysLostTest,
                         ::testing::Values(KeysLostCase{"FocusElsewhere", Loss::FocusElsewhere},
                                           KeysLostCase{"ForegroundLost", Loss::Foreground},
                                           KeysLostCase{"PopupMenuOpens", Loss::PopupMenu},
                                           KeysLostCase{"AnotherFormOpens", Loss::AnotherForm},
                                           KeysLostCase{"SentToTheHomeScreen", Loss::HomeScreen}),
                         test_support::CaseName{});

// A popup menu takes the stylus as it takes the keys: what the stylus held down is released
// when the menu opens, and the late release clicks nothing.
TEST_F(FormTest, AButtonHeldByTheStylusIsReleasedWhenAPopupMenuOpens) {
    UiTestForm form(&menus, &skin);
    form.set_activated(true);
    auto* one = dynamic_cast<skinner::ControlButtonBase*>(form.find_control(L"btnOne"));
    ASSERT_NE(one, nullptr);
    const intptr_t at = platform::make_lparam(15, 15);
    send(form, platform::WM_LBUTTONDOWN, 0, at);
    ASSERT_TRUE(one->is_down());
    platform::shell::PopupMenu menu;
    menu.append_command(L"a", 0, 1);
    // track_popup_menu does not return until the menu is gone, so the key that dismisses it must
    // be waiting in the queue beforehand.
    platform::inject_key(platform::VK_ESCAPE, true);  // dismisses the menu
    platform::inject_key(platform::VK_ESCAPE, false);
    // The menu was dismissed without a choice, hence the 0; the command appended above has the id
    // 1.
    EXPECT_EQ(platform::shell::track_popup_menu(menu, 0, {10, 10}), 0u);
    EXPECT_FALSE(one->is_down());
    send(form, platform::WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(form.events.empty());
}

TEST_F(FormTest, TheProgressBarAsksAndTheFormAnswers) {
    UiTestForm form(&menus, &skin);
    form.set_activated(true);
    const intptr_t at = platform::make_lparam(120, 210);
    send(form, platform::WM_LBUTTONDOWN, 0, at);
    // The drag ends far to the right of the bar, so the value is clamped to 1. The release at the
    // same point adds no request.
    send(form, platform::WM_MOUSEMOVE, platform::MK_LBUTTON, platform::make_lparam(300, 210));
    send(form, platform::WM_LBUTTONUP, 0, platform::make_lparam(300, 210));
    EXPECT_EQ(form.events,
              (Events{L"value prog 0.55", L"changed prog", L"value prog 1.00", L"changed prog"}));
    EXPECT_DOUBLE_EQ(form.progress()->get_value(), 1.0);
    EXPECT_EQ(pixel(form, {100, 205}), kFill);
    // At 1.0 the marker stands at 60 + 100 = 160 and reaches to 170.
    EXPECT_EQ(pixel(form, {165, 205}), kMarker);
    form.progress()->set_value(0.25);  // (110 - 10) * 0.25 = 25
    EXPECT_EQ(pixel(form, {84, 205}), kFill);
    EXPECT_EQ(pixel(form, {86, 205}), kMarker);
    // At 0.25 the marker covers x 85 to 95, so 84 is the last column of the fill and 96 is
    // background again.
    EXPECT_EQ(pixel(form, {96, 205}), kBar);
    form.progress()->set_enabled(false);
    EXPECT_EQ(pixel(form, {86, 205}), kMarkerDisabled);
}

TEST_F(FormTest, ADoubleTapOnTheProgressBarRequestsOnlyOnTheFirstPress) {
    UiTestForm form(&menus, &skin);
    tap(form, {120, 210});
    // x 70 would ask for 0.05, so a request by the second press would show up as a further event.
    tap(form, {70, 210}, true);
    EXPECT_EQ(form.events, (Events{L"value prog 0.55", L"changed prog"}));
}

TEST_F(FormTest, ACaptureLossEndsThePressAtMinusOne) {
    UiTestForm form(&menus, &skin);
    std::vector<std::wstring> journal;
    TestControl probe(&form, L"probe", &journal);
    probe.place({200, 200}, {20, 20});
    // Puts the probe above the skin's own controls, so that it is the one to receive the press.
    probe.set_zorder(10);
    send(form, platform::WM_LBUTTONDBLCLK, 0, platform::make_lparam(205, 205));
    // The loss of the capture reaches the form as a message, so it takes a pump to deliver it. The
    // press then ends at (-1, -1), a point on no control, and keeps the double-tap flag it began
    // with.
    platform::release_capture();
    pump();
    EXPECT_EQ(journal, (Events{L"probe enter", L"probe down 205,205 1", L"probe up -1,-1 1"}));
}

TEST_F(FormTest, InvalidationsBetweenPaintsCostOneRepaintOfTheirBoundingBox) {
    UiTestForm form(&menus, &skin);
    pixel(form, {0, 0});  // the first paint builds the buffer
    skinner::FormImpl* impl = form.get_impl();
    // Both counters run from the creation of the form, so the checks below compare with their
    // values at this point.
    const uint32_t builds = impl->buffer_builds();
    const uint32_t paints = impl->control_paints();
    impl->invalidate({10, 10}, {5, 5});
    impl->invalidate({40, 0}, {10, 10});
    // The two rectangles span x 10 to 50 and y 0 to 15, so their common box starts at (10, 0) and
    // is 40 x 15, untouched corners included.
    EXPECT_EQ(impl->get_dirty_origin(), (Point{10, 0}));
    EXPECT_EQ(impl->get_dirty_size(), (Point{40, 15}));
    pixel(form, {0, 0});
    // Two invalidations cost one pass over the controls, which also clears the dirty box. The
    // buffer is kept for it and built anew only after reset_buffer.
    EXPECT_EQ(impl->control_paints(), paints + 1);
    EXPECT_EQ(impl->get_dirty_size(), (Point{0, 0}));
    EXPECT_EQ(impl->buffer_builds(), builds);
    impl->reset_buffer();
    pixel(form, {0, 0});
    EXPECT_EQ(impl->buffer_builds(), builds + 1);
}

TEST_F(FormTest, SetRectWithTheSameRectangleInvalidatesNothing) {
    UiTestForm form(&menus, &skin);
    pixel(form, {0, 0});
    skinner::Control* one = form.find_control(L"btnOne");
    one->set_rect(one->get_position(), one->get_size());
    EXPECT_EQ(form.get_impl()->get_dirty_size(), (Point{0, 0}));
    // Both the old and the new place need painting: x 10 to 70 and x 12 to 72 together make 62, at
    // an unchanged height of 30.
    one->set_rect(Point{12, 10}, one->get_size());
    EXPECT_EQ(form.get_impl()->get_dirty_origin(), (Point{10, 10}));
    EXPECT_EQ(form.get_impl()->get_dirty_size(), (Point{62, 30}));
}

TEST_F(FormTest, AFormThatRefusesToCloseStaysShown) {
    UiTestForm form(&menus, &skin);
    form.refuse_close = true;
    // The form is asked before it closes, and its refusal leaves the window visible. The same call
    // goes through once it no longer refuses.
    form.close();
    EXPECT_TRUE(form.get_impl()->is_window_visible());
    form.refuse_close = false;
    form.close();
    EXPECT_FALSE(form.get_impl()->is_window_visible());
}

TEST_F(FormTest, DoModalEndsWhenTheFormClosesAndANestedFormGivesTheLoopBack) {
    UiTestForm main(&menus, &skin);
    // Declared outside the hook so that the second form and its events are still there after the
    // loops have ended.
    std::unique_ptr<UiTestForm> second;
    bool main_disabled_meanwhile = false;
    main.click_hook = [&](skinner::Control*) {
        second = std::make_unique<UiTestForm>(&menus, &skin, &main);
        second->click_hook = [&](skinner::Control*) {
            // The value is stored and checked after both loops, which also catches the case that
            // this hook never ran.
            main_disabled_meanwhile = !main.get_impl()->is_window_enabled();
            EXPECT_EQ(skinner::Form::get_current_modal(), second.get());
            second->close();
        };
        // do_modal blocks, so the keys are queued before it starts. Its loop then delivers them to
        // the form's focused button, whose click runs the hook.
        platform::post_message(window_of(*second), platform::WM_KEYDOWN, platform::VK_RETURN);
        platform::post_message(window_of(*second), platform::WM_KEYUP, platform::VK_RETURN);
        second->do_modal();
        // When the inner loop ends, the outer form is the current one again. Closing it here ends
        // its loop once this hook has returned.
        EXPECT_EQ(skinner::Form::get_current_modal(), &main);
        main.close();
    };
    platform::post_message(window_of(main), platform::WM_KEYDOWN, platform::VK_RETURN);
    platform::post_message(window_of(main), platform::WM_KEYUP, platform::VK_RETURN);
    main.do_modal();
    EXPECT_EQ(skinner::Form::get_current_modal(), nullptr);
    EXPECT_TRUE(main_disabled_meanwhile);
    EXPECT_TRUE(main.get_impl()->is_window_enabled());
    EXPECT_EQ(second->events, (Events{L"click btnOne 0 40 25"}));
    EXPECT_EQ(main.events, (Events{L"click btnOne 0 40 25"}));
}

TEST_F(FormTest, AQuitInsideANestedLoopEndsTheOuterLoopToo) {
    UiTestForm main(&menus, &skin);
    std::unique_ptr<UiTestForm> second;
    main.click_hook = [&](skinner::Control*) {
        second = std::make_unique<UiTestForm>(&menus, &skin, &main);
        // The quit is waiting before the inner loop starts, so that loop is the first to take it.
        // It has to be passed on, or the outer loop would wait forever, as nothing else closes
        // main.
        platform::post_quit_message(3);
        second->do_modal();
    };
    platform::post_message(window_of(main), platform::WM_KEYDOWN, platform::VK_RETURN);
    platform::post_message(window_of(main), platform::WM_KEYUP, platform::VK_RETURN);
    main.do_modal();  // returns only if the quit reached this loop as well
    EXPECT_EQ(main.events, (Events{L"click btnOne 0 40 25"}));
    EXPECT_EQ(skinner::Form::get_current_modal(), nullptr);
    platform::Message m;
    // The outermost loop must have used up the quit; one left in the queue would end the next loop
    // of another test.
    EXPECT_FALSE(platform::peek_message(m, 0, platform::WM_QUIT, platform::WM_QUIT));
}

TEST_F(FormTest, ACloseOfAFormThatRunsNoLoopDoesNotEndTheLoopOfAnother) {
    UiTestForm main(&menus, &skin);
    UiTestForm idle(&menus, &skin);
    // Closing main from its own click is the proper end of the loop. The click in the events shows
    // that the loop was still running when the key arrived.
    main.click_hook = [&](skinner::Control*) { main.close(); };
    idle.close();  // posts its end message: main's loop must not take it for its own
    platform::post_message(window_of(main), platform::WM_KEYDOWN, platform::VK_RETURN);
    platform::post_message(window_of(main), platform::WM_KEYUP, platform::VK_RETURN);
    main.do_modal();
    EXPECT_EQ(main.events, (Events{L"click btnOne 0 40 25"}));
}

TEST_F(FormTest, TextFromAnotherInstanceBringsTheFormToTheFront) {
    UiTestForm form(&menus, &skin);
    const std::u16string bytes = platform::to_utf16(L"hello");
    // The length is in bytes, two for each UTF-16 unit, and no terminating zero is counted. The
    // first field, 0 here, is the tag, and with 7 in it the same text is ignored.
    platform::CopyData data{0, static_cast<uint32_t>(bytes.size() * 2), bytes.data()};
    send(form, platform::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data));
    platform::CopyData tagged{7, static_cast<uint32_t>(bytes.size() * 2), bytes.data()};
    send(form, platform::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&tagged));  // not ours
    pump();
    EXPECT_EQ(form.events, (Events{L"front hello"}));
    // The message itself carries no text; with none waiting in the form there is nothing to
    // report.
    send(form, skinner::kMessagePendingText);  // a stray one does nothing
    EXPECT_EQ(form.events.size(), 1u);
}

TEST_F(FormTest, AScreenChangeRaisesTheResolutionCommand) {
    UiTestForm form(&menus, &skin);
    // Both are the same message and differ in the parameter. One event is expected, so the second
    // value must not raise the command.
    send(form, platform::WM_SETTINGCHANGE, 0x3002);
    send(form, platform::WM_SETTINGCHANGE, 0x1234);
    EXPECT_EQ(form.events, (Events{L"command #ScreenResolution#"}));
}

TEST_F(FormTest, TimerMessagesReachTheControlThatOwnsTheTimer) {
    UiTestForm form(&menus, &skin);
    std::vector<std::wstring> journal;
    TestControl probe(&form, L"probe", &journal);
    probe.set_timer(0.05);
    // The message is sent directly, so the test need not wait for the timer to run out. The id in
    // it selects the control, and an id that no control owns is dropped.
    send(form, platform::WM_TIMER, probe.get_timer_id());
    send(form, platform::WM_TIMER, probe.get_timer_id() + 100);
    EXPECT_EQ(journal, (Events{L"probe timer"}));
}

TEST_F(FormTest, ASecondMainMenuIsFatal) {
    // The whole scene sits in a lambda because EXPECT_EXIT runs it in a child process, where the
    // fatal error ends only that child.
    auto twice = [this] {
        UiTestForm form(&menus, &skin);
        TestControl a(&form, L"menuA");
        TestControl b(&form, L"menuB");
        form.register_menu_main(&a);
        form.register_menu_main(&b);
    };
    EXPECT_EXIT(twice(), ::testing::ExitedWithCode(os::kFatalExitStatus),
                "Menu main is already exists");
}

TEST_F(FormTest, RemovingAMainMenuThatIsNotTheFormsIsFatal) {
    auto mismatch = [this] {
        UiTestForm form(&menus, &skin);
        TestControl a(&form, L"menuA");
        // No main menu was registered, so the one handed in cannot match what the form holds.
        form.unregister_menu_main(&a);
    };
    EXPECT_EXIT(mismatch(), ::testing::ExitedWithCode(os::kFatalExitStatus), "Menus do not match");
}

TEST_F(FormTest, ReloadRebuildsTheSkinsControlsAndKeepsTheCodeMadeOnes) {
    UiTestForm form(&menus, &skin);
    // The state is changed before the reload, so that a check box made anew would give itself away
    // by being unchecked.
    form.check()->set_checked(true);
    form.reload();
    EXPECT_NE(form.find_control(L"btnOne"), nullptr);
    EXPECT_EQ(form.find_control(L"chk"), form.check());
    EXPECT_EQ(form.check()->get_text(), L"On");  // still checked, so its text is the checked one
    // Painting after the reload shows that the rebuilt controls are drawn, not only listed.
    EXPECT_EQ(pixel(form, {84, 14}), kRound);
}

TEST_F(FormTest, ALanguageOrSkinChangeReloadsEveryFormOfThatSkin) {
    UiTestForm form(&menus, &skin);
    // A second facade that loads the same skin file, so what separates the two forms is the
    // Properties object they use and not the skin's content.
    skinner::Properties other;
    other.load_skin_and_language(test_skin_path(), L"", platform::screen_size());
    UiTestForm bystander(&menus, &other);
    // Looks the button up on every call, because a reload destroys the old one and a reference
    // kept from before would dangle. It throws because ASSERT cannot be used in a function that
    // returns a value.
    auto button_of = [](UiTestForm& f) -> skinner::ControlButtonBase& {
        auto* b = dynamic_cast<skinner::ControlButtonBase*>(f.find_control(L"btnOne"));
        if (b == nullptr)
            throw std::runtime_error("btnOne is missing");
        return *b;
    };
    auto text_of = [&](UiTestForm& f) { return button_of(f).get_text(); };
    for (UiTestForm* f : {&form, &bystander}) {
        // Texts set by code differ from those of the skin, so a form that was reloaded can be told
        // from one that was not.
        button_of(*f).set_text(L"changed");
        f->check()->set_text(L"changed");
    }
    std::vector<std::wstring> journal;
    TestControl probe(&form, L"probe", &journal);
    // No form is named here: loading a skin into the facade is what makes its forms reload.
    skin.load_skin(test_skin_path(), platform::screen_size());
    EXPECT_EQ(text_of(form), L"One");                // made anew from the skin
    EXPECT_EQ(form.check()->get_text(), L"Off");     // read again
    EXPECT_EQ(form.find_control(L"probe"), &probe);  // code-made controls stay
    EXPECT_EQ(text_of(bystander), L"changed");       // another facade: untouched
    EXPECT_EQ(bystander.check()->get_text(), L"changed");
    EXPECT_EQ(pixel(form, {84, 14}), kRound);
}

// Implementations that look at their form on the way out, as the menu layer's do.
TEST_F(FormTest, TheSkinsControlsGoWhileTheFormIsStillWhole) {
    // Logs, at the moment it is destroyed, whether its form could still be used. It relies on its
    // button being alive until then.
    class Watcher : public skinner::ControlButtonImpl {
    public:
        Watcher(skinner::ControlButtonBase* b, Events* log)
            : ControlButtonImpl(b, true, true), log_(log) {}
        ~Watcher() override {
            skinner::Form* form = get_button()->get_form();
            // form_exists comes first, so that a form already gone is not asked for its menu
            // state.
            const bool whole =
                skinner::Form::form_exists(form) && form->get_menu_state() != nullptr;
            log_->push_back(get_button()->get_id() + (whole ? L" whole" : L" broken"));
        }

    private:
        Events* log_;
    };
    // Declared outside the block, since the destructors write to it while the form is being
    // destroyed at the end of the block.
    Events log;
    {
        // The chooser is set before the form is made, so the buttons from the skin and from the
        // form's own code all get a Watcher. The expected log lists them in the reverse order of
        // their creation.
        menus.button_impl = [&](skinner::ControlButtonBase& b) {
            return std::make_unique<Watcher>(&b, &log);
        };
        UiTestForm form(&menus, &skin);
        menus.button_impl = nullptr;
        log.clear();  // replacements during construction
    }
    // The code-made button first (with the derived form), then the skin's, the panel's
    // nested ones with the panel.
    EXPECT_EQ(log, (Events{L"btnThree whole", L"picLogo whole", L"btnIn2 whole", L"btnIn1 whole",
                           L"btnTwo whole", L"btnOne whole"}));
}

}  // namespace
}  // namespace ui_test
