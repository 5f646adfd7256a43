/*
 * Draws skin pictures into small bitmaps and reads the pixels back, to check clipping, the
 * nine-part layout, masks, opacity, hit testing and pictures loaded from files. Layout cases
 * mostly use coded_bitmap, whose pixels name their own source coordinates, so a target pixel tells
 * where it was copied from. Target joins a bitmap, a context and a canvas over the same pixels,
 * filled with a background that shows where nothing was drawn. The hit test is checked against
 * fixed answers and also against what the drawing really left.
 */
#include "skin/canvas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/bmp.h"

namespace {

using platform::Bitmap;
using platform::DrawContext;
using platform::Rect;
using skinner::CanvasImpl;
using skinner::PictureGeometry;
using skinner::Point;
using skinner::SkinBitmap;

constexpr uint32_t kBackground = 0x204060;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint8_t kDrawn = 0xFF;  // a mask's white

// Every pixel names its source coordinates: 0x00XXYY, offset so that none is black or white.
uint32_t code(int32_t x, int32_t y) {
    // Each coordinate has one byte, so both must stay within 0..255; code(3, 2) is 0x010302, while
    // a y of 256 would read back as the next x.
    return 0x010000u | static_cast<uint32_t>((x << 8) | y);
}
int32_t code_x(uint32_t p) {
    return static_cast<int32_t>((p >> 8) & 0xFF);
}
int32_t code_y(uint32_t p) {
    return static_cast<int32_t>(p & 0xFF);
}
// Rows are compared by code_x alone. The background gives 0x40 = 64, a column the 32-pixel-wide
// test bitmap does not have, so an undrawn pixel can't pass for a drawn one.
const int32_t kBackgroundX = code_x(kBackground);

// The mask stays empty, so every pixel counts as drawn unless a test adds one. Width and height
// are bitmap pixels, whatever the scale.
SkinBitmap coded_bitmap(int32_t w, int32_t h, int32_t scale = 1) {
    SkinBitmap b;
    b.width = w;
    b.height = h;
    b.scale = scale;
    b.color.resize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.color.set(x, y, code(x, y));
    return b;
}

// Corners ax..dx across and ay..dy down.
PictureGeometry geometry(int32_t ax, int32_t bx, int32_t cx, int32_t dx, int32_t ay, int32_t by,
                         int32_t cy, int32_t dy, bool stretch, int32_t scale = 1) {
    // Bottom-right corners are exclusive: 0, 2, 5, 7 across means a left border of columns 0..1, a
    // middle of 2..4 and a right border of 5..6.
    PictureGeometry g;
    g.outer_top_left = {ax, ay};
    g.inner_top_left = {bx, by};
    g.inner_bottom_right = {cx, cy};
    g.outer_bottom_right = {dx, dy};
    g.stretch = stretch;
    g.scale = scale;
    return g;
}

// The order of the members matters: dc points at bitmap and canvas is built on dc, and C++
// initialises members in the order they are declared.
struct Target {
    Bitmap bitmap;
    DrawContext dc;
    CanvasImpl canvas;
    explicit Target(int32_t w, int32_t h, uint32_t fill = kBackground)
        : bitmap(w, h, fill), dc(&bitmap), canvas(dc, Point{0, 0}, Point{w, h}) {}
};

TEST(Canvas, ClipStackIntersectsAndRestores) {
    Target t(20, 20);
    EXPECT_EQ(t.canvas.clip(), (Rect{0, 0, 20, 20}));
    t.canvas.push_clip(Point{5, 5}, Point{10, 10});
    // The arguments are a position and a size, not two corners. This one spans 12..32 by 0..8, and
    // cut with 5..15 by 5..15 it leaves 12..15 by 5..8.
    t.canvas.push_clip(Point{12, 0}, Point{20, 8});
    EXPECT_EQ(t.canvas.clip(), (Rect{12, 5, 15, 8}));
    EXPECT_EQ(t.dc.clip(), (Rect{12, 5, 15, 8})) << "the top clip is applied to the context";
    t.canvas.push_clip(Point{0, 0}, Point{3, 3});
    EXPECT_EQ(t.canvas.clip(), (Rect{12, 5, 12, 5})) << "empty at the intersection's top-left";
    t.canvas.fill_rect(Point{0, 0}, Point{20, 20}, skinner::Color{1, 2, 3, 4});
    // The empty clip sits at exactly this pixel, so a clip wrongly taken as one pixel wide would
    // show here.
    EXPECT_EQ(t.bitmap.at(12, 5), kBackground);
    t.canvas.pop_clip();
    t.canvas.pop_clip();
    EXPECT_EQ(t.canvas.clip(), (Rect{5, 5, 15, 15}));
    t.canvas.fill_rect(Point{0, 0}, Point{20, 20}, skinner::Color{1, 2, 3, 4});
    EXPECT_EQ(t.bitmap.at(5, 5), 0x010203u) << "red, green, blue; the fourth byte unused";
    EXPECT_EQ(t.bitmap.at(4, 5), kBackground);
    t.canvas.pop_clip();
    t.canvas.pop_clip();  // one too many: the first clip stays
    EXPECT_EQ(t.canvas.clip(), (Rect{0, 0, 20, 20}));
}

// Construction pushes and destruction pops, so nested scopes undo their clips in reverse order.
// The context's clip has to follow the canvas's each time.
TEST(Canvas, AScopedClipHoldsForItsScopeOnly) {
    Target t(20, 20);
    {
        const skinner::ScopedClip outer(t.canvas, Point{5, 5}, Point{10, 10});
        {
            const skinner::ScopedClip inner(t.canvas, Point{12, 0}, Point{20, 8});
            EXPECT_EQ(t.dc.clip(), (Rect{12, 5, 15, 8}));
        }
        EXPECT_EQ(t.canvas.clip(), (Rect{5, 5, 15, 15}));
        EXPECT_EQ(t.dc.clip(), (Rect{5, 5, 15, 15}));
    }
    EXPECT_EQ(t.canvas.clip(), (Rect{0, 0, 20, 20}));
    EXPECT_EQ(t.dc.clip(), (Rect{0, 0, 20, 20}));
}

TEST(Canvas, SelectorWithoutABitmapHoldsNoContext) {
    Bitmap b(2, 2);
    DrawContext dc(&b);
    // A null bitmap is accepted and gives an invalid selector, so callers ask valid() before they
    // use dc().
    EXPECT_FALSE(skinner::HDCSelector(dc, nullptr).valid());
    Bitmap other(3, 3);
    skinner::HDCSelector selector(dc, &other);
    ASSERT_TRUE(selector.valid());
    selector.dc().fill_rect(Rect{0, 0, 3, 3}, 0x00AA00);
    EXPECT_EQ(other.at(2, 2), 0x00AA00u);
}

// Source columns shown along one target row.
std::vector<int32_t> columns(const Bitmap& b, int32_t x0, int32_t width, int32_t y) {
    std::vector<int32_t> out;
    for (int32_t x = x0; x < x0 + width; ++x)
        out.push_back(code_x(b.at(x, y)));
    return out;
}

TEST(NinePart, BordersFitAndTheMiddleFillsAcross) {
    struct Case {
        const char* what;
        int32_t ax, bx, cx, dx;
        bool stretch;
        int32_t width;
        std::vector<int32_t> expected;
    };
    // Borders that don't fit lose their inner pixels. 10 + 10 into 12 is 8 too many, so the left
    // keeps 0..5 and the right its last six, 24..29. 5 + 5 into 7 is 3 too many: the left loses 1,
    // the right 2. 1 + 9 into 4 is 6 too many, but the left can't lose 3, so it drops to 0 and the
    // right gets all 4.
    const Case cases[] = {
        {"30 wide, borders 10, drawn 12: each border shrinks by 4",
         0,
         10,
         20,
         30,
         false,
         12,
         {0, 1, 2, 3, 4, 5, 24, 25, 26, 27, 28, 29}},
        {"borders 1 and 9 into 4: left 0, right 4", 0, 1, 5, 14, false, 4, {10, 11, 12, 13}},
        {"odd excess comes off the right border", 0, 5, 10, 15, false, 7, {0, 1, 2, 3, 12, 13, 14}},
        {"a 3-pixel middle tiles 3, 3, 3, 1",
         0,
         2,
         5,
         7,
         false,
         14,
         {0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 5, 6}},
        {"stretching doubles the middle, corners keep their size",
         0,
         2,
         5,
         7,
         true,
         10,
         {0, 1, 2, 2, 3, 3, 4, 4, 5, 6}},
        {"a picture inside a larger bitmap", 3, 5, 8, 10, true, 7, {3, 4, 5, 6, 7, 8, 9}},
        {"an empty middle is left alone",
         0,
         3,
         3,
         6,
         false,
         9,
         {0, 1, 2, kBackgroundX, kBackgroundX, kBackgroundX, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // Wider than any picture in the cases, so a read past the picture's corners shows up as a
        // foreign column number.
        const SkinBitmap bitmap = coded_bitmap(32, 4);
        Target t(40, 6);
        skinner::draw_picture(bitmap, geometry(c.ax, c.bx, c.cx, c.dx, 0, 0, 4, 4, c.stretch),
                              t.canvas, Point{3, 1}, Point{c.width, 4});
        const auto expected_width = static_cast<int32_t>(c.expected.size());
        EXPECT_EQ(columns(t.bitmap, 3, expected_width, 2), c.expected) << c.what;
        // The picture covers rows 1..4 and starts at column 3; the pixels checked from here on lie
        // just outside it.
        EXPECT_EQ(t.bitmap.at(2, 2), kBackground) << c.what;
        if (expected_width == c.width) {
            EXPECT_EQ(t.bitmap.at(3 + c.width, 2), kBackground) << c.what;
        }
        EXPECT_EQ(t.bitmap.at(3, 0), kBackground) << c.what;
        EXPECT_EQ(t.bitmap.at(3, 5), kBackground) << c.what;
    }
}

TEST(NinePart, StretchingWorksOnBothAxes) {
    const SkinBitmap bitmap = coded_bitmap(7, 7);
    Target t(12, 12);
    skinner::draw_picture(bitmap, geometry(0, 2, 5, 7, 0, 2, 5, 7, true), t.canvas, Point{1, 1},
                          Point{10, 10});
    // Ten pixels less borders of 2 + 2 leave 6 for a middle of 3, so each middle pixel is doubled:
    // offset i takes source 2 + i * 3 / 6. The geometry is the same in both directions, so one map
    // serves x and y.
    const int32_t map[] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 6};
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const uint32_t p = t.bitmap.at(1 + x, 1 + y);
            ASSERT_EQ(code_x(p), map[x]) << x << "," << y;
            ASSERT_EQ(code_y(p), map[y]) << x << "," << y;
        }
    }
}

