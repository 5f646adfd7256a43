// make_skin_art SET OUTDIR: draws the pictures of one shipped skin (or the About logos) as BMP
// files. Everything is vector-drawn with 4x4 supersampling, so the _x2 files are drawn at twice
// the resolution instead of being enlarged, and round edges get smooth 8-bit opacity masks.
//
// Sets: classic, compact, night (main skins), dialogs (the About skin), logos (the branding
// pictures beside the program).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Set by Image::save() and read at the end of main(). The drawing functions ignore save()'s
// result, so one file that can't be written doesn't stop the others, yet the exit code still
// reports it.
bool g_failed = false;

// Channels run from 0 to 1. Palettes and paints hold straight colour; inside an Image the same
// type holds colour already multiplied by alpha.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Takes 0xRRGGBB, so 0xC8582A has a red of 200 / 255, about 0.78.
Rgba hex(uint32_t rgb, float a = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
            a};
}

// Blends all four channels, alpha included. t isn't limited here; callers keep it within 0..1.
Rgba mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

Rgba shade(Rgba c, float f) {  // f < 1 darkens, f > 1 lightens towards white
    if (f <= 1.0f)
        return {c.r * f, c.g * f, c.b * f, c.a};
    // The part of f above 1 is the share of the way to white: at 1.2 a channel of 0.5 becomes 0.6,
    // and from 2 on the result is pure white. The white takes c's alpha, so shading never changes
    // opacity.
    const float t = std::min(f - 1.0f, 1.0f);
    return mix(c, Rgba{1, 1, 1, c.a}, t);
}

using Inside = std::function<bool(float, float)>;
using Paint = std::function<Rgba(float, float)>;

// An image in logical pixels; `scale` device pixels per logical pixel. Stored premultiplied.
class Image {
public:
    // Takes logical sizes and stores device ones. px_ is sized from w_ and h_, so it must stay
    // declared after them. The image starts fully transparent.
    Image(int w, int h, int scale)
        : w_(w * scale),
          h_(h * scale),
          s_(scale),
          px_(static_cast<size_t>(w_) * static_cast<size_t>(h_)) {}

    // Composites paint over the image wherever inside holds, with antialiased edges.
    void fill(const Inside& inside, const Paint& paint) {
        // Each device pixel is probed at 16 points, whatever the scale, so a larger scale resolves
        // finer detail and isn't an enlargement.
        constexpr int kSub = 4;
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kSub; ++sy) {
                    for (int sx = 0; sx < kSub; ++sx) {
                        // Shapes work in logical pixels, so the sample point is divided by the
                        // scale: at scale 2, device column 3 has its first sample at (3 + 0.125) /
                        // 2 = 1.5625.
                        const float lx =
                            (static_cast<float>(x) + (sx + 0.5f) / kSub) / static_cast<float>(s_);
                        const float ly =
                            (static_cast<float>(y) + (sy + 0.5f) / kSub) / static_cast<float>(s_);
                        if (inside(lx, ly))
                            ++hits;
                    }
                }
                if (hits == 0)
                    continue;
                // Coverage acts as extra opacity. Two separate fills that each cover half of a
                // pixel therefore leave it at 0.5 + 0.5 * 0.5 = 0.75, not 1, which is why parts of
                // one symbol are better joined into one shape or overlapped.
                const float cover = static_cast<float>(hits) / (kSub * kSub);
                const float cx = (static_cast<float>(x) + 0.5f) / static_cast<float>(s_);
                const float cy = (static_cast<float>(y) + 0.5f) / static_cast<float>(s_);
                // The paint is asked once per pixel, at its centre; the shape alone is
                // supersampled.
                const Rgba c = paint(cx, cy);
                const float a = c.a * cover;
                Rgba& d =
                    px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
                // The usual "over" blend with premultiplied colour: the new colour is weighted by
                // its alpha, and what was there keeps the remaining share. Half-covered white on
                // an empty pixel is stored as 0.5 in all four channels.
                d.r = c.r * a + d.r * (1 - a);
                d.g = c.g * a + d.g * (1 - a);
                d.b = c.b * a + d.b * (1 - a);
                d.a = a + d.a * (1 - a);
            }
        }
    }
    void fill(const Inside& inside, Rgba color) {
        fill(inside, [color](float, float) { return color; });
    }

    bool save(const std::string& base, bool with_mask) const;

private:
    // Width and height in device pixels, then the scale.
    int w_, h_, s_;
    // Row by row from the top.
    std::vector<Rgba> px_;
};

// Low byte first, as BMP fields require, whatever the byte order of the machine. Bits above the
// lower 16 are dropped.
void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// Clamps first, because dividing by alpha in save() can end slightly above 1. Rounds to nearest,
// so 0.5 becomes 128.
uint8_t to_byte(float f) {
    return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}

