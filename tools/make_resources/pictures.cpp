/*
 * Draws small pictures as stacks of flat shapes in a 16 x 16 design grid, where y grows downwards
 * and a later shape covers an earlier one. toolbar_picture() starts a Raster on the toolbar grey,
 * lets the index choose one drawing helper and averages the samples into a bitmap; toolbar_strip()
 * repeats that for each index and copies the results side by side. The metronome is painted
 * through the Painter interface instead, so another painter can replay the same calls without a
 * Raster.
 */
#include "tools/make_resources/pictures.h"

#include "tools/make_resources/raster.h"

namespace make_resources {

namespace {

using platform::Pixel;

constexpr Pixel kBlack = 0x000000;
constexpr Pixel kWhite = 0xFFFFFF;
constexpr Pixel kRed = 0xE01010;
constexpr Pixel kDarkRed = 0x900000;
constexpr Pixel kBlue = 0x1050C8;
constexpr Pixel kDarkBlue = 0x082868;
constexpr Pixel kGreen = 0x108020;
constexpr Pixel kYellow = 0xF8D030;
constexpr Pixel kDarkYellow = 0xB08810;
constexpr Pixel kGrey = 0x909090;
constexpr Pixel kDarkGrey = 0x505050;
constexpr Pixel kPink = 0xF0A0B0;
constexpr Pixel kBrown = 0x8C5A28;

void digit_one(Raster& r) {
    r.polygon({{7, 2}, {9.5, 2}, {9.5, 12.5}, {7, 12.5}}, kBlack);
    r.polygon({{7, 2}, {7, 4.5}, {4.5, 6}, {4.5, 4}}, kBlack);
    r.rect(4.5, 12.5, 12, 14.5, kBlack);
}

// The two strokes share the point (12, 9), where their round ends close the corner. The second
// stroke ends under the arrowhead, which hides its round end.
void return_arrow(Raster& r) {
    r.line(12, 3, 12, 9, 2.2, kDarkBlue);
    r.line(12, 9, 6, 9, 2.2, kDarkBlue);
    r.polygon({{2, 9}, {7, 4.5}, {7, 13.5}}, kDarkBlue);
}

void chevron_down(Raster& r) {
    r.line(8, 2, 8, 10, 2.4, kBlack);
    r.polygon({{2.5, 8}, {13.5, 8}, {8, 14}}, kBlack);
}

// Each arc spans 140 degrees, which leaves 40 degree gaps at the left and right for the
// arrowheads.
void circular_arrows(Raster& r) {
    r.arc(8, 8, 4, 6, 20, 160, kGreen);
    r.arc(8, 8, 4, 6, 200, 340, kGreen);
    // Heads at the clockwise ends of both arcs.
    r.polygon({{0.5, 7.5}, {5.5, 7.5}, {3, 10.5}}, kGreen);
    r.polygon({{10.5, 8.5}, {15.5, 8.5}, {13, 5.5}}, kGreen);
}

// The dark disc goes first and is 0.8 units larger, so what stays visible of it is the rim.
void red_dot(Raster& r) {
    r.disc(8, 8, 5, kDarkRed);
    r.disc(8, 8, 4.2, kRed);
    r.disc(6.5, 6.5, 1.2, 0xF88080);
}

// Outline, pink body, then white over the lower left half of the body. Drawn in another order, the
// outline would bury the rest.
void eraser(Raster& r) {
    r.polygon({{2, 11}, {8, 3}, {14, 7}, {8, 15}}, kBlack);
    r.polygon({{3, 11}, {8.2, 4.2}, {12.8, 7.2}, {7.8, 13.8}}, kPink);
    r.polygon({{3, 11}, {5.6, 7.6}, {10.3, 10.6}, {7.8, 13.8}}, kWhite);
}

void box_row(Raster& r, bool dotted) {
    for (int i = 0; i < 3; ++i) {
        // The boxes start at 1, 6 and 11, each 4 wide with a gap of 1, so the last one ends at 15.
        const double x0 = 1 + i * 5;
        if (dotted) {
            // Three dots per horizontal edge, at x0, x0 + 1.5 and x0 + 3. Nothing is filled
            // between them, so the background shows through a dotted box.
            for (double x = x0; x < x0 + 4; x += 1.5) {
                r.rect(x, 9, x + 0.8, 9.8, kBlack);
                r.rect(x, 13.2, x + 0.8, 14, kBlack);
            }
            for (double y = 9; y < 14; y += 1.5) {
                r.rect(x0, y, x0 + 0.8, y + 0.8, kBlack);
                r.rect(x0 + 3.2, y, x0 + 4, y + 0.8, kBlack);
            }
        } else {
            r.rect(x0, 9, x0 + 4, 14, kWhite);
            r.frame(x0, 9, x0 + 4, 14, 0.9, kBlack);
        }
    }
    // The pointer's tip at (8, 7) stands over the centre of the middle box, which runs from 6 to
    // 10.
    r.polygon({{5, 1.5}, {11, 1.5}, {8, 7}}, kRed);
}

// face and edge colour the back of the folder. An open one gets a slanted front in edge over it,
// with a fixed lighter yellow inside; a closed one gets just a crease.
void folder(Raster& r, bool open, Pixel face, Pixel edge) {
    r.polygon({{1, 4}, {6, 4}, {7, 5.5}, {14, 5.5}, {14, 13}, {1, 13}}, edge);
    r.polygon({{1.8, 4.8}, {5.6, 4.8}, {6.6, 6.3}, {13.2, 6.3}, {13.2, 12.2}, {1.8, 12.2}}, face);
    if (open) {
        r.polygon({{3, 7.5}, {15.5, 7.5}, {13, 13}, {1, 13}}, edge);
        r.polygon({{3.6, 8.3}, {14.3, 8.3}, {12.4, 12.2}, {2.2, 12.2}}, 0xFFE878);
    } else {
        r.rect(1.8, 7.2, 13.2, 8, edge);
    }
}

void scissors(Raster& r) {
    r.line(4, 1.5, 10.5, 10, 1.6, kDarkGrey);
    r.line(12, 1.5, 5.5, 10, 1.6, kDarkGrey);
    // An arc from 0 to 360 degrees accepts every angle, which makes it a full ring for the finger
    // hole.
    r.arc(4.5, 12, 1.4, 2.6, 0, 360, kRed);
    r.arc(11.5, 12, 1.4, 2.6, 0, 360, kRed);
    r.disc(8, 7.4, 0.8, kBlack);
}

void page(Raster& r, double x0, double y0, double x1, double y1) {
    r.rect(x0, y0, x1, y1, kWhite);
    r.frame(x0, y0, x1, y1, 0.9, kBlack);
    // Text lines start 2.5 below the top and stop short of the bottom: a page from 1 to 12 gets
    // them at 3.5, 5.5, 7.5 and 9.5.
    for (double y = y0 + 2.5; y < y1 - 1.5; y += 2)
        r.rect(x0 + 1.8, y, x1 - 1.8, y + 0.7, kGrey);
}

void two_pages(Raster& r) {
    page(r, 1, 1, 10, 12);
    page(r, 6, 4, 15, 15);
}

void clipboard(Raster& r) {
    r.rect(2, 2.5, 12, 15, kBrown);
    r.rect(5, 1, 9, 3.5, kDarkGrey);
    page(r, 6.5, 5.5, 14.5, 15);
}

void block_arrow(Raster& r, bool up) {
    // Mirrors heights about the middle of the grid for the down arrow: the tip at 1.5 moves to
    // 14.5. This reverses the order of the corners, which the raster's even-odd polygon test
    // doesn't mind.
    auto y = [up](double v) { return up ? v : 16 - v; };
    r.polygon({{8, y(1.5)},
               {14, y(8)},
               {10.5, y(8)},
               {10.5, y(14.5)},
               {5.5, y(14.5)},
               {5.5, y(8)},
               {2, y(8)}},
              kDarkBlue);
    r.polygon({{8, y(3)},
               {12.2, y(7.3)},
               {9.7, y(7.3)},
               {9.7, y(13.7)},
               {6.3, y(13.7)},
               {6.3, y(7.3)},
               {3.8, y(7.3)}},
              kBlue);
}

void red_cross(Raster& r) {
    r.line(3, 3, 13, 13, 3, kRed);
    r.line(13, 3, 3, 13, 3, kRed);
}

}  // namespace

platform::Bitmap toolbar_picture(int32_t index, int32_t size) {
    Raster r(size, kToolbarBackground);
    // The case number is also the picture's place in the strip. An index outside 0..15 draws
    // nothing and yields a plain grey square.
    switch (index) {
        case 0:
            digit_one(r);
            break;
        case 1:
            return_arrow(r);
            break;
        case 2:
            chevron_down(r);
            break;
        case 3:
            circular_arrows(r);
            break;
        case 4:
            red_dot(r);
            break;
        case 5:
            eraser(r);
            break;
        case 6:
            box_row(r, false);
            break;
        case 7:
            box_row(r, true);
            break;
        case 8:
            folder(r, true, kYellow, kDarkYellow);
            break;
        case 9:
            folder(r, false, 0xB8B8B8, kDarkGrey);
            break;
        case 10:
            scissors(r);
            break;
        case 11:
            two_pages(r);
            break;
        case 12:
            clipboard(r);
            break;
        case 13:
            block_arrow(r, true);
            break;
        case 14:
            block_arrow(r, false);
            break;
        case 15:
            red_cross(r);
            break;
        default:
            break;
    }
    return r.resolve();
}

platform::Bitmap toolbar_strip(int32_t size) {
    platform::Bitmap strip(kToolbarPictureCount * size, size);
    for (int32_t i = 0; i < kToolbarPictureCount; ++i) {
        // Each picture is drawn at the final size, not scaled. At size 24, picture 5 fills columns
        // 120 to 143.
        const platform::Bitmap one = toolbar_picture(i, size);
        for (int32_t y = 0; y < size; ++y) {
            for (int32_t x = 0; x < size; ++x)
                strip.set(i * size + x, y, one.at(x, y));
        }
    }
    return strip;
}

platform::Bitmap application_icon(int32_t size) {
    Raster r(size, 0x1C3A6E);
    paint_metronome(r);
    return r.resolve();
}

// Uses rect, polygon and line alone, since Painter offers no other shapes.
void paint_metronome(Painter& r) {
    // Wooden pyramid body with a lighter face and the scale behind the rod.
    r.polygon({{5.2, 1.5}, {10.8, 1.5}, {14, 15}, {2, 15}}, 0x5A3212);
    r.polygon({{5.8, 2.3}, {10.2, 2.3}, {13, 14.2}, {3, 14.2}}, 0xC07838);
    r.rect(7.4, 3, 8.6, 11, 0xF0E0C0);
    // The pendulum, swung to the right, with its sliding weight.
    r.line(8, 12.5, 11.2, 3.5, 1.1, kBlack);
    r.polygon({{9.2, 6.2}, {11.6, 7}, {11.1, 8.6}, {8.7, 7.8}}, 0xE8E8E8);
    // The base comes last so that it covers the pendulum's lower end and the bottom of the lighter
    // face.
    r.rect(2, 12.5, 14, 15, 0x5A3212);
}

}  // namespace make_resources
