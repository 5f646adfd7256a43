#pragma once
// A skin colour: red, green, blue and a fourth byte that the skin carries but drawing ignores.
#include <cstdint>

#include "platform/geometry.h"

namespace skinner {

struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    // The pixel drawing uses; the fourth byte is dropped.
    platform::Pixel to_pixel() const { return platform::rgb(r, g, b); }
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace skinner