// Builds the whole file in memory and then writes it at once. pixel(x, y, bgr) is called with y
// counted from the top and must set all three bytes, blue first. Returns false if the file can't
// be opened, written in full or closed.
bool write_bmp(const std::string& path, int w, int h,
               const std::function<void(int, int, uint8_t*)>& pixel) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 18 takes 54 bytes of colour and 56
    // in the file.
    const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels written below.
    put32(v, 54 + row * static_cast<uint32_t>(h));
    put32(v, 0);
    put32(v, 54);
    put32(v, 40);
    put32(v, static_cast<uint32_t>(w));
    // A positive height declares that the bottom row comes first, so the loop below has to run
    // from h - 1 down.
    put32(v, static_cast<uint32_t>(h));
    put16(v, 1);
    put16(v, 24);
    put32(v, 0);
    put32(v, row * static_cast<uint32_t>(h));
    put32(v, 2835);
    put32(v, 2835);
    put32(v, 0);
    put32(v, 0);
    for (int y = h - 1; y >= 0; --y) {  // bottom-up
        const size_t start = v.size();
        for (int x = 0; x < w; ++x) {
            uint8_t bgr[3];
            pixel(x, y, bgr);
            v.insert(v.end(), bgr, bgr + 3);
        }
        while (v.size() - start < row)
            v.push_back(0);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(v.data(), 1, v.size(), f) == v.size();
    // The close comes first in the condition so that it also happens after a short write. It can
    // fail by itself when buffered data doesn't reach the disk.
    return std::fclose(f) == 0 && ok;
}

// Writes base.bmp (straight colour; white where fully transparent, as two-level masks expect)
// and, when asked, base_8.bmp with the opacity as grey.
bool Image::save(const std::string& base, bool with_mask) const {
    auto at = [this](int x, int y) {
        return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
    };
    bool ok = write_bmp(base + ".bmp", w_, h_, [&](int x, int y, uint8_t* bgr) {
        const Rgba p = at(x, y);
        // Also keeps the division below away from a zero alpha.
        if (with_mask && p.a <= 0.0f) {
            bgr[0] = bgr[1] = bgr[2] = 255;
            return;
        }
        // Dividing undoes the premultiplication: half-covered white, stored as 0.5 with alpha 0.5,
        // is written as 255 and the mask carries the 128. Without a mask the stored values go out
        // as they are, so anything transparent looks as if laid on black.
        const float a = with_mask ? p.a : 1.0f;
        bgr[0] = to_byte(p.b / a);
        bgr[1] = to_byte(p.g / a);
        bgr[2] = to_byte(p.r / a);
    });
    if (with_mask) {
        // The call stands before && ok so that the mask is still written when the colour file
        // failed.
        ok = write_bmp(base + "_8.bmp", w_, h_,
                       [&](int x, int y, uint8_t* bgr) {
                           bgr[0] = bgr[1] = bgr[2] = to_byte(at(x, y).a);
                       }) &&
             ok;
    }
    if (!ok) {
        std::fprintf(stderr, "make_skin_art: cannot write %s\n", base.c_str());
        g_failed = true;
    }
    return ok;
}

// --- shapes, in logical coordinates ---------------------------------------------------------

Inside rect(float x0, float y0, float x1, float y1) {
    // Left and top edges belong to the rectangle, right and bottom don't, so neighbours meet
    // without sharing a sample.
    return [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Inside rrect(float x0, float y0, float x1, float y1, float radius) {
    // A radius beyond half the shorter side would make the corner centres cross.
    const float r = std::max(0.0f, std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2}));
    return [=](float x, float y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1)
            return false;
        // The nearest point of the inner rectangle that holds the corner centres. Away from the
        // corners the distance to it is zero or runs straight along one axis, so only the corners
        // are really cut. A radius of 0 leaves them square.
        const float cx = std::clamp(x, x0 + r, x1 - r);
        const float cy = std::clamp(y, y0 + r, y1 - r);
        const float dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy <= r * r;
    };
}

Inside circle(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Inside ring(float cx, float cy, float r0, float r1) {
    return [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= r1 * r1 && d >= r0 * r0;
    };
}

// Convex polygon, points in any winding order.
Inside polygon(std::vector<std::pair<float, float>> pts) {
    // A point is inside if it lies on the same side of every edge. Concave outlines would lose
    // parts, and the list needs a real area: with no points at all there is no edge to object and
    // every position would count as inside.
    return [pts](float x, float y) {
        int sign = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            const auto [ax, ay] = pts[i];
            const auto [bx, by] = pts[(i + 1) % pts.size()];
            // The cross product's sign tells the side of the edge from a to b. Zero means the
            // point is on the edge's line, which decides nothing, so the other edges do.
            const float c = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
            const int s = c > 0 ? 1 : (c < 0 ? -1 : 0);
            if (s == 0)
                continue;
            if (sign == 0)
                sign = s;
            if (s != sign)
                return false;
        }
        return true;
    };
}

