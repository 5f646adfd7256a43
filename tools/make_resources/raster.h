#pragma once
// A tiny anti-aliased rasteriser for the toolbar pictures and the icon: shapes are given in a
// 16 x 16 design grid and drawn at any pixel size with 4 x 4 supersampling.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/bitmap.h"

namespace make_resources {

struct Vec {
    double x = 0;
    double y = 0;
};

// What the application icon is drawn with: the raster for pixels, an SVG writer for the scalable
// desktop icon, so both come from one drawing.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void rect(double x0, double y0, double x1, double y1, platform::Pixel colour) = 0;
    virtual void polygon(const std::vector<Vec>& points, platform::Pixel colour) = 0;
    // A segment of width w with round ends.
    virtual void line(double x0, double y0, double x1, double y1, double w,
                      platform::Pixel colour) = 0;
};

// A picture with a coverage of its own: alpha 0 where nothing was painted.
struct TransparentPicture {
    platform::Bitmap colour;
    std::vector<uint8_t> alpha;  // row by row, one byte a pixel
};

class Raster : public Painter {
public:
    // size: pixels per side; the design grid is 16 units wide whatever the size.
    Raster(int32_t size, platform::Pixel background);
    // Nothing painted yet: resolve_transparent() leaves such pixels clear.
    explicit Raster(int32_t size);

    // Paints every sample inside the shape (design units) with colour, over what is there.
    void fill(const std::function<bool(Vec)>& inside, platform::Pixel colour);

    void rect(double x0, double y0, double x1, double y1, platform::Pixel colour) override;
    // Outline of width w inside the rectangle's edges.
    void frame(double x0, double y0, double x1, double y1, double w, platform::Pixel colour);
    void polygon(const std::vector<Vec>& points, platform::Pixel colour) override;
    void disc(double cx, double cy, double r, platform::Pixel colour);
    // The ring between radii r0 < r1, limited to the angles from a0 to a1 (degrees,
    // counter-clockwise from the positive x axis, y pointing up on screen).
    void arc(double cx, double cy, double r0, double r1, double a0, double a1,
             platform::Pixel colour);
    void line(double x0, double y0, double x1, double y1, double w,
              platform::Pixel colour) override;

    // Averages the samples into the final picture.
    platform::Bitmap resolve() const;
    // Averages the painted samples only; the share of them is the alpha.
    TransparentPicture resolve_transparent() const;

private:
    int32_t size_;
    int32_t samples_;  // per side
    std::vector<platform::Pixel> data_;
    std::vector<uint8_t> painted_;
};

}  // namespace make_resources
