/*
 * Keeps one bitmap of the whole screen and repaints just its dirty rectangle from the window
 * system's state. compose_screen takes that rectangle, gathers what it needs under the state lock,
 * then paints back to front with that lock released, while screen_mutex() guards the bitmap
 * throughout. Snapshots go through the same path, and a reset marks everything dirty for the next
 * composition. shell_font supplies one font per dpi to the title bar and the panel's keys.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/device.h"
#include "platform/draw_context.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/window_state.h"

namespace platform {
namespace {

struct ComposedScreen {
    Bitmap pixels;  // under screen_mutex()
};

ComposedScreen& composed() {
    static auto* s = new ComposedScreen;
    return *s;
}

// The shared_ptr keeps the surface alive for the blit after the state lock is released, even if
// its window is destroyed meanwhile.
struct Piece {
    Rect rect;
    std::shared_ptr<Bitmap> surface;
};

constexpr Pixel kPanelColour = 0xB8BCC4;
constexpr Pixel kPanelKeyColour = 0xF4F4F4;
constexpr Pixel kPanelKeyEdge = 0x6C7078;
constexpr Pixel kPanelKeyText = 0x202020;

// A plain keyboard: three rows of letters and a space bar, keys a tenth of the width wide.
void draw_input_panel(DrawContext& dc, const Rect& panel) {
    dc.fill_rect(panel, kPanelColour);
    static const wchar_t* const kRows[] = {L"qwertyuiop", L"asdfghjkl", L"zxcvbnm"};
    const int32_t key_w = panel.width() / 10;
    const int32_t row_h = panel.height() / 4;
    const auto key = [&](int32_t x, int32_t y, int32_t w, const std::wstring& label) {
        const Rect cap{x + 1, y + 1, x + w - 1, y + row_h - 1};
        dc.fill_rect(cap, kPanelKeyEdge);
        dc.fill_rect({cap.left + 1, cap.top + 1, cap.right - 1, cap.bottom - 1}, kPanelKeyColour);
        draw_text(dc, &shell_font(), label, cap, kPanelKeyText,
                  kTextSingleLine | kTextVCenter | kTextCenter);
    };
    for (int32_t row = 0; row < 3; ++row) {
        const std::wstring letters = kRows[row];
        const auto count = static_cast<int32_t>(letters.size());
        // Centres the row: at a panel width of 240, key_w is 24, so nine letters take 216 and
        // start 12 in.
        int32_t x = panel.left + (panel.width() - count * key_w) / 2;
        for (wchar_t c : letters) {
            key(x, panel.top + row * row_h, key_w, std::wstring(1, c));
            x += key_w;
        }
    }
    key(panel.left + key_w * 2, panel.top + 3 * row_h, key_w * 6, L"");
}

}  // namespace

const Font& shell_font() {
    static std::mutex mutex;
    static std::map<int32_t, std::unique_ptr<Font>> fonts;
    int32_t dpi = device_profile().dpi;
    std::lock_guard lock(mutex);
    auto& font = fonts[dpi];
    if (!font) {
        FontSpec spec;
        // Adding 48 rounds to the nearest pixel before the division truncates: 131 dpi gives
        // -(1703 + 48) / 96 = -18.
        spec.height = -(13 * dpi + 48) / 96;
        font = create_font(spec);
    }
    // A failed creation leaves the map entry null, so the next call tries again.
    return font ? *font : default_font();
}

Rect compose_screen(const std::function<void(const Bitmap& screen, const Rect& changed)>& present) {
    ComposedScreen& ss = composed();
    std::lock_guard screen(detail::screen_mutex());
    Rect bounds = detail::screen_bounds();
    if (ss.pixels.size() != Size{bounds.width(), bounds.height()}) {
        ss.pixels.resize(bounds.width(), bounds.height(), kDesktopColour);
        detail::screen_dirty(bounds);
    }
    // Taken before the state is read: a change marked later stays dirty for the next composition
    // instead of being lost.
    const Rect dirty = detail::take_screen_dirty();
    if (dirty.is_empty())
        return {};

    std::vector<Piece> windows;
    std::vector<Piece> layers;
    std::wstring title;
    {
        detail::State& s = detail::state();
        std::lock_guard lock(s.mutex);
        // z_order has the topmost window first; walking it backwards paints the lower windows
        // first.
        for (auto it = s.z_order.rbegin(); it != s.z_order.rend(); ++it) {
            detail::WindowRec* w = detail::find_window_locked(s, *it);
            if (w->visible)
                windows.push_back({w->rect, w->surface});
        }
        std::vector<detail::LayerRec*> sorted;
        for (auto& [id, l] : s.layers) {
            if (l->visible)
                sorted.push_back(l.get());
        }
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
            return a->level != b->level ? a->level < b->level : a->order < b->order;
        });
        for (auto* l : sorted)
            layers.push_back({l->bounds, l->surface});
        if (detail::WindowRec* w = detail::find_window_locked(s, s.foreground))
            title = w->title;
    }

    DrawContext dc(&ss.pixels);
    // Pieces are painted whole below; the clip keeps pixels outside the dirty part as they were.
    dc.set_clip(dirty);
    dc.fill_rect(dirty, kDesktopColour);
    for (const Piece& p : windows)
        dc.blit(p.rect, *p.surface, {0, 0});
    Rect title_bar = title_bar_rect();
    if (!title_bar.intersected(dirty).is_empty()) {
        dc.fill_rect(title_bar, kTitleBarColour);
        Rect text_rect{title_bar.left + 4, title_bar.top, title_bar.right - 4, title_bar.bottom};
        draw_text(dc, &shell_font(), title, text_rect, kTitleTextColour,
                  kTextSingleLine | kTextVCenter | kTextLeft);
    }
    dc.fill_rect(bottom_band_rect(), kBottomBandColour);
    const Rect panel = input_panel_rect();
    if (!panel.intersected(dirty).is_empty())
        draw_input_panel(dc, panel);
    for (const Piece& p : layers)
        dc.blit(p.rect, *p.surface, {0, 0});
    if (present)
        present(ss.pixels, dirty);
    return dirty;
}

Bitmap screen_snapshot() {
    // compose_screen locks the same mutex again, so it must be recursive; holding it here keeps
    // another composition from changing the bitmap before the copy.
    std::lock_guard screen(detail::screen_mutex());
    compose_screen(nullptr);
    return composed().pixels;
}

void reset_screen() {
    ComposedScreen& ss = composed();
    std::lock_guard screen(detail::screen_mutex());
    Rect bounds = detail::screen_bounds();
    ss.pixels.resize(bounds.width(), bounds.height(), kDesktopColour);
    // Dropping the old rectangle leaves the screen clean, so screen_dirty calls the listener; on
    // an already dirty screen it would not.
    detail::take_screen_dirty();
    detail::screen_dirty(bounds);
}

}  // namespace platform