// Joins two shapes into a single fill. Where they overlap, a translucent paint is laid on once
// instead of twice.
Inside unite(Inside a, Inside b) {
    return [a, b](float x, float y) { return a(x, y) || b(x, y); };
}

// Above y0 the colour stays top and below y1 it stays bottom. y0 and y1 must differ, as their
// distance is the divisor.
Paint vgrad(float y0, float y1, Rgba top, Rgba bottom) {
    return [=](float, float y) {
        return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f));
    };
}

// --- looks ----------------------------------------------------------------------------------

struct Palette {
    Rgba bg_top, bg_bottom;  // form background gradient
    Rgba header;             // title band
    Rgba plate, plate_edge;  // the raised panels that hold the lists
    Rgba well;               // recessed parts (value bar trough, tap pad)
    Rgba accent;             // buttons, fill, focus
    Rgba glyph;              // symbols on buttons
    Rgba disabled;           // buttons that cannot act
};

// The values are matched to the Palette fields by position, so a field added or moved there needs
// the same change in both palettes.
const Palette kClassic = {hex(0xF6EEDF), hex(0xE4D2B4), hex(0x5A3A22), hex(0xFFFCF5), hex(0xC8AE86),
                          hex(0xEADBC2), hex(0xC8582A), hex(0xFFFFFF), hex(0xC9BCA8)};
// Here the symbols are darker than the accent they stand on, the reverse of the classic look.
const Palette kNight = {hex(0x141A26), hex(0x0B0F17), hex(0x1F3A52), hex(0x212B3D), hex(0x34435E),
                        hex(0x151C29), hex(0x2FB8D6), hex(0x0B1420), hex(0x3A4456)};

// A raised plate with a soft shadow and a one-pixel edge.
void plate(Image& im, const Palette& p, float x0, float y0, float x1, float y1, float r) {
    // The shadow is shifted by 1 to the right and 2 down and painted first, so only a strip at the
    // right and bottom stays visible. The edge colour then covers the full shape, and the face,
    // inset by 1 with a radius smaller by 1, leaves an even line around it.
    im.fill(rrect(x0 + 1, y0 + 2, x1 + 1, y1 + 2, r), Rgba{0, 0, 0, 0.18f});
    im.fill(rrect(x0, y0, x1, y1, r), p.plate_edge);
    im.fill(rrect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, r - 1),
            vgrad(y0, y1, shade(p.plate, 1.04f), shade(p.plate, 0.96f)));
}

// A metronome glyph (pyramid with a pendulum) used as the title icon.
void metronome_glyph(Image& im, float x, float y, float size, Rgba body, Rgba arm) {
    // All points are fractions of size, measured from (x, y), so the glyph fits any square. At
    // size 18 the top of the body runs from about 5 to 13. The arm and its round weight come after
    // the body, or the body would hide them.
    const float s = size;
    im.fill(polygon({{x + s * 0.28f, y + s * 0.05f},
                     {x + s * 0.72f, y + s * 0.05f},
                     {x + s * 0.92f, y + s * 0.95f},
                     {x + s * 0.08f, y + s * 0.95f}}),
            body);
    im.fill(polygon({{x + s * 0.46f, y + s * 0.80f},
                     {x + s * 0.54f, y + s * 0.80f},
                     {x + s * 0.86f, y + s * 0.12f},
                     {x + s * 0.80f, y + s * 0.08f}}),
            arm);
    im.fill(circle(x + s * 0.72f, y + s * 0.36f, s * 0.08f), arm);
}

// The layout of one form in logical pixels. Each array of four is a rectangle as left, top, right,
// bottom, with right and bottom being edges and not sizes.
struct MainGeometry {
    int w, h;      // form size
    float header;  // height of the title band
    float tempo_plate[4], measure_plate[4], volume_plate[4], tap_pad[4], play_well[4];
    float radius;
};

// Full-width plates stacked with gaps of 4: one ends at 114 and the next begins at 118. The play
// well and the tap pad share the last row, split at 62 and 66.
const MainGeometry kLarge = {240,
                             266,
                             22,
                             {6, 26, 234, 114},
                             {6, 118, 234, 162},
                             {6, 166, 234, 210},
                             {66, 214, 234, 262},
                             {6, 214, 62, 262},
                             7};
// Measure and volume share one row here, parted by the gap from 158 to 162, which leaves the tap
// pad a height of 70.
const MainGeometry kLandscape = {320,
                                 240,
                                 22,
                                 {6, 26, 314, 114},
                                 {6, 118, 158, 162},
                                 {162, 118, 314, 162},
                                 {66, 166, 314, 236},
                                 {6, 166, 62, 236},
                                 7};
// Landscape Pocket PC: the work area under the title bar and over the menu bar is 320 x 188, so
// the play button stands beside the tempo plate and the tap pad runs along the bottom.
const MainGeometry kPocketLandscape = {320,
                                       188,
                                       22,
                                       {6, 24, 234, 112},
                                       {6, 114, 158, 158},
                                       {162, 114, 314, 158},
                                       {6, 160, 314, 186},
                                       {240, 24, 314, 112},
                                       7};
