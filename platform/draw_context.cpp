/*
 * Draws filled rectangles, copied blocks and stretched blocks into a borrowed bitmap, row by row,
 * combining each pixel with what is there by Copy, Or or And. Both bitmap kinds share the
 * templates blit_from and stretch_from, which cut the rectangle to clip_ and hand rows to
 * combine_row. clip_ stays inside the target, and is empty when there is no target, so drawing
 * calls return before target_ is used. A source that is the target itself is copied first.
 */
#include "platform/draw_context.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

// The two overloads let the row loops take colour and grey sources alike: the element type picks
// whether a value passes through or becomes a grey pixel.
inline Pixel widen(Pixel p) {
    return p;
}
inline Pixel widen(uint8_t level) {
    return grey_pixel(level);
}

// Runs of eight with a fixed count let the compiler vectorise the loop at -O2.
template <typename Source, typename Combine>
void combine_run(Pixel* __restrict dst, const Source* __restrict src, int32_t n, Combine f) {
    // i carries over from the blocks of eight to the loop for the rest: with n = 19, two blocks
    // cover 0 to 15 and the last loop does 16 to 18.
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int32_t j = 0; j < 8; ++j)
            dst[i + j] = f(dst[i + j], widen(src[i + j]));
    }
    for (; i < n; ++i)
        dst[i] = f(dst[i], widen(src[i]));
}

// Or and And never see overlapping rows: blits within one bitmap go through a copy.
template <typename Source>
void combine_row(Pixel* dst, const Source* src, int32_t n, RasterOp op) {
    switch (op) {
        case RasterOp::Copy:
            // Elements of pixel size need no conversion, so the row moves as bytes. Grey levels
            // are narrower and must be widened one by one.
            if constexpr (sizeof(Source) == sizeof(Pixel)) {
                std::memmove(dst, src, static_cast<size_t>(n) * sizeof(Pixel));
            } else {
                combine_run(dst, src, n, [](Pixel, Pixel s) { return s; });
            }
            break;
        case RasterOp::Or:
            combine_run(dst, src, n, [](Pixel d, Pixel s) { return d | s; });
            break;
        case RasterOp::And:
            combine_run(dst, src, n, [](Pixel d, Pixel s) { return d & s; });
            break;
    }
}

void fill_row(Pixel* dst, int32_t n, Pixel colour, RasterOp op) {
    switch (op) {
        case RasterOp::Copy:
            for (int32_t i = 0; i < n; ++i)
                dst[i] = colour;
            break;
        case RasterOp::Or:
            for (int32_t i = 0; i < n; ++i)
                dst[i] |= colour;
            break;
        case RasterOp::And:
            for (int32_t i = 0; i < n; ++i)
                dst[i] &= colour;
            break;
    }
}

}  // namespace

DrawContext::DrawContext(Bitmap* target) : target_(target) {
    reset_clip();
}

Size DrawContext::size() const {
    return target_ ? target_->size() : Size{};
}

void DrawContext::set_clip(const Rect& r) {
    // Replaces the earlier clip instead of narrowing it, so a caller can widen it again. Cutting
    // to the bounds here is what lets the row loops index without checks of their own.
    clip_ = target_ ? r.intersected(target_->bounds()) : Rect{};
}

void DrawContext::reset_clip() {
    clip_ = target_ ? target_->bounds() : Rect{};
}

void DrawContext::fill_rect(const Rect& r, Pixel colour, RasterOp op) {
    const Rect area = r.intersected(clip_);
    if (area.is_empty())
        return;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        fill_row(target_->row(y) + area.left, area.width(), colour, op);
    }
}

uint32_t DrawContext::pixel(Point p) const {
    return target_ ? pixel_of(*target_, p) : kInvalidPixel;
}

void DrawContext::blit(const Rect& dst, const Bitmap& src, Point src_origin, RasterOp op) {
    blit_from(dst, src, src_origin, op);
}

void DrawContext::blit(const Rect& dst, const GreyBitmap& src, Point src_origin, RasterOp op) {
    blit_from(dst, src, src_origin, op);
}

void DrawContext::stretch_blit(const Rect& dst, const Bitmap& src, const Rect& src_rect,
                               RasterOp op) {
    stretch_from(dst, src, src_rect, op);
}

void DrawContext::stretch_blit(const Rect& dst, const GreyBitmap& src, const Rect& src_rect,
                               RasterOp op) {
    stretch_from(dst, src, src_rect, op);
}

