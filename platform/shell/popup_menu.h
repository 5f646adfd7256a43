#pragma once
// A native popup menu: labelled entries with command numbers, check marks, greyed entries,
// separators and nested submenus, as the shell shows them. Plain data built by the caller on the
// user-interface thread and read by the shell while it shows the menu.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::shell {

enum MenuEntryFlags : uint32_t {
    kMenuGreyed = 0x1,
    kMenuChecked = 0x8,
};

class PopupMenu {
public:
    enum class Kind { Command, Submenu, Separator };

    struct Entry {
        Kind kind = Kind::Command;
        // May hold "&" before a mnemonic letter and a tab before a shortcut text.
        std::wstring label;
        uint32_t flags = 0;
        uint32_t command = 0;                // Command entries only
        std::unique_ptr<PopupMenu> submenu;  // Submenu entries only

        bool checked() const { return (flags & kMenuChecked) != 0; }
        bool greyed() const { return (flags & kMenuGreyed) != 0; }
    };

    PopupMenu() = default;
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;
    PopupMenu(PopupMenu&&) = default;
    PopupMenu& operator=(PopupMenu&&) = default;

    void append_command(std::wstring label, uint32_t flags, uint32_t command) {
        entries_.push_back(Entry{Kind::Command, std::move(label), flags, command, nullptr});
    }
    // The new, empty submenu, owned by this menu; the caller fills it.
    PopupMenu& append_submenu(std::wstring label, uint32_t flags) {
        entries_.push_back(
            Entry{Kind::Submenu, std::move(label), flags, 0, std::make_unique<PopupMenu>()});
        return *entries_.back().submenu;
    }
    void append_separator() { entries_.push_back(Entry{Kind::Separator, {}, 0, 0, nullptr}); }
    void clear() { entries_.clear(); }

    const std::vector<Entry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace platform::shell
