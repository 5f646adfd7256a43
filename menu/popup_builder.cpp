/*
 * Turns a menu record into a popup and its commands into listener calls. build_popup numbers each
 * entry by its index in MenuCommands, so the lists must not be shortened or reordered while the
 * popup can still send commands; dispatch_command looks the number up again.
 */
#include "menu/popup_builder.h"

namespace skinner {

void MenuCommands::truncate(size_t count) {
    if (ids.size() > count)
        ids.resize(count);
    if (listeners.size() > count)
        listeners.resize(count);
}

void build_popup(const MenuItemInfo& record, platform::shell::PopupMenu& menu,
                 MenuCommands& commands, bool with_listeners) {
    const size_t count = record.children.count();
    for (size_t i = 0; i < count; ++i) {
        const MenuItemInfo& entry = record.children[i];
        std::wstring label = entry.text;
        if (!entry.shortcut.empty())
            label += L'\t' + entry.shortcut;
        uint32_t flags = 0;
        if (entry.checked)
            flags |= platform::shell::kMenuChecked;
        if (!entry.enabled)
            flags |= platform::shell::kMenuGreyed;
        // Only entries without children use a number. If commands holds 102 slots, the first such
        // entry gets 102, and nested entries are numbered in the same run.
        if (entry.children.empty()) {
            menu.append_command(std::move(label), flags, static_cast<uint32_t>(commands.size()));
            commands.ids.push_back(entry.id);
            if (with_listeners)
                commands.listeners.push_back(entry.listener);
        } else {
            build_popup(entry, menu.append_submenu(std::move(label), flags), commands,
                        with_listeners);
        }
        // A separator flag on the last entry is ignored, so no popup level ends in a line.
        if (entry.separator_after && i + 1 < count)
            menu.append_separator();
    }
}

bool dispatch_command(const MenuCommands& commands, size_t command) {
    // Both lists are checked, since a popup built without listeners leaves the second one shorter.
    if (command >= commands.ids.size() || command >= commands.listeners.size())
        return false;
    const std::wstring& id = commands.ids[command];
    Listener* listener = commands.listeners[command];
    if (id.empty() || listener == nullptr)
        return false;
    // Copied: the listener may rebuild the menu, and with it these lists.
    const std::wstring copy = id;
    listener->on_command(copy);
    return true;
}

}  // namespace skinner
