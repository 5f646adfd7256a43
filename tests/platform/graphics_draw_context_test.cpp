/*
 * Draws into small bitmaps through DrawContext and checks single pixels, covering the clip, raster
 * operations, copies, stretches and reads. Most sources come from coordinate_bitmap, so a target
 * pixel tells which source pixel landed on it, and an untouched one keeps its fill colour.
 * Rectangles are left, top, right, bottom, with the right and bottom edges excluded. The last test
 * compares grey sources with 32-bit ones instead of fixed values.
 */
#include <gtest/gtest.h>

#include "platform/draw_context.h"

namespace {

using platform::Bitmap;
using platform::DrawContext;
using platform::Point;
using platform::RasterOp;
using platform::Rect;

// A source whose every pixel names its own coordinates: 0x00XXYY.
Bitmap coordinate_bitmap(int32_t w, int32_t h) {
    // Pixel (2, 1) holds 0x0201. Coordinates must stay below 256 to keep x and y apart.
    Bitmap b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.set(x, y, static_cast<uint32_t>((x << 8) | y));
    return b;
}

TEST(DrawContext, FillAndBlitStayInsideTheClip) {
    Bitmap target(8, 8, 0x111111);
    DrawContext dc(&target);
    // Covers columns 2 to 4 and rows 2 to 5.
    dc.set_clip(Rect{2, 2, 5, 6});
    dc.fill_rect(Rect{0, 0, 8, 8}, 0xABCDEF);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 2 && y < 6;
            EXPECT_EQ(target.at(x, y), inside ? 0xABCDEFu : 0x111111u) << x << "," << y;
        }
    }
    // A new clip replaces the old one rather than narrowing it, since the result is larger than
    // the clip set above.
    dc.set_clip(Rect{-5, -5, 100, 100});
    EXPECT_EQ(dc.clip(), (Rect{0, 0, 8, 8})) << "the clip never leaves the bitmap";
}

TEST(DrawContext, RasterOperationsCombineSourceAndTarget) {
    struct Case {
        RasterOp op;
        uint32_t expected;
    };
    const Case cases[] = {
        {RasterOp::Copy, 0x0F0F00},
        {RasterOp::Or, 0x0F0FF0 | 0x0F0F00},
        {RasterOp::And, 0x0F0FF0 & 0x0F0F00},
    };
    for (const Case& c : cases) {
        Bitmap target(2, 1, 0x0F0FF0);
        Bitmap src(2, 1, 0x0F0F00);
        DrawContext dc(&target);
        dc.blit(Rect{0, 0, 2, 1}, src, Point{0, 0}, c.op);
        EXPECT_EQ(target.at(1, 0), c.expected);
        // For a fill, the colour takes the part of the source pixel.
        Bitmap filled(1, 1, 0x0F0FF0);
        DrawContext fdc(&filled);
        fdc.fill_rect(Rect{0, 0, 1, 1}, 0x0F0F00, c.op);
        EXPECT_EQ(filled.at(0, 0), c.expected);
    }
}

TEST(DrawContext, BlitWritesOnlyWhereTheSourceExists) {
    Bitmap target(6, 6, 0xEEEEEE);
    const Bitmap src = coordinate_bitmap(3, 3);
    DrawContext dc(&target);
    // Source origin (1, 1): only 2 x 2 source pixels exist for the 4 x 4 target.
    dc.blit(Rect{1, 1, 5, 5}, src, Point{1, 1});
    // Both origins are (1, 1), so each target pixel takes the source pixel of the same
    // coordinates. (3, 3) lies outside the 3 x 3 source and keeps its colour.
    EXPECT_EQ(target.at(1, 1), 0x0101u);
    EXPECT_EQ(target.at(2, 2), 0x0202u);
    EXPECT_EQ(target.at(3, 3), 0xEEEEEEu);
    EXPECT_EQ(target.at(0, 0), 0xEEEEEEu);
    // A negative source origin shifts the written part.
    dc.blit(Rect{0, 0, 2, 2}, src, Point{-1, -1});
    // Target (0, 0) would need source (-1, -1), while (1, 1) takes source (0, 0), which is 0x0000.
    EXPECT_EQ(target.at(0, 0), 0xEEEEEEu);
    EXPECT_EQ(target.at(1, 1), 0x0000u);
}

