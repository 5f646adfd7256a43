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

}  // namespace platform::shell