TEST(NinePart, AStripOneSkinPixelWideIsOneColour) {
    // Scale 2: the 2 x 2 middle and the 2-pixel borders are single skin pixels.
    const SkinBitmap bitmap = coded_bitmap(6, 6, 2);
    // A strip of one colour looks the same stretched or tiled, so both runs expect the same
    // pixels. Ordinary tiling would put source (3, 3) at target (3, 3); here the strip's first
    // pixel, (2, 2), is used throughout.
    for (bool stretch : {true, false}) {
        Target t(12, 12);
        skinner::draw_picture(bitmap, geometry(0, 2, 4, 6, 0, 2, 4, 6, stretch, 2), t.canvas,
                              Point{0, 0}, Point{12, 10});
        EXPECT_EQ(t.bitmap.at(5, 5), code(2, 2)) << "centre: the colour of its first pixel";
        EXPECT_EQ(t.bitmap.at(3, 3), code(2, 2));
        EXPECT_EQ(t.bitmap.at(1, 4), code(0, 2)) << "left edge";
        EXPECT_EQ(t.bitmap.at(0, 7), code(0, 2));
        EXPECT_EQ(t.bitmap.at(11, 4), code(4, 2)) << "right edge";
        EXPECT_EQ(t.bitmap.at(6, 1), code(2, 0)) << "top edge";
        EXPECT_EQ(t.bitmap.at(6, 9), code(2, 4)) << "bottom edge";
        EXPECT_EQ(t.bitmap.at(1, 1), code(1, 1)) << "corners are copied pixel by pixel";
        // Drawn 12 x 10, the bottom-right corner starts at (10, 8), so (10, 9) is source (4, 5),
        // and row 10 is already outside.
        EXPECT_EQ(t.bitmap.at(10, 9), code(4, 5));
        EXPECT_EQ(t.bitmap.at(5, 10), kBackground);
    }
}

