#pragma once
// Layers drawn by the shell over the windows of the device screen: the menu bar in the bottom
// band, popup menus and message boxes above everything. A layer has first pick of the input:
// keys and stylus actions are offered to the visible layers, topmost first, before any window
// sees them.
//
// Threads: a layer belongs to the thread that added it (the user-interface thread). Its
// paint and input calls come on that thread only, from inside get_message / peek_message, so a
// layer may use that thread's state without locks. Its owner removes it before destroying it.
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/geometry.h"

namespace platform {

enum class StylusAction { Down, DoubleDown, Move, Up };

class ScreenLayer {
public:
    virtual ~ScreenLayer() = default;
    // Draws the dirty part (layer coordinates: (0, 0) is the top-left of its bounds) into the
    // layer's own surface, which has the size of its bounds and keeps what was drawn before.
    // The surface is opaque: every pixel of the bounds covers what is below.
    virtual void paint_layer(Bitmap& surface, const Rect& dirty) = 0;
    // A device key went down or up (platform/virtual_keys.h). True: consumed, nobody else
    // sees it.
    virtual bool on_layer_key(uint32_t virtual_key, bool down) {
        (void)virtual_key;
        (void)down;
        return false;
    }
    // A stylus action at a screen point, wherever it is (a popup closes on a tap outside).
    // A layer that consumes Down (or DoubleDown) gets the Moves and the Up that follow, also
    // outside its bounds, whatever it answers to them.
    virtual bool on_layer_stylus(StylusAction action, Point screen_point) {
        (void)action;
        (void)screen_point;
        return false;
    }
};

// Overlays (popups, message boxes) stay above bands (menu bar); within a level a newer layer
// is above older ones.
enum class LayerLevel { Band, Overlay };

using LayerId = uint32_t;  // 0: none

// Adds a visible layer over bounds (screen coordinates) and asks it to paint all of it.
LayerId add_screen_layer(ScreenLayer* layer, LayerLevel level, const Rect& bounds);
// Uncovers what was below; nothing for an unknown id. Safe from inside the layer's own calls.
void remove_screen_layer(LayerId layer);
// A new size repaints the whole layer.
void set_layer_bounds(LayerId layer, const Rect& bounds);
// A hidden layer is neither drawn nor offered input.
void set_layer_visible(LayerId layer, bool visible);
// Asks for paint_layer of a part (layer coordinates; nullptr: all), on the layer's thread
// when it has nothing else to do.
void invalidate_layer(LayerId layer, const Rect* rect);

}  // namespace platform