// The margins shrink to 3 and the gaps between rows to 2.
const MainGeometry kSmall = {176,
                             180,
                             17,
                             {3, 19, 173, 82},
                             {3, 84, 173, 118},
                             {3, 120, 173, 152},
                             {43, 154, 173, 178},
                             {3, 154, 40, 178},
                             5};
// The small screen turned: 220 x 176, no bars. Measure and volume side by side, the play button
// beside the tap pad.
const MainGeometry kSmallLandscape = {220,
                                      176,
                                      17,
                                      {3, 19, 217, 82},
                                      {3, 84, 108, 118},
                                      {112, 84, 217, 118},
                                      {43, 121, 217, 174},
                                      {3, 121, 40, 174},
                                      5};

// Paints from back to front: form gradient, title band, accent line, plates, and last the two
// wells. dark affects just the rims of the wells, which the light look shades a little darker.
void draw_background(Image& im, const Palette& p, const MainGeometry& g, bool dark) {
    const auto W = static_cast<float>(g.w), H = static_cast<float>(g.h);
    im.fill(rect(0, 0, W, H), vgrad(0, H, p.bg_top, p.bg_bottom));
    im.fill(rect(0, 0, W, g.header), vgrad(0, g.header, shade(p.header, 1.15f), p.header));
    // The accent line takes the last pixel row of the title band, so the band's height stays as
    // given.
    im.fill(rect(0, g.header - 1, W, g.header), shade(p.accent, 0.9f));
    for (const float* r : {g.tempo_plate, g.measure_plate, g.volume_plate}) {
        plate(im, p, r[0], r[1], r[2], r[3], g.radius);
    }
    // Tap pad: a recessed well with concentric ripples, inviting a tap.
    const float* t = g.tap_pad;
    im.fill(rrect(t[0], t[1], t[2], t[3], g.radius), shade(p.plate_edge, dark ? 1.0f : 0.95f));
    // The gradient runs from darker at the top to lighter at the bottom, opposite to a plate, and
    // so makes the pad look sunken.
    im.fill(rrect(t[0] + 1, t[1] + 1, t[2] - 1, t[3] - 1, g.radius - 1),
            vgrad(t[1], t[3], shade(p.well, 0.94f), shade(p.well, 1.04f)));
    const float cx = (t[0] + t[2]) / 2, cy = (t[1] + t[3]) / 2;
    const float h = t[3] - t[1];
    for (int i = 1; i <= 3; ++i) {
        // On the large form the pad is 48 high, giving radii of about 12.5, 20.2 and 27.8. The
        // last is more than half the height, so its top and bottom fall outside the pad.
        const float r = h * 0.16f * static_cast<float>(i) + h * 0.1f;
        // Each ring is 1.2 wide and limited to the pad's inside, 2 pixels from its edge, so the
        // ripples never run over the rim. Their opacity falls outwards: 0.13, 0.10, 0.07.
        im.fill([=, in = rrect(t[0] + 2, t[1] + 2, t[2] - 2, t[3] - 2, g.radius - 2),
                 rg = ring(cx, cy, r - 0.6f, r + 0.6f)](float x,
                                                        float y) { return in(x, y) && rg(x, y); },
                Rgba{p.accent.r, p.accent.g, p.accent.b, 0.16f - 0.03f * static_cast<float>(i)});
    }
    const float* w = g.play_well;
    // The same rim and sunken face as the tap pad, so the two must be changed together to keep
    // matching.
    im.fill(rrect(w[0], w[1], w[2], w[3], g.radius), shade(p.plate_edge, dark ? 1.0f : 0.95f));
    im.fill(rrect(w[0] + 1, w[1] + 1, w[2] - 1, w[3] - 1, g.radius - 1),
            vgrad(w[1], w[3], shade(p.well, 0.94f), shade(p.well, 1.04f)));
}

enum class Glyph { Left, Right, Minus, Plus, Play, Pause };