TEST(NinePart, NothingIsDrawnForEmptySizesOrPictures) {
    const SkinBitmap bitmap = coded_bitmap(4, 4);
    const PictureGeometry g = geometry(0, 1, 3, 4, 0, 1, 3, 4, true);
    // A negative size counts as empty; it does not mirror the picture.
    for (Point size : {Point{0, 4}, Point{4, 0}, Point{-3, 4}}) {
        Target t(6, 6);
        skinner::draw_picture(bitmap, g, t.canvas, Point{1, 1}, size);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                ASSERT_EQ(t.bitmap.at(x, y), kBackground);
    }
    Target t(6, 6);
    // Neither a picture that was never loaded nor a bitmap without pixels is an error: both calls
    // leave the target as it was.
    skinner::draw_picture(skinner::Picture(), t.canvas, Point{0, 0}, Point{6, 6});
    skinner::draw_picture(SkinBitmap{}, g, t.canvas, Point{0, 0}, Point{6, 6});
    EXPECT_EQ(t.bitmap.at(3, 3), kBackground);
}

// A 3 x 1 picture: red, a masked-out pixel (white in the colour bitmap), blue.
SkinBitmap masked_strip() {
    SkinBitmap b;
    b.width = 3;
    b.height = 1;
    b.color.resize(3, 1);
    b.color.set(0, 0, 0xFF0000);
    b.color.set(1, 0, kWhite);
    b.color.set(2, 0, 0x0000FF);
    b.mask.resize(3, 1, kDrawn);
    b.mask.set(1, 0, 0);
    return b;
}

