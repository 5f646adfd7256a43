/*
 * Draws skin pictures by cutting them into corners, edges and a centre, and keeps the stack of
 * clips that painting goes through. draw_picture picks between two paths: with an opacity mask
 * draw_blended composes the picture off screen and mixes it into the canvas's bitmap, otherwise
 * the parts go straight to the canvas's context. Both paths use draw_nine_parts, which works out
 * the places and sizes and leaves the transfers to BasicBlitContext. is_transparent_at maps a
 * single point back into the bitmap with arithmetic of its own, in map_axis, so a change of layout
 * has to be made in both places.
 */
#include "skin/canvas.h"

#include <algorithm>
#include <optional>

#include "runtime/log.h"

namespace skinner {

using platform::Bitmap;
using platform::DrawContext;
using platform::Pixel;
using platform::RasterOp;
using platform::Rect;

namespace {

// Mask pixels are compared with these exactly: line_fill draws on white alone, while rect_fill and
// the hit test treat black alone as see-through.
constexpr Pixel kWhite = 0x00FFFFFF;
constexpr Pixel kBlack = 0;

Rect rect_of(int32_t x, int32_t y, int32_t w, int32_t h) {
    return Rect{x, y, x + w, y + h};
}

// The log shows pixels as the phone's COLORREF (0x00BBGGRR).
unsigned as_colorref(uint32_t p) {
    // The invalid value is passed on unswapped, so that it stays recognisable in the log. A real
    // pixel has its outer bytes exchanged: 0x00112233 is shown as 0x00332211.
    if (p == platform::kInvalidPixel)
        return p;
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// Shrinks two borders that together exceed the extent, the odd pixel from the second one.
void fit_borders(int32_t& first, int32_t& second, int32_t extent) {
    // Borders of 10 and 10 in an extent of 15 have an excess of 5: the first loses 2, the second
    // 3, leaving 8 and 7.
    const int32_t excess = first + second - extent;
    if (excess > 0) {
        first -= excess / 2;
        second -= excess - excess / 2;
    }
    // A border smaller than its share of the cut goes below zero, and the other one pays for it,
    // so the sum stays the extent: 2 and 20 in 10 become -4 and 14, then 0 and 10.
    if (first < 0) {
        second += first;
        first = 0;
    }
    if (second < 0) {
        first += second;
        second = 0;
    }
}

// A target coordinate mapped into the bitmap along one axis, nullopt outside the target.
std::optional<int32_t> map_axis(int32_t p, int32_t t0, int32_t t1, int32_t a, int32_t b, int32_t c,
                                int32_t d, bool stretch) {
    if (p < t0 || p >= t1)
        return std::nullopt;
    const int32_t o = p - t0;
    const int32_t left = b - a;
    if (o <= left)
        return a + o;
    // The offset at which the far border begins. From there on the distance is counted back from
    // the target's end, so the last target pixel maps to d - 1.
    const int32_t m = (t1 - t0) - (d - c);
    if (o >= m)
        return d - (t1 - p);
    if (stretch) {
        // Here left < o < m, so the divisor is at least 2. With b = 4, c = 8, left = 4 and m = 20,
        // offset 12 gives 4 + 8 * 4 / 16 = 6. The product is taken in 64 bits because two large
        // extents would overflow 32.
        return b + static_cast<int32_t>(int64_t{o - left} * (c - b) / (m - left));
    }
    // The inner part repeats from b: with b = 4, c = 8 and left = 4, offset 13 gives 4 + 9 % 4 =
    // 5. An empty inner part would make this a remainder by zero, hence the test.
    return c == b ? b : b + (o - left) % (c - b);
}

// Per byte: floor((a * s + (256 - a) * d) / 256), two bytes at a time; a is s's top byte. The
// top byte of the result is not kept, so only bytes 0 to 2 are computed.
inline uint32_t blend_pixel(uint32_t s, uint32_t d) {
    // The weights add up to 256 while a ends at 255. Opacity 0 therefore leaves d exactly as it
    // was, and opacity 255 still carries 1/256 of it: 200 over 100 gives 199.
    const uint32_t a = s >> 24;
    const uint32_t na = 256 - a;
    // Each byte has 16 bits to grow into, and its weighted sum is at most 255 * 256 = 65280, so
    // nothing carries into the neighbouring byte.
    const uint32_t even = ((a * (s & 0x00FF00FF) + na * (d & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    const uint32_t odd = (a * (s & 0x0000FF00) + na * (d & 0x0000FF00)) >> 8 & 0x0000FF00;
    return even | odd;
}

// Runs of eight with a fixed count let the compiler vectorise the loop at -O2.
void blend_row(const Pixel* __restrict s, Pixel* __restrict d, int32_t n) {
    // The two rows must not overlap, as __restrict promises. A row of 19 pixels takes two runs of
    // eight and then three single steps.
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        for (int32_t i = 0; i < 8; ++i)
            d[x + i] = blend_pixel(s[x + i], d[x + i]);
    }
    for (; x < n; ++x)
        d[x] = blend_pixel(s[x], d[x]);
}

// The opacity image of a blended drawing, kept between calls: it is as large as the picture's
// visible part, and a full screen of it is worth not allocating per paint.
Bitmap& scratch_image(int32_t w, int32_t h) {
    // Each thread has one such image and every call hands out the same one, so a reference from an
    // earlier call must be finished with before the next.
    static thread_local Bitmap image;
    image.resize(w, h, 0);
    return image;
}

// Needs a context that has a target bitmap, which draw_picture has checked. The mask goes through
// the same nine parts as the colours, so each opacity level lands on the pixel it belongs to.
void draw_blended(const SkinBitmap& bitmap, const PictureGeometry& geometry, CanvasImpl& canvas,
                  Point position, Point size) {
    DrawContext& dc = canvas.dc();
    const Rect target = rect_of(position.x, position.y, size.x, size.y);
    // Only the visible part is composed; the geometry is still that of the whole target.
    const Rect visible = target.intersected(dc.clip());
    if (visible.is_empty())
        return;
    const int32_t w = visible.width();
    const int32_t h = visible.height();
    // The target's corner as seen from the off-screen image. It is negative where the clip cuts
    // the left or top: a target at 10 that is visible from 25 on starts at -15.
    const Point origin{position.x - visible.left, position.y - visible.top};

    // Opacity into the top byte, then the colours ORed in below it.
    Bitmap& front = scratch_image(w, h);
    DrawContext front_dc(&front);
    draw_nine_parts(BasicBlitContext<platform::GreyBitmap>{&front_dc, &bitmap.mask, nullptr,
                                                           RasterOp::Copy, nullptr, &canvas},
                    geometry, origin, size);
    // The shift keeps just the low byte, the level, and clears the rest: 0x00808080 becomes
    // 0x80000000. The colour bytes must be zero before the next pass, since it combines by Or.
    // That pass has no mask, because a mask would make the transfers ignore op, and it keeps the
    // opacity only if the colour pixels have a zero top byte.
    for (int32_t y = 0; y < h; ++y) {
        Pixel* p = front.row(y);
        for (int32_t x = 0; x < w; ++x)
            p[x] <<= 24;  // vectorised as it stands
    }
    draw_nine_parts(BlitContext{&front_dc, &bitmap.color, nullptr, RasterOp::Or, nullptr, &canvas},
                    geometry, origin, size);

    // The background's own top byte never reaches the result, so the canvas is blended in place.
    Bitmap& screen = *dc.target();
    // Rows are written directly here, past the context, so the clip is respected only because
    // visible was cut to it. The screen side needs visible's offsets; the front image starts at
    // visible's corner.
    for (int32_t y = 0; y < h; ++y) {
        blend_row(front.row(y), screen.row(visible.top + y) + visible.left, w);
    }
}

}  // namespace

CanvasImpl::CanvasImpl(DrawContext& dc, Point origin, Point size) : dc_(dc) {
    // From here on the stack holds at least one rectangle, which clip(), push_clip and apply_clip
    // rely on when they read its back.
    clips_.push_back(rect_of(origin.x, origin.y, size.x, size.y));
    apply_clip();
}

void CanvasImpl::push_clip(Point position, Point size) {
    // A reference into the vector: it must not be used after the push_back below, which may move
    // the elements.
    const Rect& top = clips_.back();
    Rect r{std::max(top.left, position.x), std::max(top.top, position.y),
           std::min(top.right, position.x + size.x), std::min(top.bottom, position.y + size.y)};
    // Disjoint rectangles leave the right edge before the left one. A push of 80..100 onto a clip
    // of 0..50 gives 80..50, which is closed to 80..80 so that widths stay at 0 or more.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    clips_.push_back(r);
    apply_clip();
}

void CanvasImpl::pop_clip() {
    if (clips_.size() <= 1)
        return;
    clips_.pop_back();
    apply_clip();
}

// The context is told just the top of the stack, so every change of clips_ has to be followed by
// this call.
void CanvasImpl::apply_clip() {
    dc_.set_clip(clips_.back());
}

liba::TextOStream<wchar_t>& CanvasImpl::log() {
    if (log_ == nullptr)
        log_ = &os::get_log();
    return *log_;
}

void CanvasImpl::fill_rect(Point position, Point size, Color colour) {
    dc_.fill_rect(rect_of(position.x, position.y, size.x, size.y), colour.to_pixel());
}

HDCSelector::HDCSelector(const DrawContext& /*compatible*/, Bitmap* bitmap) : dc_(bitmap) {}

template <typename Source>
void BasicBlitContext<Source>::blit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                    int32_t sy) const {
    const Rect dst = rect_of(x, y, w, h);
    // With a mask op is ignored. Where the mask is white, Or turns the target white and And then
    // leaves the picture's colour; where it is black, Or changes nothing and And keeps the
    // background only if the picture is white there. The order matters: Or done last would leave
    // the masked area white.
    if (mask != nullptr) {
        target->blit(dst, *mask, Point{sx, sy}, RasterOp::Or);
        target->blit(dst, *color, Point{sx, sy}, RasterOp::And);
    } else {
        target->blit(dst, *color, Point{sx, sy}, op);
    }
}

template <typename Source>
void BasicBlitContext<Source>::stretch(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                       int32_t sy, int32_t sw, int32_t sh) const {
    // draw_nine_parts passes its sizes unchecked, and an empty inner part or a target filled by
    // its borders arrives here as 0.
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return;
    const Rect dst = rect_of(x, y, w, h);
    const Rect src = rect_of(sx, sy, sw, sh);
    if (mask != nullptr) {
        target->stretch_blit(dst, *mask, src, RasterOp::Or);
        target->stretch_blit(dst, *color, src, RasterOp::And);
    } else {
        target->stretch_blit(dst, *color, src, op);
    }
}

template <typename Source>
void BasicBlitContext<Source>::tile(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                    int32_t sy, int32_t sw, int32_t sh) const {
    // Besides skipping empty areas this keeps sw and sh from being zero in the divisions and steps
    // below.
    if (w < 1 || h < 1 || sw < 1 || sh < 1)
        return;
    // Tiles wholly outside the clip change nothing; skip them.
    const Rect clip = target->clip();
    const int32_t x_end = std::min(x + w, clip.right);
    const int32_t y_end = std::min(y + h, clip.bottom);
    // The start moves by whole tiles, so the pattern does not shift with the clip: with x = 0, sw
    // = 10 and a clip from 35, the first tile drawn is number 3, at 30.
    const int32_t first_col = clip.left > x ? (clip.left - x) / sw : 0;
    const int32_t first_row = clip.top > y ? (clip.top - y) / sh : 0;
    for (int32_t ty = y + first_row * sh; ty < y_end; ty += sh) {
        // The last row is cut, not squeezed: a height of 25 with tiles of 10 gives 10, 10 and 5.
        // The columns are cut the same way below.
        const int32_t th = std::min(sh, y + h - ty);
        for (int32_t tx = x + first_col * sw; tx < x_end; tx += sw) {
            blit(tx, ty, std::min(sw, x + w - tx), th, sx, sy);
        }
    }
}

template <typename Source>
void BasicBlitContext<Source>::line_fill(int32_t x, int32_t y, int32_t length, int32_t sx,
                                         int32_t sy) const {
    // One mask pixel decides for the whole line, and anything but pure white leaves it undrawn.
    // rect_fill is looser and skips pure black alone.
    if (mask != nullptr && platform::pixel_of(*mask, Point{sx, sy}) != kWhite)
        return;
    const uint32_t colour = platform::pixel_of(*color, Point{sx, sy});
    if (colour == platform::kInvalidPixel)
        return;
    target->fill_rect(rect_of(x, y, 1, length), colour, op);
}

template <typename Source>
void BasicBlitContext<Source>::rect_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                         int32_t sy) const {
    const uint32_t mask_pixel =
        mask != nullptr ? platform::pixel_of(*mask, Point{sx, sy}) : platform::kInvalidPixel;
    // The stream found is stored in the mutable field, so later fills with the same context skip
    // the look-up.
    if (log == nullptr)
        log = canvas != nullptr ? &canvas->log() : &os::get_log();
    *log << "ffill: mask_pix=" << as_colorref(mask_pixel) << liba::endl;
    if (mask != nullptr && mask_pixel == kBlack)
        return;
    const uint32_t colour = platform::pixel_of(*color, Point{sx, sy});
    if (colour == platform::kInvalidPixel)
        return;
    target->fill_rect(rect_of(x, y, w, h), colour, op);
}

PictureGeometry PictureGeometry::of(const Picture& picture) {
    PictureGeometry g;
    g.outer_top_left = picture.outer_top_left();
    g.inner_top_left = picture.inner_top_left();
    g.inner_bottom_right = picture.inner_bottom_right();
    g.outer_bottom_right = picture.outer_bottom_right();
    g.stretch = picture.stretch();
    // Asking for the bitmap decodes the pixels if that has not happened yet, so this call can read
    // files.
    const SkinBitmap* bitmap = picture.bitmap();
    g.scale = bitmap != nullptr ? bitmap->scale : 1;
    return g;
}

// Draws the four corners at their own size, then the four edges, then the centre. The parts do not
// overlap, which the Or pass of a blended picture depends on.
template <typename Source>
void draw_nine_parts(const BasicBlitContext<Source>& ctx, const PictureGeometry& g, Point position,
                     Point size) {
    const int32_t x0 = position.x, y0 = position.y;
    const int32_t x1 = x0 + size.x, y1 = y0 + size.y;
    // On each axis a to b is the near border, b to c the inner part and c to d the far border, in
    // bitmap pixels.
    const int32_t ax = g.outer_top_left.x, ay = g.outer_top_left.y;
    const int32_t bx = g.inner_top_left.x, by = g.inner_top_left.y;
    const int32_t cx = g.inner_bottom_right.x, cy = g.inner_bottom_right.y;
    const int32_t dx = g.outer_bottom_right.x, dy = g.outer_bottom_right.y;
    const int32_t k = g.scale;

    int32_t L = bx - ax, R = dx - cx, T = by - ay, B = dy - cy;
    fit_borders(L, R, x1 - x0);
    fit_borders(T, B, y1 - y0);

    if (L > 0 && T > 0)
        ctx.blit(x0, y0, L, T, ax, ay);
    // The source is counted back from the far edge, so a shrunken border keeps its outermost
    // pixels: cut from 10 to 7, it shows the last 7 columns.
    if (R > 0 && T > 0)
        ctx.blit(x1 - R, y0, R, T, dx - R, ay);
    if (L > 0 && B > 0)
        ctx.blit(x0, y1 - B, L, B, ax, dy - B);
    if (R > 0 && B > 0)
        ctx.blit(x1 - R, y1 - B, R, B, dx - R, dy - B);

    // What the borders leave in the target. It is 0 when fit_borders had to shrink them.
    const int32_t W = x1 - x0 - L - R, H = y1 - y0 - T - B;
    const int32_t sw = cx - bx, sh = cy - by;
    auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                    int32_t srcw, int32_t srch) {
        if (g.stretch) {
            ctx.stretch(x, y, w, h, sx, sy, srcw, srch);
        } else {
            ctx.tile(x, y, w, h, sx, sy, srcw, srch);
        }
    };