// Centres the symbol in the given cell and sizes it by the shorter side, so a 52 x 44 cell gets a
// symbol scaled to 44 and isn't stretched.
void glyph(Image& im, Glyph kind, float x, float y, float w, float h, Rgba c) {
    const float cx = x + w / 2, cy = y + h / 2, u = std::min(w, h);
    switch (kind) {
        case Glyph::Left:
            im.fill(polygon({{cx + u * 0.14f, cy - u * 0.22f},
                             {cx + u * 0.14f, cy + u * 0.22f},
                             {cx - u * 0.18f, cy}}),
                    c);
            break;
        case Glyph::Right:
            im.fill(polygon({{cx - u * 0.14f, cy - u * 0.22f},
                             {cx - u * 0.14f, cy + u * 0.22f},
                             {cx + u * 0.18f, cy}}),
                    c);
            break;
        case Glyph::Minus:
            im.fill(
                rrect(cx - u * 0.24f, cy - u * 0.06f, cx + u * 0.24f, cy + u * 0.06f, u * 0.04f),
                c);
            break;
        case Glyph::Plus:
            // The two bars cross in the middle. As one shape, they would keep an even colour there
            // even with a translucent c.
            im.fill(unite(rrect(cx - u * 0.24f, cy - u * 0.06f, cx + u * 0.24f, cy + u * 0.06f,
                                u * 0.04f),
                          rrect(cx - u * 0.06f, cy - u * 0.24f, cx + u * 0.06f, cy + u * 0.24f,
                                u * 0.04f)),
                    c);
            break;
        case Glyph::Play:
            // Reaches further right (0.26) than left (0.16) on purpose: a triangle's weight lies
            // near its flat side, and this puts its centroid within 0.02 of the centre.
            im.fill(polygon({{cx - u * 0.16f, cy - u * 0.24f},
                             {cx - u * 0.16f, cy + u * 0.24f},
                             {cx + u * 0.26f, cy}}),
                    c);
            break;
        case Glyph::Pause:
            im.fill(unite(rrect(cx - u * 0.2f, cy - u * 0.22f, cx - u * 0.05f, cy + u * 0.22f,
                                u * 0.03f),
                          rrect(cx + u * 0.05f, cy - u * 0.22f, cx + u * 0.2f, cy + u * 0.22f,
                                u * 0.03f)),
                    c);
            break;
    }
}

// A sheet of round buttons: columns normal, pressed, highlighted, disabled; one row per glyph.
void button_sheet(const std::string& out, const Palette& p, int bw, int bh, std::vector<Glyph> rows,
                  int scale) {
    // The order of rows in the file is the order of the list: {Left, Right} at 36 x 36 gives 144 x
    // 72 logical pixels with Left on top.
    Image im(bw * 4, bh * static_cast<int>(rows.size()), scale);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int col = 0; col < 4; ++col) {
            const float x0 = static_cast<float>(col * bw),
                        y0 = static_cast<float>(static_cast<int>(r) * bh);
            const float w = static_cast<float>(bw), h = static_cast<float>(bh);
            // The face is 2 smaller than the cell, so this radius is half its shorter side: a 36 x
            // 36 cell holds a circle, a 52 x 44 one a pill.
            const float rad = std::min(w, h) / 2 - 1;
            Rgba face = col == 3 ? p.disabled : p.accent;
            if (col == 1)
                face = shade(p.accent, 0.78f);
            if (col == 2)
                face = shade(p.accent, 1.18f);
            // Reaches exactly to the bottom of the cell, so no shadow spills into the row below.
            im.fill(rrect(x0 + 1, y0 + 2, x0 + w - 1, y0 + h, rad), Rgba{0, 0, 0, 0.22f});
            // A pressed button sinks by one pixel. Its face then coincides with the shadow's shape
            // and hides it, and the gloss and the symbol move along.
            const float dip = col == 1 ? 1.0f : 0.0f;
            im.fill(rrect(x0 + 1, y0 + 1 + dip, x0 + w - 1, y0 + h - 1 + dip, rad),
                    vgrad(y0, y0 + h, shade(face, col == 1 ? 0.95f : 1.12f), shade(face, 0.9f)));
            // Gloss over the upper part of the face. On an 18 x 18 cell this strip is only 6.1
            // high, so rrect() cuts the radius of 6 down to 3.05.
            im.fill(rrect(x0 + 3, y0 + 2 + dip, x0 + w - 3, y0 + h * 0.45f + dip, rad - 2),
                    Rgba{1, 1, 1, col == 1 ? 0.05f : 0.14f});
            // A disabled symbol is just a lighter tone of its own face, for low contrast.
            const Rgba g = col == 3 ? shade(p.disabled, 1.3f) : p.glyph;
            glyph(im, rows[r], x0, y0 + dip, w, h, g);
        }
    }
    im.save(out, true);
}

// Focus plate: a rounded accent outline with a light tint, drawn nine-part behind the text.
void focus_plate(const std::string& out, const Palette& p, int scale) {
    Image im(24, 24, scale);
    // The corners curve only within 7 pixels of each side, so the stretch from 7 to 17 is straight
    // and can be drawn out without distortion.
    const Inside outer = rrect(0, 0, 24, 24, 7);
    const Inside inner = rrect(2, 2, 22, 22, 5);
    // The outline leaves out the inner area because both paints are translucent; a full outer
    // shape would show through the tint.
    im.fill([outer, inner](float x, float y) { return outer(x, y) && !inner(x, y); },
            Rgba{p.accent.r, p.accent.g, p.accent.b, 0.95f});
    im.fill(inner, Rgba{p.accent.r, p.accent.g, p.accent.b, 0.14f});
    im.save(out, true);
}

