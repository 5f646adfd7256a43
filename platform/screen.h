#pragma once
// The device screen: the windows in z-order (bottom first), then the title bar with the
// foreground window's title across the top, then the bottom band (the menu bar's place) and,
// while it is up, the input panel above it, then the layers (platform/screen_layer.h). The two
// bars are as high as the work area leaves free (runtime's work_area); the bottom band stays
// plain where no layer covers it.
//
// Only what changed is composed again: window paints, moves, z-order and visibility changes,
// title changes and layer paints mark parts of the screen dirty.
//
// Threads: compose and the queries may be called from any thread; the backends call them.
#include <cstdint>
#include <functional>

#include "platform/bitmap.h"
#include "platform/geometry.h"

namespace platform {

class Font;

// Colours of the parts the layer draws itself.
inline constexpr Pixel kDesktopColour = 0x000000;  // where no window is
inline constexpr Pixel kTitleBarColour = 0x0A246A;
inline constexpr Pixel kTitleTextColour = 0xFFFFFF;
inline constexpr Pixel kBottomBandColour = 0x2B2B2B;

// The device screen's size (the current device profile, turned as the device is).
Size screen_size();
// Height of the title bar and of the bottom band.
int32_t screen_bar_height();
Rect title_bar_rect();
Rect bottom_band_rect();
// The input panel's band right above the bottom band; empty while the panel is down. It shows
// a plain keyboard, and taps on it reach no window.
Rect input_panel_rect();

// The font of the title bar and the message boxes: Tahoma of 13 pixels at 96 dpi, scaled with
// the profile's dpi.
const Font& shell_font();

// Marks a part of the screen (screen coordinates) as changed.
void invalidate_screen(const Rect& rect);

// Brings the dirty part of the screen up to date and calls present with the screen and that
// part (nothing when nothing is dirty). present runs while the screen is locked: copy, do not
// wait for other threads. Returns the part composed.
Rect compose_screen(const std::function<void(const Bitmap& screen, const Rect& changed)>& present);
// A copy of the whole, up-to-date screen.
Bitmap screen_snapshot();

// Called each time a part of the screen becomes dirty after having been clean, so a backend can
// wake up and compose. It may run on any thread and under the window system's locks: it must
// not block or call back into the window system. One listener; nullptr removes it.
void set_screen_changed_listener(std::function<void()> listener);

// Resizes the composed screen to the current device profile and marks all of it dirty (tests
// switch profiles; a turn of the device resizes it by itself at the next composition).
void reset_screen();

}  // namespace platform
