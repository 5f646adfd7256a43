#pragma once
// Internal to the shell: its bars and the small helpers its layers share. User-interface
// thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw_context.h"
#include "platform/shell/shell.h"
#include "platform/text.h"

namespace platform::shell {

struct Bar {
    WindowId owner = 0;
    BarKind kind = BarKind::SoftKeys;
    bool visible = true;
    bool back_override = false;
    struct Button {
        MenuBarButton info;
        std::unique_ptr<PopupMenu> menu;
    };
    std::vector<Button> buttons;
    int32_t image_size = 0;
    std::vector<Bitmap> images;
};

// Device pixels per pixel at 96 dpi (1 on the 96-dpi devices, 2 at 192 dpi).
int32_t shell_scale();
// The font of the bars and menus: Tahoma at 13 pixels, scaled by shell_scale().
const Font* shell_font();

// Draws text with its "&" mnemonic marker removed and the marked letter underlined ("&&" is
// one "&").
void draw_mnemonic_text(DrawContext& dc, const std::wstring& text, const Rect& rect, Pixel colour,
                        uint32_t format);
// The text as shown: mnemonic markers removed.
std::wstring strip_mnemonic(const std::wstring& text);
// A mnemonic text cut at its end and closed with an ellipsis (U+2026) so that what it shows is
// at most width pixels wide in the shell font; unchanged when it fits. Just the ellipsis when
// not even one character fits.
std::wstring fit_mnemonic_text(const std::wstring& text, int32_t width);

// One popup level laid out: its width (capped at the screen), the text column of its entries
// relative to the popup's left edge, and every entry's label as drawn (shortened to fit the
// column before its shortcut; empty for a separator). Sizing and painting both use it.
struct PopupLayout {
    int32_t width = 0;
    int32_t text_left = 0;
    int32_t text_right = 0;
    std::vector<std::wstring> labels;
};
PopupLayout layout_popup(const PopupMenu& menu);

}  // namespace platform::shell