// Value bar: trough (row 0) and fill (row 1), 40 wide with 6-pixel round ends; knob at x 40.
void bar_sheet(const std::string& out, const Palette& p, int h, int scale) {
    const auto fh = static_cast<float>(h);
    // The knob needs a square cell of the bar's height beside the 40 wide bar: a height of 12
    // gives a sheet of 52 x 24.
    Image im(40 + h, h * 2, scale);
    const float r = fh / 2;
    im.fill(rrect(0, 0, 40, fh, r), shade(p.plate_edge, 0.9f));
    im.fill(rrect(1, 1, 39, fh - 1, r - 1), shade(p.well, 0.92f));
    // Unlike the trough, the fill has no edge of its own and takes the full height, so it covers
    // the trough's rim as well.
    im.fill(rrect(0, fh, 40, 2 * fh, r),
            vgrad(fh, 2 * fh, shade(p.accent, 1.15f), shade(p.accent, 0.85f)));
    // The knob in the first row is a darker edge with a light face one pixel smaller. The second
    // row holds the disabled knob, flat and without an edge.
    im.fill(circle(40 + r, r, r - 0.5f), shade(p.plate_edge, 0.7f));
    im.fill(circle(40 + r, r, r - 1.5f), shade(p.plate, 1.1f));
    im.fill(circle(40 + r, fh + r, r - 0.5f), p.disabled);
    im.save(out, true);
}

// Beat marks, one row of six n x n cells: a beat off, lit and dimmed (the beat where the sound
// stopped), then the same for an accent. Beats are dots, accents diamonds, so an accent reads
// as one even where colour does not.
void beat_sheet(const std::string& out, const Palette& p, int n, bool dark, int scale) {
    const auto u = static_cast<float>(n);
    Image im(n * 6, n, scale);
    // An unlit mark is derived from the plate's edge colour: lightened on a dark skin and darkened
    // on a light one, so it stands out from the plate in both.
    const Rgba off_face = dark ? shade(p.plate_edge, 1.5f) : shade(p.plate_edge, 0.92f);
    const Rgba off_edge = dark ? shade(p.plate_edge, 1.1f) : shade(p.plate_edge, 0.72f);
    // The stopped beat is the accent colour moved about halfway to the well's, so it stays
    // recognisable between lit and off.
    const Rgba dim = mix(p.accent, p.well, dark ? 0.5f : 0.45f);
    for (int cell = 0; cell < 6; ++cell) {
        const float x0 = u * static_cast<float>(cell);
        const float cx = x0 + u / 2, cy = u / 2;
        const int look = cell % 3;  // 0 off, 1 lit, 2 dimmed
        const bool accent = cell >= 3;
        // Radii as parts of the cell: a diamond fills its cell; a dot is smaller, and grows
        // when lit.
        auto shape = [&](float part) -> Inside {
            const float r = u * part;
            if (accent)
                return polygon({{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}});
            return circle(cx, cy, r);
        };
        // Dots change size with their state: in an 18 pixel cell the radius is about 4.7 off, 7.6
        // lit and 6.1 dimmed. Diamonds start from half the cell in each state, and the insets
        // below do the rest.
        const float size = accent ? 0.5f : (look == 0 ? 0.26f : look == 1 ? 0.42f : 0.34f);
        // Sizes are fractions of the cell, so a fixed inset has to be one too: in a cell of 8 a
        // pixel is 0.125. It is a logical pixel, two device pixels at scale 2.
        const float px = 1.0f / u;  // one pixel as a part of the cell
        if (look == 1) {
            // The lit face with a darker rim and a highlight.
            im.fill(shape(size - 0.5f * px), shade(p.accent, 0.75f));
            // One pixel smaller than the shape beneath, which leaves the darker rim.
            im.fill(shape(size - 1.5f * px),
                    vgrad(0, u, shade(p.accent, dark ? 1.35f : 1.2f), p.accent));
            im.fill(circle(cx - u * 0.08f, cy - u * 0.1f, u * 0.09f), Rgba{1, 1, 1, 0.45f});
        } else if (look == 2) {
            im.fill(shape(size - 0.5f * px), shade(dim, 0.85f));
            im.fill(shape(size - 1.5f * px), dim);
        } else {
            // An unlit diamond is inset by a full pixel, against half a pixel when lit, so it too
            // is a little smaller: radius 3 against 3.5 in a cell of 8.
            im.fill(shape(size - (accent ? 1.0f : 0.0f) * px), off_edge);
            im.fill(shape(size - (accent ? 2.0f : 1.0f) * px), off_face);
        }
    }
    im.save(out, true);
}

void icon(const std::string& out, const Palette& p, int size, int scale) {
    Image im(size, size, scale);
    metronome_glyph(im, 0, 0, static_cast<float>(size), shade(p.accent, 1.05f),
                    Rgba{1, 1, 1, 0.95f});
    im.save(out, true);
}

void main_background(const std::string& out, const Palette& p, const MainGeometry& g, bool dark,
                     int scale) {
    // The gradient covers the whole form, so the picture is opaque and is saved without a mask.
    Image im(g.w, g.h, scale);
    draw_background(im, p, g, dark);
    im.save(out, false);
}