    // A strip exactly one skin pixel wide is one colour: draw it as a solid line or bar.
    if (L == k && sh == k) {
        // At scale k a skin pixel is k bitmap pixels wide, so k lines are drawn side by side, all
        // with the colour of one sampled pixel.
        for (int32_t i = 0; i < k; ++i)
            ctx.line_fill(x0 + i, y0 + T, H, ax, ay + T);
    } else {
        fill(x0, y0 + T, L, H, ax, ay + T, L, sh);
    }
    if (R == k && sh == k) {
        for (int32_t i = 0; i < k; ++i)
            ctx.line_fill(x1 - R + i, y0 + T, H, dx - R, ay + T);
    } else {
        fill(x1 - R, y0 + T, R, H, dx - R, ay + T, R, sh);
    }
    if (sw == k && T == k) {
        // One bar per pixel row, each with its own log line: at scale 3 this strip writes three.
        for (int32_t i = 0; i < k; ++i)
            ctx.rect_fill(x0 + L, y0 + i, W, 1, ax + L, ay);
    } else {
        fill(x0 + L, y0, W, T, ax + L, ay, sw, T);
    }
    if (sw == k && B == k) {
        for (int32_t i = 0; i < k; ++i)
            ctx.rect_fill(x0 + L, y1 - B + i, W, 1, ax + L, dy - B);
    } else {
        fill(x0 + L, y1 - B, W, B, ax + L, dy - B, sw, B);
    }
    // One sample decides the whole centre, so a black mask pixel here leaves the frame hollow.
    if (sw == k && sh == k) {
        ctx.rect_fill(x0 + L, y0 + T, W, H, bx, by);
    } else {
        fill(x0 + L, y0 + T, W, H, bx, by, sw, sh);
    }
}

void draw_picture(const SkinBitmap& bitmap, const PictureGeometry& geometry, CanvasImpl& canvas,
                  Point position, Point size) {
    if (bitmap.color.is_empty() || size.x <= 0 || size.y <= 0)
        return;
    // draw_blended dereferences the target without a test of its own.
    if (canvas.dc().target() == nullptr)
        return;
    if (bitmap.alpha && bitmap.has_mask()) {
        draw_blended(bitmap, geometry, canvas, position, size);
        return;
    }
    const platform::GreyBitmap* mask = bitmap.has_mask() ? &bitmap.mask : nullptr;
    draw_nine_parts(
        BlitContext{&canvas.dc(), &bitmap.color, mask, RasterOp::Copy, nullptr, &canvas}, geometry,
        position, size);
}

void draw_picture(const Picture& picture, CanvasImpl& canvas, Point position, Point size) {
    const SkinBitmap* bitmap = picture.bitmap();
    // A picture whose file could not be read still has a cache entry and a non-null, empty bitmap,
    // so the null test alone would not catch it.
    if (bitmap == nullptr || !picture.is_loaded())
        return;
    draw_picture(*bitmap, PictureGeometry::of(picture), canvas, position, size);
}

// Answered from the sizes the cache checked, so that asking does not decode the pixels.
bool draws_nothing(const Picture& picture) {
    if (!picture.is_loaded())
        return true;
    const platform::Size size = picture.pixel_size();
    const Point a = picture.outer_top_left(), d = picture.outer_bottom_right();
    // Corners of 20..30 in a bitmap 16 pixels wide share no pixel with it, so the answer is true
    // although the rectangle itself is not empty.
    return platform::Rect{a.x, a.y, d.x, d.y}.intersected({0, 0, size.cx, size.cy}).is_empty();
}

bool is_transparent_at(const SkinBitmap* bitmap, const PictureGeometry& g, Point point,
                       Point position, Point size) {
    const auto mx =
        map_axis(point.x, position.x, position.x + size.x, g.outer_top_left.x, g.inner_top_left.x,
                 g.inner_bottom_right.x, g.outer_bottom_right.x, g.stretch);
    const auto my =
        map_axis(point.y, position.y, position.y + size.y, g.outer_top_left.y, g.inner_top_left.y,
                 g.inner_bottom_right.y, g.outer_bottom_right.y, g.stretch);
    if (!mx || !my)
        return true;
    if (bitmap == nullptr || bitmap->color.is_empty())
        return true;
    if (!bitmap->has_mask())
        return false;
    // Just pure black lets the point through: a pixel with opacity level 1 still counts as hit,
    // however faint it looks.
    return platform::pixel_of(bitmap->mask, Point{*mx, *my}) == kBlack;
}

bool is_transparent_at(const Picture& picture, Point point, Point position, Point size) {
    return is_transparent_at(picture.bitmap(), PictureGeometry::of(picture), point, position, size);
}

// The template bodies live in this source file and the header only declares them, so a further
// source type needs its own lines here or its callers will not link.
template struct BasicBlitContext<Bitmap>;
template struct BasicBlitContext<platform::GreyBitmap>;
template void draw_nine_parts(const BasicBlitContext<Bitmap>&, const PictureGeometry&, Point,
                              Point);
template void draw_nine_parts(const BasicBlitContext<platform::GreyBitmap>&, const PictureGeometry&,
                              Point, Point);

}  // namespace skinner
