#pragma once
// Drawing contexts: software raster operations on a platform::Bitmap, the stand-in for the
// phone's memory device contexts. All calls are made by the thread that owns the target bitmap
// (the user-interface thread); nothing here is shared or locked.
#include "platform/bitmap.h"
#include "platform/geometry.h"

namespace platform {

// How a transferred source pixel s combines with the target pixel d.
enum class RasterOp {
    Copy,  // d = s
    Or,    // d = d | s
    And,   // d = d & s
};

// The colour a pixel read outside a bitmap answers with (the phone's CLR_INVALID).
inline constexpr uint32_t kInvalidPixel = 0xFFFFFFFFu;

// A target bitmap (borrowed: it must outlive the context) with one clip rectangle. Every write
// is limited to the clip, which always lies inside the bitmap. Sources are read directly from
// a Bitmap, as the phone ignores the clip of a source context.
class DrawContext {
public:
    // A context with no bitmap: every write and read does nothing.
    DrawContext() = default;
    explicit DrawContext(Bitmap* target);

    Bitmap* target() const { return target_; }
    Size size() const;

    // Restricts writes to r inside the bitmap; reset_clip() allows the whole bitmap again.
    void set_clip(const Rect& r);
    void reset_clip();
    const Rect& clip() const { return clip_; }

    void fill_rect(const Rect& r, Pixel colour, RasterOp op = RasterOp::Copy);
    // The pixel at p of the target, or kInvalidPixel outside the bitmap (not the clip).
    uint32_t pixel(Point p) const;

    // Copies src's pixels from src_origin to dst (same size). Source pixels outside src are
    // skipped, so only the part of dst that maps inside src is written.
    void blit(const Rect& dst, const Bitmap& src, Point src_origin, RasterOp op = RasterOp::Copy);
    // A grey source transfers its pixels as grey_pixel does.
    void blit(const Rect& dst, const GreyBitmap& src, Point src_origin,
              RasterOp op = RasterOp::Copy);
    // Nearest-pixel stretch of src_rect onto dst: target column i takes source column
    // src_rect.left + i * src_width / dst_width (rows likewise). Empty or negative extents on
    // either side draw nothing.
    void stretch_blit(const Rect& dst, const Bitmap& src, const Rect& src_rect,
                      RasterOp op = RasterOp::Copy);
    void stretch_blit(const Rect& dst, const GreyBitmap& src, const Rect& src_rect,
                      RasterOp op = RasterOp::Copy);

private:
    template <typename Source>
    void blit_from(const Rect& dst, const Source& src, Point src_origin, RasterOp op);
    template <typename Source>
    void stretch_from(const Rect& dst, const Source& src, const Rect& src_rect, RasterOp op);

    Bitmap* target_ = nullptr;
    Rect clip_;
};

// Reads the pixel at p of a bitmap, kInvalidPixel outside it.
uint32_t pixel_of(const Bitmap& bitmap, Point p);
// The same for a grey bitmap: the pixel as grey_pixel draws it.
uint32_t pixel_of(const GreyBitmap& bitmap, Point p);

}  // namespace platform
