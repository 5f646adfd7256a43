#pragma once
// The sixteen toolbar pictures and the application icon, drawn at any size.
#include <cstdint>

#include "platform/bitmap.h"
#include "tools/make_resources/raster.h"

namespace make_resources {

inline constexpr int32_t kToolbarPictureCount = 16;
// Every toolbar picture stands on this grey.
inline constexpr platform::Pixel kToolbarBackground = 0xC0C0C0;

// Picture index (0..15) at size x size pixels.
platform::Bitmap toolbar_picture(int32_t index, int32_t size);
// The sixteen pictures side by side: (16 * size) x size.
platform::Bitmap toolbar_strip(int32_t size);
// The metronome icon at size x size pixels, on the program's dark blue square.
platform::Bitmap application_icon(int32_t size);
// The metronome alone, in the 16 x 16 design grid, for the desktop's icons (no background).
void paint_metronome(Painter& p);

}  // namespace make_resources
