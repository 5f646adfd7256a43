/*
 * Checks how font descriptions become handles, how equal descriptions share one, how text is
 * measured, aligned and cut to a width, and how cursor names become ids. The drawing tests put
 * text on an in-memory Surface and look at its pixels, either for any change from the white
 * background or against a second Surface drawn by plain draw_text. Expected positions and widths
 * come from measure_text, so no glyph size is written down here. The font cache is shared by the
 * whole process, so its test needs a start with no Font alive.
 */
#include "skin/font.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/cursor.h"
#include "skin/canvas.h"
#include "skin/cursor.h"

namespace {

using platform::Bitmap;
using platform::DrawContext;
using skinner::CanvasImpl;
using skinner::Font;
using skinner::FontDesc;
using skinner::Point;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr skinner::Color kBlack{0, 0, 0, 0};

FontDesc desc(int32_t size, int32_t scale, bool bold = false, std::wstring face = L"Tahoma") {
    FontDesc d;
    d.size = size;
    d.scale = scale;
    d.bold = bold;
    d.face = std::move(face);
    return d;
}

// The height is the negated size times scale times 96, divided by 72 in integers: 12 at scale 2
// gives -(12 * 2 * 96) / 72 = -32. The extreme sizes and scales would overflow 32 bits if
// multiplied as int32_t, yet must still end at the limit with the right sign.
TEST(FontRep, HeightWeightAndFaceFollowTheDescription) {
    struct Case {
        FontDesc desc;
        int32_t height;
        int32_t weight;
    };
    const Case cases[] = {
        {desc(12, 1), -16, 400},
        {desc(10, 1), -13, 400},
        {desc(12, 2, true), -32, 700},
        {desc(8, 1), -10, 400},  // 10.67 truncated
        {desc(-5, 1), 6, 400},   // -(-480) / 72 = 6.67 truncated toward zero
        {desc(7, 3), -28, 400},
        // Sizes past what a screen can show are held to 2048 pixels either way.
        {desc(1536, 1), -2048, 400},
        {desc(1537, 1), -2048, 400},
        {desc(-1537, 1), 2048, 400},
        {desc(1000000, 4), -2048, 400},
        {desc(std::numeric_limits<int32_t>::max(), 4), -2048, 400},
        {desc(std::numeric_limits<int32_t>::min(), 4), 2048, 400},
        {desc(12, std::numeric_limits<int32_t>::max()), -2048, 400},
    };
    for (const Case& c : cases) {
        skinner::FontRep rep(c.desc);
        EXPECT_EQ(rep.spec().height, c.height) << c.desc.size << " pt x " << c.desc.scale;
        EXPECT_EQ(rep.spec().weight, c.weight);
    }
    // A face name of 40 characters is cut to its first 31, and the font made from the cut name
    // must still have a handle.
    const std::wstring long_face(40, L'F');
    skinner::FontRep cut(desc(12, 1, false, long_face));
    EXPECT_EQ(cut.spec().face, std::wstring(31, L'F'));
    EXPECT_NE(cut.handle(), nullptr) << "an unknown face still gives a font";
}

TEST(FontCache, EqualDescriptionsShareOneHandleUntilTheLastGoes) {
    // An assertion, not an expectation: with a Font left alive elsewhere, the entry counts below
    // would mean nothing.
    ASSERT_EQ(Font::cache_entry_count(), 0u);
    const FontDesc d = desc(11, 1, true);
    {
        Font a(d);
        Font b(d);
        EXPECT_EQ(a.rep(), b.rep());
        EXPECT_EQ(Font::cache_use_count(d), 2);
        Font other(desc(11, 2, true));
        EXPECT_NE(other.rep(), a.rep()) << "another scale is another font";
        EXPECT_EQ(Font::cache_entry_count(), 2u);
        {
            // The copy adds a third user of d. Assigning other to it gives that use back, and
            // moving b hands its use to moved without changing the count, so b ends up empty.
            Font copy = a;
            EXPECT_EQ(Font::cache_use_count(d), 3);
            copy = other;
            EXPECT_EQ(Font::cache_use_count(d), 2);
            Font moved = std::move(b);
            EXPECT_TRUE(b.is_empty());  // NOLINT(bugprone-use-after-move)
            EXPECT_EQ(Font::cache_use_count(d), 2);
        }
        // Only a still holds d here: moved took over b's use and gave it up at the end of the
        // inner block.
        EXPECT_EQ(Font::cache_use_count(d), 1);
        // With a as the sole user, an assignment that released the old handle before taking the
        // new one would drop the entry in the middle of assigning to itself.
        const Font& self = a;
        a = self;
        EXPECT_EQ(Font::cache_use_count(d), 1) << "assigning a font to itself keeps its count";
    }
    EXPECT_EQ(Font::cache_entry_count(), 0u) << "the cache goes with its last font";
    // Asking for the count of a description that has no entry gives 0.
    EXPECT_EQ(Font::cache_use_count(d), 0);
}

// A size of 30 at scale 1 sorts before 8 at scale 2, so scale outranks size. The other pairs
// differ in one field each: they show that size, bold and face take part in the order, not how
// these three rank among themselves.
TEST(FontDesc, OrdersByScaleFirst) {
    EXPECT_LT(desc(30, 1), desc(8, 2));
    EXPECT_LT(desc(8, 1), desc(9, 1));
    EXPECT_LT(desc(8, 1, false), desc(8, 1, true));
    EXPECT_LT(desc(8, 1, false, L"A"), desc(8, 1, false, L"B"));
}

// The member order matters: dc takes the address of bitmap and canvas is built from dc, and
// members are initialised in the order they are declared.
struct Surface {
    Bitmap bitmap;
    DrawContext dc;
    CanvasImpl canvas;
    Surface(int32_t w, int32_t h) : bitmap(w, h, kWhite), dc(&bitmap), canvas(dc, {0, 0}, {w, h}) {}
    // Blank means that each pixel still has the fill colour, so text must be drawn in another
    // colour to be noticed.
    bool blank() const {
        for (int32_t y = 0; y < bitmap.height(); ++y)
            for (int32_t x = 0; x < bitmap.width(); ++x)
                if (bitmap.at(x, y) != kWhite)
                    return false;
        return true;
    }
};

bool same_pixels(const Bitmap& a, const Bitmap& b) {
    // Comparing sizes first keeps the reads from b inside its bounds, as the loops run over the
    // size of a.
    if (a.size() != b.size())
        return false;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

TEST(Text, DrawsAmpersandsAndNothingWithAnEmptyFont) {
    const Font font(desc(12, 1));
    Surface amp(40, 20);
    skinner::draw_text(font, amp.canvas, kBlack, L"&", Point{0, 0}, Point{40, 20},
                       skinner::kAlignLeft, skinner::kAlignTop);
    EXPECT_FALSE(amp.blank()) << "a lone ampersand is drawn, not taken as a prefix";
    Surface none(40, 20);
    // A default-made Font is empty, and drawing with it must leave the surface untouched.
    skinner::draw_text(Font(), none.canvas, kBlack, L"Tempo", Point{0, 0}, Point{40, 20},
                       skinner::kAlignLeft, skinner::kAlignTop);
    EXPECT_TRUE(none.blank());
    EXPECT_EQ(skinner::measure_text(font, L"").x, 0);
    // Empty text has no width but keeps a height.
    EXPECT_GT(skinner::measure_text(font, L"").y, 0);
    EXPECT_EQ(skinner::measure_text(font, L"A&B").x,
              skinner::measure_text(font, L"A").x + skinner::measure_text(font, L"&B").x);
}

TEST(Text, AlignmentCodesPlaceTheText) {
    const Font font(desc(10, 1));
    const std::wstring text = L"120";
    const Point size = skinner::measure_text(font, text);
    const Point box{60, 30};
    // Draws into a box of 60 by 30 at (5, 5), which leaves a 5 pixel margin on each side of the 70
    // by 40 surface.
    auto draw = [&](int32_t h, int32_t v) {
        Surface s(70, 40);
        skinner::draw_text(font, s.canvas, kBlack, text, Point{5, 5}, box, h, v);
        return s.bitmap;
    };
    // Gives the reference picture: the same text, left and top aligned, with its start moved by
    // (dx, dy).
    auto shifted = [&](int32_t dx, int32_t dy) {
        Surface s(70, 40);
        // Ending where the box ends: glyph edges may overhang the advance width, and both
        // must clip them alike.
        skinner::draw_text(font, s.canvas, kBlack, text, Point{5 + dx, 5 + dy},
                           Point{box.x - dx, box.y - dy}, skinner::kAlignLeft, skinner::kAlignTop);
        return s.bitmap;
    };
    EXPECT_TRUE(same_pixels(draw(skinner::kAlignLeft, skinner::kAlignTop), shifted(0, 0)));
    EXPECT_TRUE(same_pixels(draw(skinner::kAlignRight, skinner::kAlignBottom),
                            shifted(box.x - size.x, box.y - size.y)));
    // Centring halves the sum of the box's two edges less the text size, then takes off the
    // origin. For text 21 wide: (5 + 65 - 21) / 2 = 24, a shift of 19.
    EXPECT_TRUE(same_pixels(draw(skinner::kAlignCenter, skinner::kAlignVCenter),
                            shifted((10 + box.x - size.x) / 2 - 5, (10 + box.y - size.y) / 2 - 5)));
    // Guards the comparisons above: if alignment had no effect, centred text would match the
    // unshifted one.
    EXPECT_FALSE(same_pixels(draw(skinner::kAlignCenter, skinner::kAlignTop), shifted(0, 0)));
}

// The longest prefix whose width plus the ellipsis stays below the width, by plain scanning.
std::wstring expected_fit(const Font& font, const std::wstring& text, int32_t width) {
    const int32_t e = skinner::measure_text(font, L"\u2026").x;
    size_t n = 0;
    // The comparison is strict, so a prefix that fills the width exactly together with the
    // ellipsis is rejected. The ellipsis is added even when the whole text was taken, so this is
    // meant for widths the text does not fit.
    while (n < text.size() && skinner::measure_text(font, text.substr(0, n + 1)).x + e < width)
        ++n;
    return text.substr(0, n) + L"\u2026";
}

TEST(Text, FittedTextIsCutBeforeAnEllipsis) {
    const Font font(desc(10, 1));
    const std::wstring text = L"Allegro moderato";
    const int32_t full = skinner::measure_text(font, text).x;
    const int32_t first = skinner::measure_text(font, L"A").x;
    const int32_t e = skinner::measure_text(font, L"\u2026").x;
    struct Case {
        const char* what;
        int32_t width;
        std::wstring shown;
    };
    // Uncut text may fill the width exactly, but cut text must stay below it: at first + e the
    // letter A and the ellipsis would just fill the box, so A is dropped. At width 1 the ellipsis
    // is still drawn, and both surfaces use the same box for it.
    const Case cases[] = {
        {"exactly as wide: whole", full, text},
        {"one pixel short", full - 1, expected_fit(font, text, full - 1)},
        {"half", full / 2, expected_fit(font, text, full / 2)},
        {"first character plus ellipsis too wide: the ellipsis alone", first + e, L"\u2026"},
        {"nothing fits", 1, L"\u2026"},
    };
    for (const Case& c : cases) {
        Surface fitted(full + 10, 20);
        skinner::draw_text_fitted(font, fitted.canvas, kBlack, text, Point{0, 0},
                                  Point{c.width, 20}, skinner::kAlignLeft, skinner::kAlignTop);
        Surface plain(full + 10, 20);
        skinner::draw_text(font, plain.canvas, kBlack, c.shown, Point{0, 0}, Point{c.width, 20},
                           skinner::kAlignLeft, skinner::kAlignTop);
        EXPECT_TRUE(same_pixels(fitted.bitmap, plain.bitmap)) << c.what;
    }
    // Without this, the half case could pass with the ellipsis alone and say nothing about where
    // the text is cut.
    EXPECT_NE(expected_fit(font, text, full / 2), L"\u2026") << "the half case cuts inside";
}

// Matching is exact: lower case, an empty name and a trailing blank all give None.
TEST(Cursors, NamesMapToSystemCursorsExactly) {
    struct Case {
        const wchar_t* name;
        skinner::CursorId id;
    };
    const Case cases[] = {
        {L"ARROW", skinner::CursorId::Arrow},     {L"HAND", skinner::CursorId::Hand},
        {L"IBEAM", skinner::CursorId::IBeam},     {L"SIZENESW", skinner::CursorId::SizeNESW},
        {L"SIZENS", skinner::CursorId::SizeNS},   {L"SIZENWSE", skinner::CursorId::SizeNWSE},
        {L"SIZEWE", skinner::CursorId::SizeWE},   {L"WAIT", skinner::CursorId::Wait},
        {L"SIZEALL", skinner::CursorId::SizeAll}, {L"NO", skinner::CursorId::No},
        {L"HELP", skinner::CursorId::Help},       {L"APPSTARTING", skinner::CursorId::AppStarting},
        {L"arrow", skinner::CursorId::None},      {L"", skinner::CursorId::None},
        {L"HAND ", skinner::CursorId::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skinner::cursor_from_name(c.name), c.id);
    // The ids carry fixed numbers, so reordering the enum must not change them.
    EXPECT_EQ(static_cast<int32_t>(skinner::CursorId::SizeNESW), 32643);
    EXPECT_EQ(static_cast<int32_t>(skinner::CursorId::Help), 32651);

    // Setting Wait first proves that None really switches to the arrow, as the current cursor
    // could have been an arrow from the start.
    skinner::set_cursor(skinner::CursorId::Wait);
    EXPECT_EQ(platform::current_cursor(), platform::CursorShape::Wait);
    skinner::set_cursor(skinner::CursorId::None);
    EXPECT_EQ(platform::current_cursor(), platform::CursorShape::Arrow);
}

}  // namespace
