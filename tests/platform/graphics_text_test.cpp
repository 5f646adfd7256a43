/*
 * Draws and measures short strings with real fonts and judges the outcome from the pixels and
 * metrics. The usual path is that a FontSpec becomes a Font, draw_text writes through a
 * DrawContext into a white Bitmap, and ink() or a pixel loop reads that Bitmap back. Expected
 * values come from measure_text, from line_height or from a second drawing rather than from stored
 * images, so the checks rest on the installed font files but not on exact glyph shapes. The
 * fontconfig test differs: its work runs in a child process that reports through its exit code
 * alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>

#include "platform/text.h"

namespace {

using platform::Bitmap;
using platform::DrawContext;
using platform::FontSpec;
using platform::Rect;

// Pixels are compared whole with this value, so a blank pixel must keep a zero top byte.
constexpr uint32_t kWhite = 0xFFFFFF;

// A failed creation is recorded here but null is still returned, so a test that must stop without
// a font asserts again on the result. The caller owns the font.
std::unique_ptr<platform::Font> make(int32_t height, const std::wstring& face = L"Tahoma",
                                     int32_t weight = 400, bool underline = false) {
    FontSpec spec;
    spec.height = height;
    spec.face = face;
    spec.weight = weight;
    spec.underline = underline;
    auto font = platform::create_font(spec);
    EXPECT_NE(font, nullptr);
    return font;
}

std::string file_name(const platform::Font& font) {
    const std::string f = font.file();
    // For a path without a slash, npos + 1 wraps to 0 and the whole string is returned.
    return f.substr(f.find_last_of('/') + 1);
}

// The smallest rectangle holding every pixel that is not white.
Rect ink(const Bitmap& b) {
    // Starts inside out so that the first inked pixel sets all four edges. A blank 100 x 50 bitmap
    // leaves {100, 50, 0, 0}, which is why tests check is_empty() before they rely on the edges.
    Rect r{b.width(), b.height(), 0, 0};
    for (int32_t y = 0; y < b.height(); ++y) {
        for (int32_t x = 0; x < b.width(); ++x) {
            if (b.at(x, y) == kWhite)
                continue;
            r.left = std::min(r.left, x);
            r.top = std::min(r.top, y);
            // Right and bottom are exclusive: a single inked pixel at x = 7 gives left 7 and right
            // 8.
            r.right = std::max(r.right, x + 1);
            r.bottom = std::max(r.bottom, y + 1);
        }
    }
    return r;
}

// Case does not matter in a face name, an empty name means Tahoma, and an unknown one falls back
// to DejaVu Sans. Weight 700 has to pick the separate bold file of either family. Only the file
// name is compared, so the folder may differ between systems.
TEST(TextFonts, FacesResolveToWineTahomaOrDejaVu) {
    struct Case {
        std::wstring face;
        int32_t weight;
        const char* file;
    };
    const Case cases[] = {
        {L"Tahoma", 400, "tahoma.ttf"},
        {L"tahoma", 400, "tahoma.ttf"},
        {L"Tahoma", 700, "tahomabd.ttf"},
        {L"", 400, "tahoma.ttf"},
        {L"No Such Face 42", 400, "DejaVuSans.ttf"},
        {L"No Such Face 42", 700, "DejaVuSans-Bold.ttf"},
    };
    for (const Case& c : cases) {
        auto font = make(-13, c.face, c.weight);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(file_name(*font), c.file);
    }
}

TEST(TextFonts, NegativeHeightIsTheEmAndPositiveTheCell) {
    auto em16 = make(-16);
    auto em32 = make(-32);
    // Tahoma's ascent and descent together exceed its em.
    EXPECT_GT(em16->line_height(), 16);
    EXPECT_LE(em16->line_height(), 21);
    EXPECT_NEAR(em32->line_height(), 2 * em16->line_height(), 1);
    for (int32_t cell : {12, 19, 30}) {
        // A positive height asks for the whole line, so line_height() has to return it to within a
        // pixel of rounding.
        EXPECT_NEAR(make(cell)->line_height(), cell, 1) << cell;
    }
    const auto narrow = platform::measure_text(em16.get(), L"Metronome");
    const auto wide = platform::measure_text(em32.get(), L"Metronome");
    // The tolerance is a tenth of the narrow width in whole pixels: a narrow width of 74 allows
    // 141 to 155 for the wide one.
    EXPECT_NEAR(wide.cx, 2 * narrow.cx, narrow.cx / 10) << "hinting moves widths a little";
}

// Sums darkness from the lowest byte alone, which is enough for black text on white, where the
// channels are equal. White adds 0, black 255 and a grey of 0xC0C0C0 adds 63.
int64_t ink_amount(const Bitmap& b) {
    int64_t sum = 0;
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x)
            sum += 255 - (b.at(x, y) & 0xFF);
    return sum;
}

Bitmap drawn(const platform::Font& font, const std::wstring& text) {
    Bitmap b(200, 50, kWhite);
    DrawContext dc(&b);
    platform::draw_text(dc, &font, text, Rect{5, 0, 200, 50}, 0, platform::kTextSingleLine);
    return b;
}

TEST(TextFonts, BoldAndItalicShowInTheStrokes) {
    for (const std::wstring face : {L"Tahoma", L"No Such Face 42"}) {
        auto regular = make(-24, face);
        auto bold = make(-24, face, 700);
        // Bold must differ in two ways: wider advances here, and over a quarter more ink below. If
        // the regular text sums to 8000, the bold one has to exceed 10000.
        EXPECT_GT(platform::measure_text(bold.get(), L"Presto").cx,
                  platform::measure_text(regular.get(), L"Presto").cx);
        // Wine's Tahoma Bold carries the regular outlines: they must be thickened.
        EXPECT_GT(ink_amount(drawn(*bold, L"Presto")),
                  ink_amount(drawn(*regular, L"Presto")) * 5 / 4)
            << std::string(face.begin(), face.end());
    }
    FontSpec spec;
    spec.height = -40;
    spec.italic = true;
    auto italic = platform::create_font(spec);
    auto upright = make(-40);
    // The result grows as the top of the letter moves right of its foot. A plain "l" suits this,
    // since its left edge follows the slope of the stem.
    auto lean = [](const Bitmap& b) {  // first ink column of the top row minus the bottom row's
        const Rect r = ink(b);
        auto first = [&](int32_t y) {
            for (int32_t x = 0; x < b.width(); ++x)
                if (b.at(x, y) != kWhite)
                    return x;
            return -1;
        };
        // The bottom edge is exclusive, so the last inked row is r.bottom - 1.
        return first(r.top) - first(r.bottom - 1);
    };
    // Measured against the upright letter, so that any offset the glyph has without slant cancels
    // out.
    EXPECT_GT(lean(drawn(*italic, L"l")), lean(drawn(*upright, L"l")) + 3);
}

TEST(TextMeasure, WidthsAddUpAndLinesStack) {
    auto font = make(-13);
    const int32_t lh = font->line_height();
    const auto a = platform::measure_text(font.get(), L"A&b");
    const auto b = platform::measure_text(font.get(), L"A");
    const auto c = platform::measure_text(font.get(), L"&b");
    EXPECT_GT(b.cx, 0);
    // Exact equality, with no tolerance: splitting the text after the "A" must not gain or lose a
    // pixel to rounding.
    EXPECT_EQ(a.cx, b.cx + c.cx);
    EXPECT_EQ(a.cy, lh);
    // Empty text has no width but still takes the height of one line.
    EXPECT_EQ(platform::measure_text(font.get(), L""), (platform::Size{0, lh}));
    // The pair "\r\n" counts as one break, giving two lines and not three, and the width is that
    // of the longer line.
    const auto two = platform::measure_text(font.get(), L"A\r\nAA", 0);
    EXPECT_EQ(two.cy, 2 * lh);
    EXPECT_EQ(two.cx, platform::measure_text(font.get(), L"AA").cx);
    EXPECT_GT(platform::measure_text(font.get(), L"\u2026").cx, 0) << "the ellipsis has a glyph";
    // A null font is allowed and measures with the default font.
    EXPECT_EQ(platform::measure_text(nullptr, L"A").cy, platform::default_font().line_height());
}

TEST(TextDraw, AlignmentMovesTheInkByTheFreeSpace) {
    auto font = make(-16);
    const std::wstring text = L"Hg";
    const auto size = platform::measure_text(font.get(), text);
    const Rect rect{10, 5, 90, 45};
    auto draw = [&](uint32_t format) {
        Bitmap b(100, 50, kWhite);
        DrawContext dc(&b);
        platform::draw_text(dc, font.get(), text, rect, 0, format | platform::kTextSingleLine);
        return ink(b);
    };
    // The top left drawing is the reference for the cases below. Its ink may start up to two
    // pixels inside the rectangle, for the room a glyph leaves before its ink.
    const Rect base = draw(platform::kTextLeft | platform::kTextTop);
    ASSERT_FALSE(base.is_empty());
    EXPECT_GE(base.left, rect.left);
    EXPECT_LE(base.left, rect.left + 2);
    EXPECT_GE(base.top, rect.top);
    // The room left over once the text is placed. For a text 20 wide in this rectangle, free_x is
    // 80 - 20 = 60, and centring moves the ink by (10 + 90 - 20) / 2 - 10 = 30.
    const int32_t free_x = rect.width() - size.cx;
    const int32_t free_y = rect.height() - size.cy;
    struct Case {
        uint32_t format;
        int32_t dx, dy;
    };
    const Case cases[] = {
        {platform::kTextCenter, (rect.left + rect.right - size.cx) / 2 - rect.left, 0},
        {platform::kTextRight, free_x, 0},
        {platform::kTextVCenter, 0, (rect.top + rect.bottom - size.cy) / 2 - rect.top},
        {platform::kTextBottom, 0, free_y},
        {platform::kTextRight | platform::kTextBottom, free_x, free_y},
    };
    for (const Case& c : cases) {
        // Comparing whole rectangles checks size as well as position, so alignment may shift the
        // ink but not change its extent.
        EXPECT_EQ(draw(c.format), base.offset(c.dx, c.dy)) << "format " << c.format;
    }
}

TEST(TextDraw, InkStaysInsideTheRectangleAndTheClip) {
    auto font = make(-20);
    Bitmap b(60, 30, kWhite);
    DrawContext dc(&b);
    const Rect rect{5, 5, 25, 30};
    // Six wide letters at this size need far more than the 20 pixels of the rectangle, so the text
    // really is cut.
    platform::draw_text(dc, font.get(), L"WWWWWW", rect, 0, platform::kTextSingleLine);
    const Rect drawn = ink(b);
    EXPECT_FALSE(drawn.is_empty());
    // Intersecting changes nothing only if the ink already lies within the rectangle.
    EXPECT_EQ(drawn.intersected(rect), drawn);

    Bitmap c(60, 30, kWhite);
    DrawContext cdc(&c);
    // The rectangle below covers the whole bitmap and kTextNoClip lifts its limit, so the clip of
    // the context is the only thing that can stop the ink at column 12.
    cdc.set_clip(Rect{0, 0, 12, 30});
    platform::draw_text(cdc, font.get(), L"WWWWWW", Rect{0, 0, 60, 30}, 0,
                        platform::kTextSingleLine | platform::kTextNoClip);
    EXPECT_LE(ink(c).right, 12);
}

TEST(TextDraw, SolidStrokesTakeTheColourAndEdgesBlend) {
    auto font = make(-40);
    Bitmap b(60, 60, kWhite);
    DrawContext dc(&b);
    // The three channels differ, so swapped channels would leave no pixel of exactly this colour.
    platform::draw_text(dc, font.get(), L"l", Rect{0, 0, 60, 60}, 0x3366CC,
                        platform::kTextSingleLine);
    bool solid = false, blended = false;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            const uint32_t p = b.at(x, y);
            solid |= p == 0x3366CC;
            blended |= p != kWhite && p != 0x3366CC;
            EXPECT_EQ(p >> 24, 0u);
        }
    }
    EXPECT_TRUE(solid);
    EXPECT_TRUE(blended) << "glyph edges are anti-aliased";
}

TEST(TextDraw, UnderlineSpansTheTextBelowTheBaseline) {
    auto plain = make(-16);
    auto underlined = make(-16, L"Tahoma", 400, true);
    const std::wstring text = L"a a";
    auto draw = [&](const platform::Font* f) {
        Bitmap b(80, 30, kWhite);
        DrawContext dc(&b);
        platform::draw_text(dc, f, text, Rect{2, 2, 80, 30}, 0, platform::kTextSingleLine);
        return b;
    };
    const Bitmap p = draw(plain.get());
    const Bitmap u = draw(underlined.get());
    const int32_t width = platform::measure_text(plain.get(), text).cx;
    int32_t line_rows = 0;
    // Starts below the ink of the plain text, so glyph pixels cannot pass for the line. The
    // letters of "a a" have no descenders that would push this start past the underline.
    for (int32_t y = ink(p).bottom; y < 30; ++y) {
        bool full = true;
        for (int32_t x = 2; x < 2 + width; ++x)
            full &= u.at(x, y) == 0;
        // Adds one for a row that is black from the left edge of the rectangle across the measured
        // width, including the space. The thickness of the line is left open.
        line_rows += full;
    }
    EXPECT_GE(line_rows, 1) << "a solid line under the whole text, the gap included";
}

// Both threads go through the same heights, -10 to -29, and drop each font at the end of its turn,
// so creation, drawing, measuring and destruction can overlap on the same face file.
TEST(TextThreads, FontsCanBeUsedFromTwoThreads) {
    auto work = [] {
        for (int i = 0; i < 20; ++i) {
            auto font = make(-10 - i);
            Bitmap b(40, 40, kWhite);
            DrawContext dc(&b);
            platform::draw_text(dc, font.get(), L"Tempo 120", Rect{0, 0, 40, 40}, 0,
                                platform::kTextSingleLine);
            EXPECT_GT(platform::measure_text(font.get(), L"Tempo").cx, 0);
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
}

// Fonts of one face file share FreeType's face, each with a size of its own: drawing with one
// after another of another size was made, and between drawings of it, gives what it drew alone.
TEST(TextFonts, FontsOfOneFileKeepTheirOwnSize) {
    auto draw = [](const platform::Font& font, const std::wstring& text) {
        Bitmap b(160, 40, kWhite);
        DrawContext dc(&b);
        platform::draw_text(dc, &font, text, Rect{0, 0, 160, 40}, 0, platform::kTextSingleLine);
        return b;
    };
    struct Case {
        const wchar_t* face;
        int32_t weight;
        bool italic;
    };
    const Case cases[] = {{L"Tahoma", 400, false},
                          {L"Tahoma", 700, false},
                          {L"DejaVu Sans", 400, true},
                          {L"DejaVu Sans", 700, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << " italic " << c.italic);
        FontSpec small_spec;
        small_spec.height = -9;
        small_spec.face = c.face;
        small_spec.weight = c.weight;
        small_spec.italic = c.italic;
        auto small = platform::create_font(small_spec);
        ASSERT_NE(small, nullptr);
        const Bitmap alone = draw(*small, L"Quartz jinx 0123");
        FontSpec large_spec = small_spec;
        large_spec.height = -27;
        auto large = platform::create_font(large_spec);
        ASSERT_NE(large, nullptr);
        // The premise of the test: with two different files there would be no shared face whose
        // size could be disturbed.
        ASSERT_EQ(small->file(), large->file());
        const Bitmap large_alone = draw(*large, L"Wavy Quiz");
        // New glyphs of each, in turns, so that neither comes from a cache of drawn glyphs.
        const Bitmap again = draw(*small, L"Quartz jinx 0123 Wavy");
        const Bitmap large_again = draw(*large, L"Wavy Quiz jinx");
        EXPECT_LT(ink(alone).height(), ink(large_alone).height());
        // The first text already has tall letters and descenders, so the added word widens the ink
        // without making it higher.
        EXPECT_EQ(ink(again).height(), ink(alone).height());
        EXPECT_GT(ink(again).width(), ink(alone).width());
        EXPECT_EQ(ink(large_again).height(), ink(large_alone).height());
        // Only the columns up to the end of the first drawing are compared, as the longer text
        // adds ink after them.
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < ink(alone).right; ++x)
                ASSERT_EQ(again.at(x, y), alone.at(x, y)) << x << "," << y;
        FontSpec third = small_spec;
        third.height = -18;
        // Kept alive through the next drawing, so the small font is drawn after another size was
        // made and one was released.
        auto middle = platform::create_font(third);
        large.reset();  // its size goes; the others keep theirs
        const Bitmap after = draw(*small, L"Quartz jinx 0123");
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 160; ++x)
                ASSERT_EQ(after.at(x, y), alone.at(x, y)) << x << "," << y;
    }
}

// Tahoma and DejaVu Sans are found in Debian's folders without fontconfig, and they are the very
// files fontconfig picks; a face of its own makes fontconfig read its configuration. Run in a
// fresh process, since that is read once per process.
TEST(TextFontsDeathTest, BundledFacesAreFoundWithoutFontconfig) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Runs in the child, where a failed expectation would not reach the parent, so each outcome
    // has its own exit code: 2 and 3 for the fontconfig state, 10 to 17 for a case without a font,
    // 20 to 27 for a case with a different file.
    auto check = [] {
        struct Case {
            const wchar_t* face;
            bool bold;
            bool italic;
        };
        const Case cases[] = {
            {L"Tahoma", false, false},      {L"Tahoma", true, false},
            {L"Tahoma", false, true},       {L"", true, true},
            {L"DejaVu Sans", false, false}, {L"DejaVu Sans", true, false},
            {L"dejavu sans", false, true},  {L"DejaVu Sans", true, true},
        };
        // The paths are collected first and compared later, because the comparison itself asks
        // fontconfig.
        std::string files[std::size(cases)];
        for (size_t i = 0; i < std::size(cases); ++i) {
            FontSpec spec;
            spec.height = -11;
            spec.face = cases[i].face;
            spec.weight = cases[i].bold ? 700 : 400;
            spec.italic = cases[i].italic;
            auto font = platform::create_font(spec);
            if (font == nullptr)
                std::_Exit(10 + static_cast<int>(i));
            // A glyph Tahoma lacks brings in the fallback face too.
            Bitmap b(40, 20, kWhite);
            DrawContext dc(&b);
            platform::draw_text(dc, font.get(), L"\u2669\u266A", Rect{0, 0, 40, 20}, 0,
                                platform::kTextSingleLine);
            files[i] = font->file();
        }
        // Has to come before the loop below, whose lookups go to fontconfig and would make this
        // check meaningless.
        if (platform::fontconfig_loaded())
            std::_Exit(2);
        for (size_t i = 0; i < std::size(cases); ++i) {
            // An empty face stands for Tahoma in create_font, so fontconfig is asked for that name
            // to make the two results comparable.
            const std::wstring face = cases[i].face[0] != 0 ? cases[i].face : L"Tahoma";
            if (files[i] != platform::fontconfig_font_file(face, cases[i].bold, cases[i].italic))
                std::_Exit(20 + static_cast<int>(i));
        }
        FontSpec serif;
        serif.face = L"DejaVu Serif";
        auto font = platform::create_font(serif);
        std::_Exit(font != nullptr && platform::fontconfig_loaded() ? 0 : 3);
    };
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