TEST(NinePart, ATwoLevelMaskKeepsTheBackground) {
    const SkinBitmap bitmap = masked_strip();
    // G stands for the background, which has to survive under the masked-out pixel.
    constexpr uint32_t R = 0xFF0000, G = kBackground, B = 0x0000FF;
    struct Case {
        bool stretch;
        int32_t width;
        std::vector<uint32_t> expected;
    };
    // The borders are empty here, so the whole strip is middle. Width 6 stretches each pixel to
    // two; width 7 tiles 3, 3, 1 and so ends on red again.
    const Case cases[] = {
        {true, 3, {R, G, B}},
        {true, 6, {R, R, G, G, B, B}},
        {false, 7, {R, G, B, R, G, B, R}},
    };
    for (const Case& c : cases) {
        Target t(8, 1);
        skinner::draw_picture(bitmap, geometry(0, 0, 3, 3, 0, 0, 1, 1, c.stretch), t.canvas,
                              Point{0, 0}, Point{c.width, 1});
        std::vector<uint32_t> row;
        for (int32_t x = 0; x < c.width; ++x)
            row.push_back(t.bitmap.at(x, 0));
        EXPECT_EQ(row, c.expected) << "stretch " << c.stretch << " width " << c.width;
    }
}

TEST(NinePart, SingleColourStripsHonourTheMask) {
    // 3 x 3 at scale 1 with one-pixel borders and centre: every edge and the centre take the
    // single-colour path; the centre's mask pixel decides whether it is drawn.
    for (uint8_t centre_mask : {kDrawn, uint8_t{0}}) {
        SkinBitmap b = coded_bitmap(3, 3);
        b.mask.resize(3, 3, kDrawn);
        b.mask.set(1, 1, centre_mask);
        b.mask.set(0, 1, 0x80);  // left edge: not white, so not drawn
        if (centre_mask == 0)
            b.color.set(1, 1, kWhite);
        Target t(6, 6);
        skinner::draw_picture(b, geometry(0, 1, 2, 3, 0, 1, 2, 3, true), t.canvas, Point{0, 0},
                              Point{6, 6});
        // One-pixel borders leave target pixels 1..4 to the centre in both directions, so (3, 3)
        // is centre and the three points below are on the left, top and right edges.
        EXPECT_EQ(t.bitmap.at(3, 3), centre_mask == kDrawn ? code(1, 1) : kBackground);
        EXPECT_EQ(t.bitmap.at(0, 3), kBackground) << "grey mask pixel on a line fill";
        EXPECT_EQ(t.bitmap.at(3, 0), code(1, 0)) << "top edge drawn";
        EXPECT_EQ(t.bitmap.at(5, 3), code(2, 1)) << "right edge drawn";
    }
}

