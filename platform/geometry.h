#pragma once
// Points, sizes, rectangles and colours shared by every layer. Coordinates are signed 32-bit
// pixels; a rectangle is half-open: it holds left <= x < right, top <= y < bottom.
#include <algorithm>
#include <cstdint>

namespace platform {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool is_empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    Rect intersected(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        return r.is_empty() ? Rect{} : r;
    }
    // The bounding box of both; an empty rectangle adds nothing.
    Rect united(const Rect& o) const {
        if (is_empty())
            return o;
        if (o.is_empty())
            return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    Rect offset(int32_t dx, int32_t dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// 0x00RRGGBB, the layout of the 32-bit pixels of every bitmap.
using Pixel = uint32_t;

constexpr Pixel rgb(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | uint32_t{b};
}
constexpr uint8_t red_of(Pixel p) {
    return static_cast<uint8_t>(p >> 16);
}
constexpr uint8_t green_of(Pixel p) {
    return static_cast<uint8_t>(p >> 8);
}
constexpr uint8_t blue_of(Pixel p) {
    return static_cast<uint8_t>(p);
}

}  // namespace platform