TEST(DrawContext, BlitWithinOneBitmapCopiesBeforeOverwriting) {
    Bitmap b = coordinate_bitmap(4, 1);
    DrawContext dc(&b);
    // Shifts the row right by one within itself. Copying left to right in place would carry the
    // first pixel into all the others, so the old values have to be taken before they are
    // overwritten.
    dc.blit(Rect{1, 0, 4, 1}, b, Point{0, 0});
    EXPECT_EQ(b.at(1, 0), 0x0000u);
    EXPECT_EQ(b.at(2, 0), 0x0100u);
    EXPECT_EQ(b.at(3, 0), 0x0200u);
}

TEST(DrawContext, StretchTakesTheNearestSourcePixel) {
    const Bitmap src = coordinate_bitmap(3, 2);
    // One column wider than the stretch, to show that nothing is drawn beyond the target
    // rectangle.
    Bitmap target(7, 4, 0xEEEEEE);
    DrawContext dc(&target);
    dc.stretch_blit(Rect{0, 0, 6, 4}, src, Rect{0, 0, 3, 2});
    // Doubling: every source pixel becomes 2 x 2.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(target.at(x, y), static_cast<uint32_t>(((x / 2) << 8) | (y / 2)));
    EXPECT_EQ(target.at(6, 0), 0xEEEEEEu);

    // Shrinking 3 columns to 2: columns 0 * 3 / 2 = 0 and 1 * 3 / 2 = 1.
    Bitmap small(2, 1);
    DrawContext sdc(&small);
    // The source rectangle is row 1 alone, hence the low byte 01 in both results.
    sdc.stretch_blit(Rect{0, 0, 2, 1}, src, Rect{0, 1, 3, 2});
    EXPECT_EQ(small.at(0, 0), 0x0001u);
    EXPECT_EQ(small.at(1, 0), 0x0101u);
}