// Keeps the log text in memory so that it can be compared exactly, order of the lines included.
struct CapturedLog : liba::TextOStream<wchar_t> {
    std::wstring text;
    void write(const wchar_t* begin, const wchar_t* end) override { text.append(begin, end); }
    void flush() override {}
};

TEST(NinePart, BarFillsLogTheMaskPixel) {
    SkinBitmap b = coded_bitmap(3, 3);
    b.mask.resize(3, 3, kDrawn);
    b.mask.set(1, 1, 0);
    b.mask.set(1, 0, 0x40);  // logged as the grey pixel it draws: 0x00404040
    const PictureGeometry g = geometry(0, 1, 2, 3, 0, 1, 2, 3, true);
    Target t(6, 6);
    CapturedLog log;
    // In decimal, 0x404040 is 4210752 for the grey top edge, and 0xFFFFFF is 16777215 for the
    // white bottom edge.
    skinner::draw_nine_parts(
        skinner::BlitContext{&t.dc, &b.color, &b.mask, platform::RasterOp::Copy, &log}, g,
        Point{0, 0}, Point{6, 6});
    // Top edge, bottom edge, centre; the side edges are line fills, which log nothing.
    EXPECT_EQ(log.text, L"ffill: mask_pix=4210752\nffill: mask_pix=16777215\nffill: mask_pix=0\n");
    CapturedLog unmasked;
    // 4294967295 is 0xFFFFFFFF. A real mask pixel is logged as a grey of three bytes and can't
    // exceed 0xFFFFFF, so the two never clash.
    skinner::draw_nine_parts(
        skinner::BlitContext{&t.dc, &b.color, nullptr, platform::RasterOp::Copy, &unmasked}, g,
        Point{0, 0}, Point{1, 1});
    // Drawn 1 x 1 the top edge and centre are empty bars, logged all the same.
    EXPECT_EQ(unmasked.text, L"ffill: mask_pix=4294967295\nffill: mask_pix=4294967295\n")
        << "no mask reads as invalid";
}

// Works out the expected mix for each colour byte on its own, with weight a out of 256, rounded
// down. For a = 128, source 0xC0 over 0x20 gives (128 * 192 + 128 * 32) / 256 = 112, or 0x70.
uint32_t blended(uint32_t a, uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sb = (s >> shift) & 0xFF, db = (d >> shift) & 0xFF;
        out |= ((a * sb + (256 - a) * db) / 256) << shift;
    }
    return out;
}

SkinBitmap alpha_bitmap(int32_t w, int32_t h, uint32_t colour, uint32_t level) {
    SkinBitmap b;
    b.width = w;
    b.height = h;
    b.color.resize(w, h, colour);
    b.mask.resize(w, h, static_cast<uint8_t>(level));
    // Turns the mask from drawn-or-not into an opacity for each pixel. The level is stored in one
    // byte, so it must be 0..255.
    b.alpha = true;
    return b;
}

TEST(Blending, OpacityMixesEachByteWithTheBackground) {
    constexpr uint32_t s = 0xC08041, d = 0x2041FF;
    struct Case {
        uint32_t level;
        uint32_t expected;
    };
    // The weights are out of 256, so level 0 leaves the background exactly but 255 falls just
    // short of the source: for the first byte (255 * 192 + 32) / 256 is 191, or 0xBF, not 0xC0.
    const Case cases[] = {
        {0, d},
        {255, 0xBF7F41},  // floor((255 s + d) / 256) per byte
        {1, blended(1, s, d)},
        {128, blended(128, s, d)},
    };
    for (const Case& c : cases) {
        Target t(6, 6, d);
        skinner::draw_picture(alpha_bitmap(4, 4, s, c.level),
                              geometry(0, 0, 4, 4, 0, 0, 4, 4, false), t.canvas, Point{1, 1},
                              Point{4, 4});
        EXPECT_EQ(t.bitmap.at(2, 2), c.expected) << "level " << c.level;
        // The picture covers 1..4 in both directions, so these two corners lie just outside it.
        EXPECT_EQ(t.bitmap.at(0, 0), d);
        EXPECT_EQ(t.bitmap.at(5, 5), d);
    }
}