// Both the plain and the _x2 file of a picture that the large forms use at scale 2 too.
template <typename F>
void both(const std::string& dir, const std::string& name, bool large, F draw) {
    // Names are passed without an extension, which save() adds. A masked picture with large set
    // thus becomes four files, such as arrows36.bmp, arrows36_8.bmp, arrows36_x2.bmp and
    // arrows36_x2_8.bmp.
    draw(dir + "/" + name, 1);
    if (large)
        draw(dir + "/" + name + "_x2", 2);
}

// large and small pick the groups of pictures and may both be set. Three pictures after the groups
// are drawn in any case, and for them large decides whether an _x2 file is added.
void main_set(const std::string& dir, const Palette& p, bool dark, bool large, bool small) {
    if (large) {
        both(dir, "bg", true,
             [&](const std::string& o, int s) { main_background(o, p, kLarge, dark, s); });
        both(dir, "arrows36", true, [&](const std::string& o, int s) {
            button_sheet(o, p, 36, 36, {Glyph::Left, Glyph::Right}, s);
        });
        both(dir, "pm26", true, [&](const std::string& o, int s) {
            button_sheet(o, p, 26, 26, {Glyph::Minus, Glyph::Plus}, s);
        });
        both(dir, "play52", true, [&](const std::string& o, int s) {
            button_sheet(o, p, 52, 44, {Glyph::Play, Glyph::Pause}, s);
        });
        both(dir, "bar12", true, [&](const std::string& o, int s) { bar_sheet(o, p, 12, s); });
        both(dir, "icon18", true, [&](const std::string& o, int s) { icon(o, p, 18, s); });
        // Passes false although it belongs to the large group, so this background exists at normal
        // size alone; beat18 below is the same.
        both(dir, "bgland", false,
             [&](const std::string& o, int s) { main_background(o, p, kLandscape, dark, s); });
        both(dir, "bgpland", true, [&](const std::string& o, int s) {
            main_background(o, p, kPocketLandscape, dark, s);
        });
        both(dir, "beat14", true,
             [&](const std::string& o, int s) { beat_sheet(o, p, 14, dark, s); });
        both(dir, "beat18", false,
             [&](const std::string& o, int s) { beat_sheet(o, p, 18, dark, s); });
    }
    if (small) {
        both(dir, "bg176", false,
             [&](const std::string& o, int s) { main_background(o, p, kSmall, dark, s); });
        both(dir, "bg220", false,
             [&](const std::string& o, int s) { main_background(o, p, kSmallLandscape, dark, s); });
        both(dir, "arrows20", false, [&](const std::string& o, int s) {
            button_sheet(o, p, 20, 20, {Glyph::Left, Glyph::Right}, s);
        });
        both(dir, "pm18", false, [&](const std::string& o, int s) {
            button_sheet(o, p, 18, 18, {Glyph::Minus, Glyph::Plus}, s);
        });
        both(dir, "play36", false, [&](const std::string& o, int s) {
            button_sheet(o, p, 36, 24, {Glyph::Play, Glyph::Pause}, s);
        });
        both(dir, "bar8", false, [&](const std::string& o, int s) { bar_sheet(o, p, 8, s); });
        both(dir, "icon14", false, [&](const std::string& o, int s) { icon(o, p, 14, s); });
    }
    // Outside both groups because either may use it. Inside them it would be drawn twice when both
    // flags are set.
    both(dir, "arrows28", large, [&](const std::string& o, int s) {
        button_sheet(o, p, 28, 28, {Glyph::Left, Glyph::Right}, s);
    });
    both(dir, "focus", large, [&](const std::string& o, int s) { focus_plate(o, p, s); });
    // The small forms and the Pocket PC landscape forms (also at twice the size) share it.
    both(dir, "beat8", large, [&](const std::string& o, int s) { beat_sheet(o, p, 8, dark, s); });
}

