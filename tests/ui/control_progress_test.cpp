// Progress bars of the test skin in a container without a window: the value a point asks for,
// set_value's clamping, the painting geometry.
#include "ui/control_progress.h"

#include <gtest/gtest.h>

#include "tests/ui/skin_form_fixture.h"
#include "tests/ui/ui_test_support.h"

namespace ui_test {
namespace {

using Events = std::vector<std::wstring>;

// The listener only records and does not answer a request, so a bar in these tests moves only when
// the test calls set_value.
class ProgressTest : public SkinFormTest {
protected:
    RecordingListener listener;
};

TEST_F(ProgressTest, APressAsksForTheValueUnderItClamped) {
    Container box(nullptr, &skin, L"UiTest", &listener);
    skinner::ControlProgress bar(&box, L"prog", skinner::FromForm);  // x 60, w 110, T 10
    // The marker's centre follows the point: the value is (x - 60 - 5) / (110 - 10). So 65 gives
    // 0, 115 gives 0.5, and points beyond either end are clamped to 0 or 1.
    struct Case {
        int x;
        double want;
    };
    for (const Case& c : {Case{65, 0.0}, Case{115, 0.5}, Case{260, 1.0}, Case{0, 0.0}}) {
        EXPECT_DOUBLE_EQ(bar.value_at({c.x, 205}), c.want) << c.x;
    }
    box.on_stylus_down({115, 205}, 0);
    box.on_stylus_up({115, 205}, 0);
    EXPECT_EQ(listener.events, (Events{L"value prog 0.500000"}));
    // The listener never answered: the bar did not move.
    EXPECT_EQ(bar.get_value(), 0.0);
}

TEST_F(ProgressTest, DraggingAsksAgainOnlyWhileDownAndADoubleTapOnlyOnItsFirstPress) {
    Container box(nullptr, &skin, L"UiTest", &listener);
    skinner::ControlProgress bar(&box, L"prog", skinner::FromForm);
    box.on_stylus_down({115, 205}, 0);
    // (165 - 65) / 100 asks for 1.0. The release at the same point asks for nothing more.
    box.on_stylus_move({165, 205});
    box.on_stylus_up({165, 205}, 0);
    bar.on_stylus_move({65, 205});  // not dragging any more
    // The flag marks the second press of a double tap, which makes no request although the point
    // asks for another value.
    box.on_stylus_down({65, 205}, 1);
    box.on_stylus_up({65, 205}, 1);
    EXPECT_EQ(listener.events, (Events{L"value prog 0.500000", L"value prog 1.000000"}));
}

TEST_F(ProgressTest, SetValueClampsAndRaisesOnlyOnAChange) {
    Container box(nullptr, &skin, L"UiTest", &listener);
    skinner::ControlProgress bar(&box, L"prog", skinner::FromForm);
    bar.set_value(1.5);
    EXPECT_EQ(bar.get_value(), 1.0);
    bar.set_value(1.0);
    bar.set_value(-2.0);
    EXPECT_EQ(bar.get_value(), 0.0);
    // 1.5 is clamped to 1 and raises the first event, 1.0 is then no change, and -2 is clamped to
    // 0 and raises the second.
    EXPECT_EQ(listener.events, (Events{L"changed prog", L"changed prog"}));
}

TEST_F(ProgressTest, AMarkerAsWideAsTheBarAlwaysAsksForZero) {
    Container box(nullptr, &skin, L"UiTest", &listener);
    skinner::ControlProgress bar(&box, L"progFull", skinner::FromForm);
    // With the marker as wide as the bar there is no way left for it to travel, so the division by
    // that length must be avoided and the answer is 0 at any point.
    EXPECT_EQ(bar.value_at({0, 5}), 0.0);
    EXPECT_EQ(bar.value_at({19, 5}), 0.0);
    EXPECT_EQ(bar.value_at({100, 5}), 0.0);
}

TEST_F(ProgressTest, UpwardsTheBackgroundCoversTheTopAndTheMarkerSitsBelowIt) {
    Container box(nullptr, &skin, L"UiTest", &listener);
    skinner::ControlProgress bar(&box, L"progUp", skinner::FromForm);  // y 100, h 110, T 10
    ASSERT_EQ(bar.get_orientation(), 2);
    // The marker travels 110 - 10 = 100. At 0.25 the background takes the upper 75 pixels, the
    // marker stands at y 175 to 185, and the fill lies under it down to 210.
    const skinner::ControlProgress::Geometry g = bar.geometry(0.25);
    EXPECT_TRUE(g.progress_below);
    EXPECT_EQ(g.top_pos, (Point{200, 100}));
    EXPECT_EQ(g.top_size, (Point{20, 75}));
    EXPECT_EQ(g.marker_pos, (Point{200, 175}));
    EXPECT_EQ(g.marker_size, (Point{20, 10}));
    EXPECT_DOUBLE_EQ(bar.value_at({205, 105}), 1.0);  // the top is the far end
    EXPECT_DOUBLE_EQ(bar.value_at({205, 155}), 0.5);
}

TEST_F(ProgressTest, LeftToRightTheFillGrowsFromTheLeft) {
    Container box(nullptr, &skin, L"UiTest", &listener);
    skinner::ControlProgress bar(&box, L"prog", skinner::FromForm);
    // Half of the 100 pixels of travel is filled, so the marker starts at 60 + 50 = 110.
    const skinner::ControlProgress::Geometry g = bar.geometry(0.5);
    EXPECT_FALSE(g.progress_below);
    EXPECT_EQ(g.top_size, (Point{50, 20}));
    EXPECT_EQ(g.marker_pos, (Point{110, 200}));
    EXPECT_EQ(g.marker_size, (Point{10, 20}));
}

}  // namespace
}  // namespace ui_test