TEST(Blending, EveryLevelOfAnImageMagickOpacityMask) {
    // levels8_v5.bmp: 16 x 16 grey levels 0..255, row by row, 8-bit palette.
    const auto levels = platform::load_bmp_file(std::string(METRONOME_SOURCE_DIR) +
                                                "/tests/platform/data/bmp/levels8_v5.bmp");
    // The pixels are read through *levels below, so a file that can't be loaded has to end the
    // test here.
    ASSERT_TRUE(levels.has_value());
    SkinBitmap b = coded_bitmap(16, 16);
    b.mask = platform::grey_of(*levels);
    b.alpha = true;
    Target t(16, 16, 0x8899AA);
    skinner::draw_picture(b, geometry(0, 0, 16, 16, 0, 0, 16, 16, true), t.canvas, Point{0, 0},
                          Point{16, 16});
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // The picture has no borders and is drawn at its own size, so each target pixel meets
            // exactly one mask pixel, and one drawing covers all 256 levels.
            const auto level = static_cast<uint32_t>(y * 16 + x);
            ASSERT_EQ(t.bitmap.at(x, y), blended(level, code(x, y), 0x8899AA)) << x << "," << y;
        }
    }
}

TEST(Blending, SingleColourEdgesKeepTheirOpacity) {
    // One-pixel borders and centre: every part takes the single-colour path.
    const SkinBitmap b = alpha_bitmap(3, 3, 0xFF0000, 128);
    Target t(6, 6, 0x0000FF);
    skinner::draw_picture(b, geometry(0, 1, 2, 3, 0, 1, 2, 3, true), t.canvas, Point{0, 0},
                          Point{6, 6});
    // The result must be even over the whole target. A pixel blended by two overlapping parts
    // would come out redder than this, and one missed at a seam would stay blue.
    const uint32_t expected = blended(128, 0xFF0000, 0x0000FF);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(t.bitmap.at(x, y), expected) << x << "," << y;
}

TEST(Blending, OnlyTheClipChanges) {
    SkinBitmap b = coded_bitmap(8, 8);
    b.mask.resize(8, 8, 0x40);
    b.alpha = true;
    const PictureGeometry g = geometry(0, 2, 6, 8, 0, 2, 6, 8, false);
    Target whole(20, 20);
    skinner::draw_picture(b, g, whole.canvas, Point{2, 3}, Point{15, 13});
    Target part(20, 20);
    // Leaves x 7..11 and y 0..8, which cuts through the tiled middle. Tiles have to be counted
    // from the picture's origin and not from the clip's edge, or the pixels would differ from the
    // whole drawing.
    part.canvas.push_clip(Point{7, 0}, Point{5, 9});
    skinner::draw_picture(b, g, part.canvas, Point{2, 3}, Point{15, 13});
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 7 && x < 12 && y < 9;
            ASSERT_EQ(part.bitmap.at(x, y), inside ? whole.bitmap.at(x, y) : kBackground)
                << x << "," << y;
        }
    }
    // Without this the loop would also pass if neither call had drawn anything.
    EXPECT_NE(whole.bitmap.at(8, 5), kBackground);
}

TEST(Transparency, OutsideTheTargetOrWithoutABitmapOrMask) {
    const SkinBitmap plain = coded_bitmap(4, 4);
    const PictureGeometry g = geometry(0, 1, 3, 4, 0, 1, 3, 4, true);
    struct Case {
        Point p;
        bool expected;
    };
    // Position (10, 10) and size 10 x 8 cover x 10..19 and y 10..17. The far edges are exclusive:
    // (19, 17) still hits, (20, 10) and (10, 18) do not. With no mask, all points inside are
    // opaque.
    const Case cases[] = {
        {{10, 10}, false}, {{19, 17}, false}, {{9, 10}, true},
        {{20, 10}, true},  {{10, 18}, true},  {{10, 9}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skinner::is_transparent_at(&plain, g, c.p, Point{10, 10}, Point{10, 8}),
                  c.expected)
            << c.p.x << "," << c.p.y;
    }
    // The point lies inside the rectangle, so only the missing bitmap can make it transparent.
    EXPECT_TRUE(skinner::is_transparent_at(nullptr, g, Point{12, 12}, Point{10, 10}, Point{10, 8}));
    EXPECT_TRUE(
        skinner::is_transparent_at(skinner::Picture(), Point{0, 0}, Point{0, 0}, Point{5, 5}));
}