template <typename Source>
void DrawContext::blit_from(const Rect& dst, const Source& src, Point src_origin, RasterOp op) {
    // Only the part of dst whose source lies inside src, then inside the clip.
    const Rect src_area =
        Rect{src_origin.x, src_origin.y, src_origin.x + dst.width(), src_origin.y + dst.height()}
            .intersected(src.bounds());
    // dx and dy turn source coordinates into target ones. For dst columns 10 to 30 with
    // src_origin.x = -5 and a source 100 wide, the source columns -5 to 15 are cut to 0 to 15; dx
    // is 15, so target columns 15 to 30 are written and 10 to 15 stay as they were.
    const int32_t dx = dst.left - src_origin.x;
    const int32_t dy = dst.top - src_origin.y;
    const Rect area = src_area.offset(dx, dy).intersected(dst).intersected(clip_);
    if (area.is_empty())
        return;
    if constexpr (std::is_same_v<Source, Bitmap>) {
        if (&src == target_) {
            // Overlapping self-copy: rows must be taken before they are overwritten.
            Bitmap copy(area.width(), area.height());
            for (int32_t y = 0; y < area.height(); ++y) {
                std::memcpy(copy.row(y), src.row(area.top - dy + y) + (area.left - dx),
                            static_cast<size_t>(area.width()) * sizeof(Pixel));
            }
            // The copy holds just the clipped area, hence the origin 0, 0. It is a different
            // object from the target, so this second call passes the test above and does not
            // recurse again.
            blit(area, copy, Point{0, 0}, op);
            return;
        }
    }
    for (int32_t y = area.top; y < area.bottom; ++y) {
        combine_row(target_->row(y) + area.left, src.row(y - dy) + (area.left - dx), area.width(),
                    op);
    }
}

template <typename Source>
void DrawContext::stretch_from(const Rect& dst, const Source& src, const Rect& src_rect,
                               RasterOp op) {
    // 64 bits because the position is multiplied by the source extent before dividing, and that
    // product can exceed 32 bits.
    const int64_t dw = dst.width(), dh = dst.height();
    const int64_t sw = src_rect.width(), sh = src_rect.height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // Equal sizes need no scaling; blit does its own clipping and its own handling of a self-copy.
    if (dw == sw && dh == sh) {
        blit(dst, src, Point{src_rect.left, src_rect.top}, op);
        return;
    }
    const Rect area = dst.intersected(clip_);
    if (area.is_empty())
        return;
    if constexpr (std::is_same_v<Source, Bitmap>) {
        if (&src == target_) {
            const Bitmap copy = src;
            stretch_blit(dst, copy, src_rect, op);
            return;
        }
    }
    // Source column per target column, computed once; columns outside src are skipped.
    std::vector<int32_t> columns(static_cast<size_t>(area.width()));
    bool all_inside = true;
    for (int32_t x = area.left; x < area.right; ++x) {
        // Measured from dst.left, not area.left, so a partly clipped draw picks the same source
        // columns as a full one. Three source columns stretched onto six give 0, 0, 1, 1, 2, 2. x
        // is never below dst.left here, so the division rounds down.
        const int32_t sx = src_rect.left + static_cast<int32_t>((x - dst.left) * sw / dw);
        columns[static_cast<size_t>(x - area.left)] = sx;
        all_inside &= sx >= 0 && sx < src.width();
    }
    std::vector<Pixel> line(static_cast<size_t>(area.width()));
    // No row that passes the range check below is -1, so the first one drawn always fills line.
    int32_t line_sy = -1;  // the source row line holds; enlarging repeats rows
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const int32_t sy = src_rect.top + static_cast<int32_t>((y - dst.top) * sh / dh);
        if (sy < 0 || sy >= src.height())
            continue;
        const auto* srow = src.row(sy);
        Pixel* drow = target_->row(y) + area.left;
        // Some columns fall outside the source, so the row is combined pixel by pixel and the
        // target pixels without a source keep their value.
        if (!all_inside) {
            for (size_t i = 0; i < columns.size(); ++i) {
                const int32_t sx = columns[i];
                if (sx >= 0 && sx < src.width())
                    combine_row(drow + i, srow + sx, 1, op);
            }
            continue;
        }
        // Reuse is sound because the source is never the target at this point: writing drow cannot
        // change the row that line was made from.
        if (sy != line_sy) {
            for (size_t i = 0; i < columns.size(); ++i)
                line[i] = widen(srow[columns[i]]);
            line_sy = sy;
        }
        combine_row(drow, line.data(), area.width(), op);
    }
}

uint32_t pixel_of(const Bitmap& bitmap, Point p) {
    if (!bitmap.bounds().contains(p))
        return kInvalidPixel;
    return bitmap.at(p.x, p.y);
}

uint32_t pixel_of(const GreyBitmap& bitmap, Point p) {
    if (!bitmap.bounds().contains(p))
        return kInvalidPixel;
    return grey_pixel(bitmap.at(p.x, p.y));
}

}  // namespace platform
