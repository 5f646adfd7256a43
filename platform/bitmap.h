#pragma once
// Top-down pixel buffers: 32-bit ones behind every bitmap, window surface and the device screen
// (pixels 0x00RRGGBB, platform/geometry.h), and one byte a pixel for masks, whose pixels are
// grey. Row y starts at pixels()+y*width.
#include <cstddef>
#include <vector>

#include "platform/geometry.h"

namespace platform {

template <typename T>
class BasicBitmap {
public:
    using Value = T;

    BasicBitmap() = default;
    BasicBitmap(int32_t width, int32_t height, T fill = 0) { resize(width, height, fill); }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    Size size() const { return {width_, height_}; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    bool is_empty() const { return width_ <= 0 || height_ <= 0; }

    T* pixels() { return pixels_.data(); }
    const T* pixels() const { return pixels_.data(); }
    T* row(int32_t y) {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    const T* row(int32_t y) const {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    T at(int32_t x, int32_t y) const { return row(y)[x]; }
    void set(int32_t x, int32_t y, T p) { row(y)[x] = p; }

    // Negative extents count as 0; the contents are replaced by fill.
    void resize(int32_t width, int32_t height, T fill = 0) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
    }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<T> pixels_;
};

class Bitmap : public BasicBitmap<Pixel> {
public:
    using BasicBitmap::BasicBitmap;
};

// A grey level a pixel: 0 black, 255 white. Drawn, it is the pixel with that level in every
// channel (grey_pixel).
class GreyBitmap : public BasicBitmap<uint8_t> {
public:
    using BasicBitmap::BasicBitmap;
};

constexpr Pixel grey_pixel(uint8_t level) {
    return level * 0x010101u;
}

// The blue channel of each pixel: of a grey picture, its level.
inline GreyBitmap grey_of(const Bitmap& bitmap) {
    GreyBitmap out(bitmap.width(), bitmap.height());
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        const Pixel* from = bitmap.row(y);
        uint8_t* to = out.row(y);
        for (int32_t x = 0; x < bitmap.width(); ++x)
            to[x] = blue_of(from[x]);
    }
    return out;
}

}  // namespace platform
