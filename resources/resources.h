#pragma once
// The program's resources, built into it (all of language 1033): the menus and menu-bar data
// that menu bars are created from, the two toolbar image strips, the application icon and the
// high-resolution marker. Read-only: any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/bitmap.h"
#include "platform/shell/menu_bar_template.h"
#include "platform/shell/popup_menu.h"

namespace resources {

inline constexpr uint16_t kLanguage = 1033;

// Menu-bar identifiers: toolbar mode and soft-key mode.
inline constexpr uint32_t kToolbarMenuBars[] = {117, 118, 119, 120, 121};
inline constexpr uint32_t kSoftKeyMenuBars[] = {1117, 1118, 1119, 1120, 1121};
// The toolbar image strips: 16 pictures of 16 x 16 and of 32 x 32 pixels.
inline constexpr uint32_t kToolbarStrip16 = 115;
inline constexpr uint32_t kToolbarStrip32 = 125;
// Sizes of the application icon's images, largest first.
inline constexpr int32_t kIconSizes[] = {64, 44, 32, 22, 16};

// The raw menu-bar data of id (16-bit little-endian words, as the shell reads them); empty
// when there is no such resource.
std::span<const uint8_t> menu_bar_data(uint32_t id);
// Parses menu-bar data; nullopt when it is damaged.
std::optional<platform::shell::MenuBarTemplate> parse_menu_bar(std::span<const uint8_t> data);
// menu_bar_data(id) parsed.
std::optional<platform::shell::MenuBarTemplate> menu_bar(uint32_t id);

// The raw menu resource of id (the classic menu template: a 4-byte header, then items of flag
// word, command word unless a popup, and a 0-terminated UTF-16 text); empty when none.
std::span<const uint8_t> menu_data(uint32_t id);
std::optional<platform::shell::PopupMenu> parse_menu(std::span<const uint8_t> data);
std::optional<platform::shell::PopupMenu> menu(uint32_t id);

// A bitmap resource (115, 125); nullopt when there is none.
std::optional<platform::Bitmap> load_bitmap(uint32_t id);
// One image of the application icon; nullopt for a size it does not have.
std::optional<platform::Bitmap> application_icon(int32_t size);

// Shows the 64-pixel application icon as the desktop's picture of the program (the sdl
// window's icon).
void install_desktop_icon();

// The "HI_RES_AWARE" value of type "CEUX": 1, the program draws for the real pixel density.
uint32_t high_resolution_aware();

}  // namespace resources
