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

class Raster {
public:
    // size: pixels per side; the design grid is 16 units wide whatever the size.
    Raster(int32_t size, platform::Pixel background);

    // Paints every sample inside the shape (design units) with colour, over what is there.
    void fill(const std::function<bool(Vec)>& inside, platform::Pixel colour);

    void rect(double x0, double y0, double x1, double y1, platform::Pixel colour);
    // Outline of width w inside the rectangle's edges.
    void frame(double x0, double y0, double x1, double y1, double w, platform::Pixel colour);
    void polygon(const std::vector<Vec>& points, platform::Pixel colour);
    void disc(double cx, double cy, double r, platform::Pixel colour);
    // The ring between radii r0 < r1, limited to the angles from a0 to a1 (degrees,
    // counter-clockwise from the positive x axis, y pointing up on screen).
    void arc(double cx, double cy, double r0, double r1, double a0, double a1,
             platform::Pixel colour);
    // A segment of width w with round ends.
    void line(double x0, double y0, double x1, double y1, double w, platform::Pixel colour);

    // Averages the samples into the final picture.
    platform::Bitmap resolve() const;

private:
    int32_t size_;
    int32_t samples_;  // per side
    std::vector<platform::Pixel> data_;
};

}  // namespace make_resources