// The About skin: a card background per size and one stretchable button (three looks).
void dialogs_set(const std::string& dir) {
    // The dialog pictures have a single look, in the classic colours.
    const Palette& p = kClassic;
    for (int s : {1, 2}) {
        const std::string sfx = s == 2 ? "_x2" : "";
        struct Card {
            const MainGeometry* g;
            const char* name;
            bool large;  // also drawn at twice the size
        };
        for (const Card& c :
             {Card{&kLarge, "dlgbg", true}, Card{&kSmall, "dlgbg176", false},
              Card{&kSmallLandscape, "dlgbg220", false}, Card{&kLandscape, "dlgbgland", false},
              Card{&kPocketLandscape, "dlgbgpland", true}}) {
            // The button and the icon after this loop are still drawn at both scales; only these
            // cards are skipped.
            if (!c.large && s == 2)
                continue;
            const MainGeometry* g = c.g;
            const auto W = static_cast<float>(g->w), H = static_cast<float>(g->h);
            Image im(g->w, g->h, s);
            im.fill(rect(0, 0, W, H), vgrad(0, H, p.bg_top, p.bg_bottom));
            im.fill(rect(0, 0, W, g->header),
                    vgrad(0, g->header, shade(p.header, 1.15f), p.header));
            // The card ends at 78 % of the form's height, about 207 of 266 on the large one, so
            // the lower part stays plain background.
            plate(im, p, 6, g->header + 4, W - 6, H * 0.78f, g->radius);
            im.save(dir + "/" + c.name + sfx, false);
        }
        // Columns: normal, pressed, focused; 32 x 28 each, stretched by nine parts.
        Image b(96, 28, s);
        for (int col = 0; col < 3; ++col) {
            const auto x0 = static_cast<float>(col * 32);
            Rgba face = col == 1 ? shade(p.accent, 0.8f) : p.accent;
            // The shadow shows one pixel below the face. Here a pressed button doesn't sink; just
            // its colour gets darker.
            b.fill(rrect(x0 + 1, 2, x0 + 31, 28, 8), Rgba{0, 0, 0, 0.22f});
            b.fill(rrect(x0 + 1, 1, x0 + 31, 27, 8),
                   vgrad(0, 28, shade(face, 1.12f), shade(face, 0.9f)));
            if (col == 2) {
                // The focus ring lies inside the face, 2 pixels wide with matching corner radii,
                // so a focused button is no larger than a normal one.
                b.fill([o = rrect(x0 + 1, 1, x0 + 31, 27, 8), i = rrect(x0 + 3, 3, x0 + 29, 25, 6)](
                           float x, float y) { return o(x, y) && !i(x, y); },
                       hex(0x3B2A1A));
            }
        }
        b.save(dir + "/btn" + sfx, true);
        Image ic(18, 18, s);
        metronome_glyph(ic, 0, 0, 18, shade(p.accent, 1.05f), Rgba{1, 1, 1, 0.95f});
        ic.save(dir + "/icon18" + sfx, true);
    }
}

// The branding logos beside the program: a medium and a small "Zorquin" badge.
void logos(const std::string& dir) {
    struct Size {
        const char* name;
        int w, h;
    };
    // All parts below are fractions of w and h, so one drawing serves both sizes. On the 96 x 64
    // badge the glyph spans about 7.7 to 51.2 and the letter starts at 55.7.
    for (const Size& z : {Size{"zorquin_logo_m", 96, 64}, Size{"zorquin_logo_s", 64, 42}}) {
        const auto w = static_cast<float>(z.w), h = static_cast<float>(z.h);
        Image im(z.w, z.h, 1);
        im.fill(rrect(0, 0, w, h, h * 0.18f), vgrad(0, h, hex(0x2A4D6E), hex(0x132A40)));
        metronome_glyph(im, w * 0.08f, h * 0.16f, h * 0.68f, hex(0xE07A3F), Rgba{1, 1, 1, 1});
        // A stylised "Z" beside the glyph.
        const float zx = w * 0.58f, zy = h * 0.22f, zs = h * 0.56f;
        im.fill(rect(zx, zy, zx + zs * 0.8f, zy + zs * 0.16f), hex(0xFFFFFF));
        im.fill(rect(zx, zy + zs * 0.84f, zx + zs * 0.8f, zy + zs), hex(0xFFFFFF));
        // The diagonal runs a little way into both bars (0.14 against 0.16 and 0.86 against 0.84),
        // so no seam shows where they meet.
        im.fill(polygon({{zx + zs * 0.62f, zy + zs * 0.14f},
                         {zx + zs * 0.8f, zy + zs * 0.14f},
                         {zx + zs * 0.18f, zy + zs * 0.86f},
                         {zx, zy + zs * 0.86f}}),
                hex(0xFFFFFF));
        // Saved without a mask, so the area outside the rounded corners comes out black.
        im.save(dir + "/" + z.name, false);
    }
}

}  // namespace

// Returns 2 for a wrong call or an unknown set, 1 if a file couldn't be written and 0 otherwise.
// OUTDIR has to exist already, since opening a file doesn't create its directory.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_skin_art classic|compact|night|dialogs|logos OUTDIR\n");
        return 2;
    }
    const std::string set = argv[1], dir = argv[2];
    if (set == "classic") {
        // The flags are dark, large and small, in that order. Classic and compact share one
        // palette and differ in the group drawn, while night gets both groups.
        main_set(dir, kClassic, false, true, false);
    } else if (set == "compact") {
        main_set(dir, kClassic, false, false, true);
    } else if (set == "night") {
        main_set(dir, kNight, true, true, true);
    } else if (set == "dialogs") {
        dialogs_set(dir);
    } else if (set == "logos") {
        logos(dir);
    } else {
        std::fprintf(stderr, "make_skin_art: unknown set %s\n", set.c_str());
        return 2;
    }
    return g_failed ? 1 : 0;
}