TEST(Transparency, FollowsTheDrawnGeometry) {
    // Mask with black pixels scattered over corners, edges and middle; wherever the hit test
    // says transparent the drawing kept the background, and nowhere else.
    SkinBitmap b;
    b.width = 9;
    b.height = 7;
    b.color.resize(9, 7, 0x00AA00);
    b.mask.resize(9, 7, kDrawn);
    for (Point black :
         {Point{0, 0}, Point{4, 3}, Point{2, 5}, Point{8, 2}, Point{5, 6}, Point{3, 2}}) {
        b.mask.set(black.x, black.y, 0);
        b.color.set(black.x, black.y, kWhite);
    }
    struct Case {
        bool stretch;
        Point size;
    };
    // Beyond the picture's own 9 x 7, the sizes are chosen to leave uneven remainders. At 14 x 9
    // the borders leave 9 columns for a middle of 4, tiled 4, 4, 1, and 5 rows for a middle of 3,
    // tiled 3, 2.
    const Case cases[] = {{true, {9, 7}}, {true, {23, 17}}, {false, {23, 17}}, {false, {14, 9}}};
    for (const Case& c : cases) {
        const PictureGeometry g = geometry(0, 2, 6, 9, 0, 2, 5, 7, c.stretch);
        Target t(30, 24);
        skinner::draw_picture(b, g, t.canvas, Point{3, 4}, c.size);
        // The largest drawing ends at x = 26 and y = 21, so the loops also visit points outside on
        // every side.
        for (int32_t y = 0; y < 24; ++y) {
            for (int32_t x = 0; x < 30; ++x) {
                const bool transparent =
                    skinner::is_transparent_at(&b, g, Point{x, y}, Point{3, 4}, c.size);
                // Neither colour in the bitmap, green or white, equals the background, so a
                // background pixel means that nothing was drawn there.
                ASSERT_EQ(transparent, t.bitmap.at(x, y) == kBackground)
                    << x << "," << y << " stretch " << c.stretch << " width " << c.size.x;
            }
        }
    }
}

TEST(Transparency, AnEmptyTiledMiddleMapsToItsStart) {
    SkinBitmap b;
    b.width = 4;
    b.height = 1;
    b.color.resize(4, 1, 0x00AA00);
    b.mask.resize(4, 1, kDrawn);
    b.mask.set(2, 0, 0);  // the first pixel of the (empty) middle and of the right border
    const PictureGeometry g = geometry(0, 2, 2, 4, 0, 0, 1, 1, false);
    // Borders of 2 + 2 in a width of 10 give target columns 2..7 to a middle with no source
    // columns, so no tile offset can be worked out. x = 4 therefore reads column 2, which is
    // masked out, while x = 1 reads column 1 of the left border, which is drawn.
    EXPECT_TRUE(skinner::is_transparent_at(&b, g, Point{4, 0}, Point{0, 0}, Point{10, 1}));
    EXPECT_FALSE(skinner::is_transparent_at(&b, g, Point{1, 0}, Point{0, 0}, Point{10, 1}));
}

