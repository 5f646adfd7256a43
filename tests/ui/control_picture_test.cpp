// Where a picture control puts its picture: shrunk to fit, never enlarged, aligned.
#include "ui/control_picture.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

using skinner::Point;

// Alignment 0 means the left or top edge, 1 the centre and 2 the right or bottom edge. want_offset
// is counted from the control's corner.
struct FitCase {
    const char* name;
    Point natural, control;
    int32_t halign, valign;
    Point want_offset, want_drawn;
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, ShrinksKeepingTheAspectAndAligns) {
    const FitCase& c = GetParam();
    Point offset, drawn;
    skinner::ControlPicture::fit_picture(c.natural, c.control, c.halign, c.valign, offset, drawn);
    EXPECT_EQ(drawn, c.want_drawn);
    EXPECT_EQ(offset, c.want_offset);
}

// A picture of 100 x 50 in 50 x 50 is halved to 50 x 25, and half of the 25 left over rounds down
// to 12. At the far edges a 20 x 20 picture in 100 x 40 starts at (80, 20), the whole spare room.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitTest,
    ::testing::Values(
        FitCase{"AWidePictureShrinksAndIsCentred", {100, 50}, {50, 50}, 1, 1, {0, 12}, {50, 25}},
        FitCase{"ASmallPictureGoesToTheFarEdges", {20, 20}, {100, 40}, 2, 2, {80, 20}, {20, 20}},
        FitCase{"ASmallPictureGoesToTheNearEdges", {20, 20}, {100, 40}, 0, 0, {0, 0}, {20, 20}},
        FitCase{"ASmallPictureIsCentred", {20, 20}, {100, 40}, 1, 1, {40, 10}, {20, 20}},
        FitCase{"ATallPictureShrinksAndIsCentred", {30, 90}, {30, 30}, 1, 1, {10, 0}, {10, 30}},
        // An odd remainder rounds towards zero.
        FitCase{"AnOddRemainderRoundsTowardsZero", {10, 10}, {15, 15}, 1, 1, {2, 2}, {10, 10}}),
    test_support::CaseName{});

}  // namespace
