#pragma once
// Native popup menus from menu records, and the dispatch of a chosen command. A command number
// is the position of its id in the command lists at the time the entry was added, so several
// menus built on the same lists never share a number. Main thread only.
#include <cstddef>
#include <string>
#include <vector>

#include "menu/menu_item_info.h"
#include "platform/shell/popup_menu.h"

namespace skinner {

// What each command number of a native menu stands for.
struct MenuCommands {
    std::vector<std::wstring> ids;
    std::vector<Listener*> listeners;

    size_t size() const { return ids.size(); }
    // Drops every command from count on.
    void truncate(size_t count);
};

// Appends record's children to menu: entries without children become commands numbered from
// commands.size() on, entries with children become submenus filled the same way; a separator
// follows a flagged entry unless it is the last. with_listeners false keeps listeners empty.
void build_popup(const MenuItemInfo& record, platform::shell::PopupMenu& menu,
                 MenuCommands& commands, bool with_listeners = true);

// Sends the listener of command its id. Numbers outside the lists, an empty id or no listener
// do nothing. Returns whether a command was sent.
bool dispatch_command(const MenuCommands& commands, size_t command);

}  // namespace skinner