// Pictures made from files through the bitmap cache.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Cases run in parallel processes: each gets a folder of its own.
        dir_ = std::filesystem::path(METRONOME_TEST_TMP) /
               (std::string("canvas_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left, so a stale bitmap or mask can't be picked up by name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    // No file is written under this name; the path only leads to the folder where the bitmaps are.
    std::wstring skin_path() const { return (dir_ / "test.skin").wstring(); }
    void write(const std::string& name, const Bitmap& b) const {
        // A failed ASSERT in a helper leaves only the helper, so the test runs on and stops at its
        // own is_loaded check.
        ASSERT_TRUE(platform::save_bmp24((dir_ / name).string(), b));
    }
    std::filesystem::path dir_;
};

TEST_F(PictureFiles, AMaskedPictureFromFilesDrawsAndHitTests) {
    Bitmap colour(3, 1);
    colour.set(0, 0, 0xFF0000);
    colour.set(1, 0, kWhite);
    colour.set(2, 0, 0x0000FF);
    Bitmap mask(3, 1, kWhite);
    mask.set(1, 0, 0);
    write("strip.bmp", colour);
    write("strip_1.bmp", mask);
    // The mask is found by its name, strip_1.bmp next to strip.bmp. The picture is stretched here,
    // so each of its three columns covers two of the six: x = 2 and 3 fall on the hole, x = 4 and
    // 5 on blue.
    skinner::Picture picture(skin_path(), L"strip", true, 1);
    ASSERT_TRUE(picture.is_loaded());
    Target t(6, 2);
    skinner::draw_picture(picture, t.canvas, Point{0, 0}, Point{6, 2});
    EXPECT_EQ(t.bitmap.at(1, 1), 0xFF0000u);
    EXPECT_EQ(t.bitmap.at(2, 1), kBackground);
    EXPECT_EQ(t.bitmap.at(5, 0), 0x0000FFu);
    EXPECT_TRUE(skinner::is_transparent_at(picture, Point{3, 0}, Point{0, 0}, Point{6, 2}));
    EXPECT_FALSE(skinner::is_transparent_at(picture, Point{4, 0}, Point{0, 0}, Point{6, 2}));
}

TEST_F(PictureFiles, AnImageMagickOneBitMaskFileCutsHoles) {
    // mono_v4.bmp: 5 x 3 white, black at (0, 0), (2, 1) and (4, 2).
    const std::string data = std::string(METRONOME_SOURCE_DIR) + "/tests/platform/data/bmp/";
    std::filesystem::copy_file(data + "mono_v4.bmp", dir_ / "dots_1.bmp");
    const auto colours = platform::load_bmp_file(data + "rgb24_v5.bmp");
    ASSERT_TRUE(colours.has_value());
    // A copy, because the holes are painted white in it while *colours keeps the untouched pixels
    // for the comparison below.
    Bitmap colour = *colours;
    for (Point hole : {Point{0, 0}, Point{2, 1}, Point{4, 2}})
        colour.set(hole.x, hole.y, kWhite);
    write("dots.bmp", colour);
    skinner::Picture picture(skin_path(), L"dots", false, 1);
    ASSERT_TRUE(picture.is_loaded());
    // A mask file ending in _1 only cuts holes; the pixels it keeps are drawn unblended.
    ASSERT_FALSE(picture.bitmap()->alpha);
    Target t(5, 3);
    skinner::draw_picture(picture, t.canvas, Point{0, 0}, Point{5, 3});
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            const bool hole = (x == 0 && y == 0) || (x == 2 && y == 1) || (x == 4 && y == 2);
            EXPECT_EQ(t.bitmap.at(x, y), hole ? kBackground : colours->at(x, y)) << x << "," << y;
            EXPECT_EQ(skinner::is_transparent_at(picture, Point{x, y}, Point{0, 0}, Point{5, 3}),
                      hole);
        }
    }
}

TEST_F(PictureFiles, AnEightBitMaskFileBlends) {
    Bitmap colour(16, 16, 0xFFFFFF);
    write("glow.bmp", colour);
    // The ending _8 makes this file an opacity mask, which is why alpha is expected to be set
    // below.
    std::filesystem::copy_file(
        std::string(METRONOME_SOURCE_DIR) + "/tests/platform/data/bmp/levels8_rle.bmp",
        dir_ / "glow_8.bmp");
    skinner::Picture picture(skin_path(), L"glow", false, 1);
    ASSERT_TRUE(picture.is_loaded());
    ASSERT_TRUE(picture.bitmap()->alpha);
    Target t(16, 16, 0);
    skinner::draw_picture(picture, t.canvas, Point{0, 0}, Point{16, 16});
    // White over black shows the opacity itself. The level at (x, y) is y * 16 + x, so (0, 8) has
    // 128 and gives 128 * 255 / 256 = 127 in each byte, and (15, 15) has 255 and gives 254.
    EXPECT_EQ(t.bitmap.at(0, 0), 0u);
    EXPECT_EQ(t.bitmap.at(0, 8), blended(128, 0xFFFFFF, 0));
    EXPECT_EQ(t.bitmap.at(15, 15), blended(255, 0xFFFFFF, 0));
}

}  // namespace
