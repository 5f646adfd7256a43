// Line breaking of text frames, measured by a fake font where every character is 1 pixel wide.
#include "ui/control_frame.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "tests/ui/ui_test_support.h"

namespace ui_test {
namespace {

using Lines = std::vector<std::wstring>;

// In the texts, a backslash followed by n is two characters and serves as the skin's separator,
// while a single line feed breaks the line as well. Widths are counted in characters.
struct BreakCase {
    const char* name;
    std::wstring text;
    int32_t width;
    bool wrap;
    Lines want;
};

class BreakLinesTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakLinesTest, BreaksAsTheFrameShowsIt) {
    const BreakCase& c = GetParam();
    // The measuring function is passed in, so the breaking can be checked without a real font.
    const Lines got = skinner::break_lines(c.text, c.width, c.wrap, [](const std::wstring& s) {
        return static_cast<int32_t>(s.size());
    });
    EXPECT_EQ(got, c.want) << c.name;
}

// "abc def" is exactly 7 wide and fits, but with " ghi" it would be 11, so the line breaks at that
// space and the space is dropped. A separator at the end leaves an empty last line. With a
// negative width no word fits, and each stands alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, BreakLinesTest,
    ::testing::Values(
        BreakCase{"NoWrapKeepsSeparators", L"one\\ntwo", 100, false, {L"one\\ntwo"}},
        BreakCase{"NoWrapKeepsLineFeeds", L"one\ntwo", 3, false, {L"one\ntwo"}},
        BreakCase{"Separator", L"one\\ntwo", 100, true, {L"one", L"two"}},
        BreakCase{"LineFeed", L"one\ntwo", 100, true, {L"one", L"two"}},
        BreakCase{"TwoSeparators", L"one\\n\\ntwo", 100, true, {L"one", L"", L"two"}},
        BreakCase{"AtASpace", L"abc def ghi", 7, true, {L"abc def", L"ghi"}},
        BreakCase{"EveryWord", L"abc def ghi", 3, true, {L"abc", L"def", L"ghi"}},
        BreakCase{"Fits", L"abc def", 7, true, {L"abc def"}},
        BreakCase{"Empty", L"", 10, true, {L""}},
        BreakCase{"ABackslashAlone", L"a\\b", 10, true, {L"a\\b"}},
        BreakCase{"SeparatorAtTheEnd", L"ab\\n", 10, true, {L"ab", L""}},
        // A word wider than the line stands alone, without an empty line before it, and no
        // letter is lost.
        BreakCase{"LongFirstWord", L"abcdefghij kl", 5, true, {L"abcdefghij", L"kl"}},
        BreakCase{"LongLastWord", L"ab abcdefghij", 5, true, {L"ab", L"abcdefghij"}},
        BreakCase{"LongWordAlone", L"abcdefghij", 5, true, {L"abcdefghij"}},
        BreakCase{"LongWordBetween", L"ab abcdefghij cd", 5, true, {L"ab", L"abcdefghij", L"cd"}},
        BreakCase{"LongWordBeforeASeparator", L"abcdefgh\\nab", 5, true, {L"abcdefgh", L"ab"}},
        BreakCase{"NarrowerThanNothing", L"ab cd", -3, true, {L"ab", L"cd"}}),
    test_support::CaseName{});

TEST(ControlFrame, WithoutAutoSizeTheTextSizeIsTheBorders) {
    Container box(nullptr, nullptr, L"", nullptr);
    skinner::ControlFrame frame(&box, L"f", skinner::NoSkin);
    frame.set_text(L"a long text that needs room");
    // The text is not measured without auto size, and with no skin the borders are zero, so the
    // size is (0, 0) whatever the text.
    EXPECT_EQ(frame.get_text_size(), (Point{0, 0}));
    EXPECT_EQ(frame.get_lines(), (Lines{L"a long text that needs room"}));
    EXPECT_FALSE(frame.wants_focus());
}

}  // namespace
}  // namespace ui_test
