/*
 * Turns shapes into pixels by asking, for each point of a grid four times finer than the picture,
 * whether it lies inside. Every shape method builds such a test and hands it to fill(), which
 * overwrites the colour of the samples that pass and marks them as painted. Either resolve method
 * then averages each 4 x 4 block of samples into one pixel, which is where the smooth edges come
 * from. The resolve methods change nothing, so drawing may go on afterwards.
 */
#include "tools/make_resources/raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace make_resources {

namespace {
constexpr int32_t kSupersample = 4;
}

// The initialisers depend on the order of the members in the class: samples_ needs size_, data_
// needs samples_ and painted_ needs data_. With a background every sample counts as painted, so
// the alpha would be 255 throughout.
Raster::Raster(int32_t size, platform::Pixel background)
    : size_(size),
      samples_(size * kSupersample),
      data_(static_cast<size_t>(samples_) * static_cast<size_t>(samples_), background),
      painted_(data_.size(), 1) {}

Raster::Raster(int32_t size) : Raster(size, 0) {
    std::fill(painted_.begin(), painted_.end(), 0);
}

void Raster::fill(const std::function<bool(Vec)>& inside, platform::Pixel colour) {
    // Design units per sample. At size 16 there are 64 samples a side, each 0.25 units wide, and
    // testing at their centres puts the first at 0.125. Parts of a shape beyond the grid meet no
    // sample and are cut off.
    const double unit = 16.0 / samples_;
    for (int32_t y = 0; y < samples_; ++y) {
        for (int32_t x = 0; x < samples_; ++x) {
            if (inside({(x + 0.5) * unit, (y + 0.5) * unit})) {
                const size_t i =
                    static_cast<size_t>(y) * static_cast<size_t>(samples_) + static_cast<size_t>(x);
                data_[i] = colour;
                painted_[i] = 1;
            }
        }
    }
}

void Raster::rect(double x0, double y0, double x1, double y1, platform::Pixel colour) {
    // The right and bottom edges are excluded, so rectangles that share an edge never claim the
    // same sample.
    fill([=](Vec p) { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }, colour);
}

void Raster::frame(double x0, double y0, double x1, double y1, double w, platform::Pixel colour) {
    fill(
        [=](Vec p) {
            const bool outer = p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
            // Once w reaches half the shorter side no point is inner, and the frame becomes a
            // solid rectangle.
            const bool inner = p.x >= x0 + w && p.x < x1 - w && p.y >= y0 + w && p.y < y1 - w;
            return outer && !inner;
        },
        colour);
}

void Raster::polygon(const std::vector<Vec>& pts, platform::Pixel colour) {
    fill(
        [&pts](Vec p) {
            bool in = false;
            // Even-odd rule: each edge crossed to the right of the point flips the answer, so
            // concave outlines work and the winding order is irrelevant. j trails i by one and
            // starts at the last corner, which closes the outline.
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const Vec a = pts[i];
                const Vec b = pts[j];
                // An edge counts only if its ends lie on different sides of the point's height.
                // That also skips horizontal edges, so the division below never has a zero
                // divisor.
                if ((a.y > p.y) != (b.y > p.y) &&
                    p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
                    in = !in;
                }
            }
            return in;
        },
        colour);
}

void Raster::disc(double cx, double cy, double r, platform::Pixel colour) {
    fill([=](Vec p) { return std::hypot(p.x - cx, p.y - cy) <= r; }, colour);
}

void Raster::arc(double cx, double cy, double r0, double r1, double a0, double a1,
                 platform::Pixel colour) {
    fill(
        [=](Vec p) {
            const double d = std::hypot(p.x - cx, p.y - cy);
            if (d < r0 || d > r1)
                return false;
            // The grid's y points down, so the difference is taken as cy - p.y to make angles grow
            // counter-clockwise.
            double a = std::atan2(cy - p.y, p.x - cx) * 180.0 / std::numbers::pi;
            if (a < 0)
                a += 360.0;
            double from = std::fmod(a0 + 720.0, 360.0);
            double span = a1 - a0;
            // Measuring from the start angle lets an arc pass through 0. For 300 to 400 degrees, a
            // point at 10 gives 430 mod 360 = 70, within the span of 100. If a1 is below a0,
            // nothing is painted.
            double rel = std::fmod(a - from + 720.0, 360.0);
            return rel <= span;
        },
        colour);
}

