/*
 * Keeps the records of the screen's layers and has each painted into its own bitmap by the thread
 * that added it. Adding, resizing or invalidating a layer grows its invalid rectangle and wakes
 * that thread; paint_one_layer then takes the rectangle, calls the layer and marks the matching
 * part of the screen dirty. The state mutex guards the records and is free during the paint call;
 * where screen_mutex is needed too, it is locked first.
 */
#include <algorithm>
#include <utility>

#include "platform/screen_layer.h"
#include "platform/window_state.h"

namespace platform {
namespace detail {

// The caller holds s.mutex. The test matches the one in paint_one_layer, so true means that a call
// there on this thread has work.
bool has_layer_paint_locked(State& s, ThreadId thread) {
    for (auto& [id, l] : s.layers) {
        if (l->thread == thread && l->visible && !l->invalid.is_empty())
            return true;
    }
    return false;
}

bool paint_one_layer() {
    ThreadId me = current_thread_id();
    std::lock_guard screen(screen_mutex());
    State& s = state();
    LayerId id = 0;
    ScreenLayer* layer = nullptr;
    std::shared_ptr<Bitmap> surface;
    Rect dirty;
    Rect bounds;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [lid, l] : s.layers) {
            if (l->thread == me && l->visible && !l->invalid.is_empty()) {
                id = lid;
                layer = l->layer;
                surface = l->surface;
                // Emptied before the paint call, so that a part invalidated during it stays for
                // the next round.
                dirty = std::exchange(l->invalid, Rect{});
                bounds = l->bounds;
                break;
            }
        }
    }
    if (!layer)
        return false;
    // The surface stays alive through the shared pointer even if the layer goes meanwhile.
    layer->paint_layer(*surface, dirty);
    // The state lock was free during the paint, so the layer may be gone, hidden or resized by
    // now; a resize brings another surface and its own full repaint.
    std::lock_guard lock(s.mutex);
    auto it = s.layers.find(id);
    if (it != s.layers.end() && it->second->visible && it->second->surface == surface) {
        // Uses the present bounds: dirt starting at (5, 5) in a layer now at (20, 30) is marked
        // from (25, 35).
        screen_dirty(dirty.offset(it->second->bounds.left, it->second->bounds.top));
    }
    (void)bounds;
    return true;
}

namespace {

LayerRec* find_layer_locked(State& s, LayerId layer) {
    auto it = s.layers.find(layer);
    return it == s.layers.end() ? nullptr : it->second.get();
}

void invalidate_all_locked(State& s, LayerRec& l) {
    l.invalid = {0, 0, l.bounds.width(), l.bounds.height()};
    wake_thread_locked(s, l.thread);
}

}  // namespace
}  // namespace detail

using namespace detail;

LayerId add_screen_layer(ScreenLayer* layer, LayerLevel level, const Rect& bounds) {
    std::lock_guard screen(screen_mutex());
    State& s = state();
    std::lock_guard lock(s.mutex);
    own_queue_locked(s);
    auto l = std::make_unique<LayerRec>();
    l->id = s.next_layer++;
    l->thread = current_thread_id();
    l->layer = layer;
    l->level = level;
    l->bounds = bounds;
    l->surface = std::make_shared<Bitmap>(bounds.width(), bounds.height());
    l->order = s.next_order++;
    invalidate_all_locked(s, *l);
    screen_dirty(bounds);
    LayerId id = l->id;
    s.layers.emplace(id, std::move(l));
    return id;
}

void remove_screen_layer(LayerId layer) {
    std::lock_guard screen(screen_mutex());
    State& s = state();
    std::lock_guard lock(s.mutex);
    LayerRec* l = find_layer_locked(s, layer);
    if (!l)
        return;
    if (l->visible)
        screen_dirty(l->bounds);
    // A removed layer must not stay the target of the stylus.
    if (s.stylus_layer == layer)
        s.stylus_layer = 0;
    s.layers.erase(layer);
}

void set_layer_bounds(LayerId layer, const Rect& bounds) {
    std::lock_guard screen(screen_mutex());
    State& s = state();
    std::lock_guard lock(s.mutex);
    LayerRec* l = find_layer_locked(s, layer);
    if (!l || l->bounds == bounds)
        return;
    // The old place has to show what was below, the new one the layer.
    if (l->visible) {
        screen_dirty(l->bounds);
        screen_dirty(bounds);
    }
    // A mere move keeps the surface and its picture; only another width or height needs a new
    // bitmap and a repaint.
    bool resized = l->bounds.width() != bounds.width() || l->bounds.height() != bounds.height();
    l->bounds = bounds;
    if (resized) {
        l->surface = std::make_shared<Bitmap>(bounds.width(), bounds.height());
        invalidate_all_locked(s, *l);
    }
}

void set_layer_visible(LayerId layer, bool visible) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    LayerRec* l = find_layer_locked(s, layer);
    if (!l || l->visible == visible)
        return;
    l->visible = visible;
    screen_dirty(l->bounds);
    if (!visible && s.stylus_layer == layer)
        s.stylus_layer = 0;
    // Parts invalidated while the layer was hidden were kept but not painted, so its thread has to
    // look again.
    if (visible)
        wake_thread_locked(s, l->thread);
}

void invalidate_layer(LayerId layer, const Rect* rect) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    LayerRec* l = find_layer_locked(s, layer);
    if (!l)
        return;
    Rect all{0, 0, l->bounds.width(), l->bounds.height()};
    // Cut to the layer: columns 90 to 120 of a layer 100 wide become 90 to 100.
    Rect r = rect ? rect->intersected(all) : all;
    if (r.is_empty())
        return;
    l->invalid = l->invalid.united(r);
    wake_thread_locked(s, l->thread);
}

}  // namespace platform
