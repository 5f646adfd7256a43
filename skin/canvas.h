#pragma once
// The canvas every skinned control paints through, and skin-picture drawing: nine-part pictures
// with a two-level mask or per-pixel opacity, and the hit test that follows the same geometry.
// Everything here runs on the user-interface thread.
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/draw_context.h"
#include "platform/geometry.h"
#include "runtime/nocopy.h"
#include "runtime/text_stream.h"
#include "skin/color.h"
#include "skin/picture.h"

namespace skinner {

using Point = platform::Point;

// A stack of clip rectangles over a drawing context. Coordinates are device pixels of the
// context's bitmap (no translation). The context is borrowed and must outlive the canvas; the
// canvas changes only its clip, and leaves the last applied clip in place when it ends.
class CanvasImpl : public liba::Nocopy {
public:
    // Pushes origin..origin + size as the first clip and applies it.
    CanvasImpl(platform::DrawContext& dc, Point origin, Point size);
    virtual ~CanvasImpl() = default;

    // Pushes position..position + size intersected with the current clip (an empty
    // intersection becomes an empty rectangle at its top-left corner).
    void push_clip(Point position, Point size);
    // Removes the top clip; the one pushed by the constructor is never removed (a surplus pop
    // is ignored).
    void pop_clip();
    // The clip in force.
    const platform::Rect& clip() const { return clips_.back(); }

    void fill_rect(Point position, Point size, Color colour);

    platform::DrawContext& dc() { return dc_; }

    // The log, looked up once per canvas: finding it reads the registry, which is too slow to
    // repeat for every fill of a paint.
    liba::TextOStream<wchar_t>& log();

private:
    void apply_clip();

    platform::DrawContext& dc_;
    std::vector<platform::Rect> clips_;
    liba::TextOStream<wchar_t>* log_ = nullptr;
};

// A clip for one scope: pushed when made, popped when it ends.
class ScopedClip {
public:
    ScopedClip(CanvasImpl& canvas, Point position, Point size) : canvas_(canvas) {
        canvas_.push_clip(position, size);
    }
    ~ScopedClip() { canvas_.pop_clip(); }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    CanvasImpl& canvas_;
};

// Scoped drawing context over a bitmap, compatible with (writing the same pixels as) another
// context. Given no bitmap it holds no context: valid() is false.
class HDCSelector {
public:
    HDCSelector(const platform::DrawContext& compatible, platform::Bitmap* bitmap);
    HDCSelector(const HDCSelector&) = delete;
    HDCSelector& operator=(const HDCSelector&) = delete;

    bool valid() const { return dc_.target() != nullptr; }
    platform::DrawContext& dc() { return dc_; }

private:
    platform::DrawContext dc_;
};

// The state of one picture-drawing pass. Sources are borrowed; mask may be null. The colour
// source is a grey bitmap in the pass that draws an opacity mask's levels.
template <typename Source>
struct BasicBlitContext {
    platform::DrawContext* target = nullptr;
    const Source* color = nullptr;
    const platform::GreyBitmap* mask = nullptr;
    // Used when there is no mask: Copy on screen, Or into an off-screen opacity image. The
    // single-colour fills use it too, so that they keep the opacity already in the image.
    platform::RasterOp op = platform::RasterOp::Copy;
    // Where the fills write their diagnostics; null: looked up by the first fill, through the
    // canvas when there is one (most drawings have no fill, and the look-up reads the registry).
    mutable liba::TextOStream<wchar_t>* log = nullptr;
    CanvasImpl* canvas = nullptr;

    // The elementary transfers; target rectangles are x, y, width, height.
    void blit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) const;
    void stretch(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                 int32_t sh) const;
    void tile(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
              int32_t sh) const;
    void line_fill(int32_t x, int32_t y, int32_t length, int32_t sx, int32_t sy) const;
    void rect_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) const;
};
using BlitContext = BasicBlitContext<platform::Bitmap>;

// The geometry of a picture without its bitmap: what the nine-part drawing reads.
struct PictureGeometry {
    Point outer_top_left;
    Point inner_top_left;
    Point inner_bottom_right;
    Point outer_bottom_right;
    bool stretch = false;
    int32_t scale = 1;  // the bitmap's scale: one skin pixel is scale x scale bitmap pixels

    static PictureGeometry of(const Picture& picture);
};

// Draws the nine parts of geometry into position..position + size through ctx.
template <typename Source>
void draw_nine_parts(const BasicBlitContext<Source>& ctx, const PictureGeometry& geometry,
                     Point position, Point size);

// Draws the picture into position..position + size. An empty or unloaded picture, or a size
// of 0 or less on either axis, draws nothing. Opacity masks blend with what the canvas holds.
void draw_picture(const Picture& picture, CanvasImpl& canvas, Point position, Point size);
// The same for a bitmap set that is not in the cache (tools, tests, benchmarks).
void draw_picture(const SkinBitmap& bitmap, const PictureGeometry& geometry, CanvasImpl& canvas,
                  Point position, Point size);

// Whether draw_picture draws nothing of the picture at any place and size: it has no bitmap, or
// its rectangle has no width or height or holds no pixel of the bitmap.
bool draws_nothing(const Picture& picture);

// For the picture drawn into position..position + size: true outside the rectangle, without a
// bitmap, or where the mask is black; false where there is no mask or the mask is not black.
bool is_transparent_at(const Picture& picture, Point point, Point position, Point size);
bool is_transparent_at(const SkinBitmap* bitmap, const PictureGeometry& geometry, Point point,
                       Point position, Point size);

}  // namespace skinner