void Raster::line(double x0, double y0, double x1, double y1, double w, platform::Pixel colour) {
    fill(
        [=](Vec p) {
            const double dx = x1 - x0;
            const double dy = y1 - y0;
            const double len2 = dx * dx + dy * dy;
            // Position of the nearest point along the segment, 0 at the start and 1 at the end.
            // Clamping it rounds the ends; a segment of no length becomes a disc of diameter w.
            double t = len2 > 0 ? ((p.x - x0) * dx + (p.y - y0) * dy) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            return std::hypot(p.x - (x0 + t * dx), p.y - (y0 + t * dy)) <= w / 2;
        },
        colour);
}

platform::Bitmap Raster::resolve() const {
    platform::Bitmap out(size_, size_);
    const int32_t n = kSupersample * kSupersample;
    for (int32_t y = 0; y < size_; ++y) {
        for (int32_t x = 0; x < size_; ++x) {
            int32_t r = 0, g = 0, b = 0;
            for (int32_t sy = 0; sy < kSupersample; ++sy) {
                for (int32_t sx = 0; sx < kSupersample; ++sx) {
                    const size_t i =
                        static_cast<size_t>(y * kSupersample + sy) * static_cast<size_t>(samples_) +
                        static_cast<size_t>(x * kSupersample + sx);
                    r += platform::red_of(data_[i]);
                    g += platform::green_of(data_[i]);
                    b += platform::blue_of(data_[i]);
                }
            }
            // Adding n / 2 rounds to nearest: 8 white and 8 black samples give (2040 + 8) / 16 =
            // 128.
            out.set(x, y,
                    platform::rgb(static_cast<uint8_t>((r + n / 2) / n),
                                  static_cast<uint8_t>((g + n / 2) / n),
                                  static_cast<uint8_t>((b + n / 2) / n)));
        }
    }
    return out;
}

TransparentPicture Raster::resolve_transparent() const {
    TransparentPicture out{
        platform::Bitmap(size_, size_),
        std::vector<uint8_t>(static_cast<size_t>(size_) * static_cast<size_t>(size_))};
    const int32_t n = kSupersample * kSupersample;
    for (int32_t y = 0; y < size_; ++y) {
        for (int32_t x = 0; x < size_; ++x) {
            int32_t r = 0, g = 0, b = 0, count = 0;
            for (int32_t sy = 0; sy < kSupersample; ++sy) {
                for (int32_t sx = 0; sx < kSupersample; ++sx) {
                    const size_t i =
                        static_cast<size_t>(y * kSupersample + sy) * static_cast<size_t>(samples_) +
                        static_cast<size_t>(x * kSupersample + sx);
                    // Unpainted samples must stay out of the sums, or their placeholder black
                    // would darken the edges.
                    if (!painted_[i])
                        continue;
                    r += platform::red_of(data_[i]);
                    g += platform::green_of(data_[i]);
                    b += platform::blue_of(data_[i]);
                    ++count;
                }
            }
            if (count > 0) {
                out.colour.set(x, y,
                               platform::rgb(static_cast<uint8_t>((r + count / 2) / count),
                                             static_cast<uint8_t>((g + count / 2) / count),
                                             static_cast<uint8_t>((b + count / 2) / count)));
            }
            // Alpha is the painted share of the 16 samples: 1 gives 16, 8 give 128 and 16 give
            // 255. The colour isn't multiplied by it.
            out.alpha[static_cast<size_t>(y) * static_cast<size_t>(size_) +
                      static_cast<size_t>(x)] = static_cast<uint8_t>((count * 255 + n / 2) / n);
        }
    }
    return out;
}

}  // namespace make_resources
