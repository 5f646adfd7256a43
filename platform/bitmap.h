#pragma once
// A 32-bit top-down pixel buffer: the memory behind every bitmap, window surface and the
// device screen. Pixels are 0x00RRGGBB (platform/geometry.h); row y starts at pixels()+y*width.
#include <cstddef>
#include <vector>

#include "platform/geometry.h"

namespace platform {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int32_t width, int32_t height, Pixel fill = 0) { resize(width, height, fill); }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    Size size() const { return {width_, height_}; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    bool is_empty() const { return width_ <= 0 || height_ <= 0; }

    Pixel* pixels() { return pixels_.data(); }
    const Pixel* pixels() const { return pixels_.data(); }
    Pixel* row(int32_t y) {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    const Pixel* row(int32_t y) const {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    Pixel at(int32_t x, int32_t y) const { return row(y)[x]; }
    void set(int32_t x, int32_t y, Pixel p) { row(y)[x] = p; }

    // Negative extents count as 0; the contents are replaced by fill.
    void resize(int32_t width, int32_t height, Pixel fill = 0) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
    }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<Pixel> pixels_;
};

}  // namespace platform