TEST(DrawContext, StretchWithAnEmptyExtentDrawsNothing) {
    const Bitmap src = coordinate_bitmap(2, 2);
    // Target and source rectangle, with one extent zero or negative in each pair. A zero target
    // extent must be caught before the scaling divides by it.
    const Rect cases[][2] = {
        {Rect{0, 0, 0, 2}, Rect{0, 0, 2, 2}},
        {Rect{0, 0, 2, -1}, Rect{0, 0, 2, 2}},
        {Rect{0, 0, 2, 2}, Rect{0, 0, 0, 2}},
        {Rect{0, 0, 2, 2}, Rect{1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        Bitmap target(2, 2, 0xEEEEEE);
        DrawContext dc(&target);
        dc.stretch_blit(c[0], src, c[1]);
        EXPECT_EQ(target.at(0, 0), 0xEEEEEEu);
        EXPECT_EQ(target.at(1, 1), 0xEEEEEEu);
    }
}

TEST(DrawContext, StretchSkipsSourcePixelsOutsideTheBitmap) {
    const Bitmap src = coordinate_bitmap(2, 2);
    Bitmap target(4, 1, 0xEEEEEE);
    DrawContext dc(&target);
    // The scale comes from the whole source rectangle: column 1 + x * 2 / 4. Column 2 does not
    // exist, so its pixels are skipped; trimming the rectangle first would spread column 1 over
    // all four.
    dc.stretch_blit(Rect{0, 0, 4, 1}, src, Rect{1, 0, 3, 1});  // columns 1, 1, 2, 2
    EXPECT_EQ(target.at(0, 0), 0x0100u);
    EXPECT_EQ(target.at(1, 0), 0x0100u);
    EXPECT_EQ(target.at(2, 0), 0xEEEEEEu);
    EXPECT_EQ(target.at(3, 0), 0xEEEEEEu);
}

TEST(DrawContext, PixelReadsAnswerInvalidOutsideTheBitmap) {
    Bitmap b(2, 2, 0x123456);
    DrawContext dc(&b);
    dc.set_clip(Rect{0, 0, 1, 1});
    EXPECT_EQ(dc.pixel(Point{1, 1}), 0x123456u) << "reads ignore the clip";
    EXPECT_EQ(dc.pixel(Point{2, 0}), platform::kInvalidPixel);
    EXPECT_EQ(dc.pixel(Point{0, -1}), platform::kInvalidPixel);
    // A context without a bitmap ignores drawing and answers every read as invalid.
    DrawContext none;
    none.fill_rect(Rect{0, 0, 5, 5}, 0);
    EXPECT_EQ(none.pixel(Point{0, 0}), platform::kInvalidPixel);
}

// A grey source draws exactly as the 32-bit bitmap of the same grey pixels does, in every
// operation, copied or stretched (enlarged, shrunk, partly outside the source), and reads back
// as that pixel.
TEST(DrawContext, AGreySourceDrawsAsItsGreyPixels) {
    // The values are x * 60 + y * 7, all different, and the largest is 4 * 60 + 2 * 7 = 254, which
    // still fits a byte.
    platform::GreyBitmap grey(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            grey.set(x, y, static_cast<uint8_t>(x * 60 + y * 7));
    Bitmap wide(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            wide.set(x, y, platform::grey_pixel(grey.at(x, y)));
    struct Case {
        const char* what;
        // When false, only the top-left corner of src is used, because blit takes a source point
        // and no extent.
        bool stretch;
        Rect dst;
        Rect src;
    };
    const Case cases[] = {
        {"copy", false, {1, 1, 6, 4}, {0, 0, 5, 3}},
        {"copy past the source", false, {0, 0, 9, 9}, {2, 1, 9, 10}},
        {"enlarge", true, {0, 0, 15, 9}, {0, 0, 5, 3}},
        {"shrink", true, {1, 0, 3, 2}, {0, 0, 5, 3}},
        {"stretch past the source", true, {0, 0, 12, 12}, {3, 1, 9, 7}},
    };
    for (const Case& c : cases) {
        for (RasterOp op : {RasterOp::Copy, RasterOp::Or, RasterOp::And}) {
            // Both targets start afresh for each operation, with a varied pattern so that Or and
            // And have different bits to combine.
            Bitmap from_grey = coordinate_bitmap(16, 16), from_wide = coordinate_bitmap(16, 16);
            DrawContext a(&from_grey), b(&from_wide);
            if (c.stretch) {
                a.stretch_blit(c.dst, grey, c.src, op);
                b.stretch_blit(c.dst, wide, c.src, op);
            } else {
                a.blit(c.dst, grey, Point{c.src.left, c.src.top}, op);
                b.blit(c.dst, wide, Point{c.src.left, c.src.top}, op);
            }
            // Compares the whole target, so the pixels around the drawn rectangle must agree too.
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    ASSERT_EQ(from_grey.at(x, y), from_wide.at(x, y))
                        << c.what << " op " << static_cast<int>(op) << " at " << x << "," << y;
        }
    }
    // The grey 254 is FE, repeated in the three channels.
    EXPECT_EQ(platform::pixel_of(grey, Point{4, 2}), 0xFEFEFEu);
    EXPECT_EQ(platform::pixel_of(grey, Point{5, 0}), platform::kInvalidPixel);
    // Going back from the 32-bit pixels gives the original grey, 3 * 60 + 7 = 187 here.
    EXPECT_EQ(platform::grey_of(wide).at(3, 1), grey.at(3, 1));
}

}  // namespace
