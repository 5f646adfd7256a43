#pragma once
// The description of one menu entry and, through its children, of a whole menu tree. Records
// are plain values built afresh whenever a menu bar or popup is made; the listener pointer is
// not owned. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/listener.h"

namespace skinner {

// Reports a bad index of a VBCollection; ends the program.
[[noreturn]] void vbcollection_bad_index();

// An ordered list of child records with checked indexed access.
template <class T>
class VBCollection {
public:
    size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // An index outside 0..count-1 is a broken rule: fatal.
    T& operator[](size_t pos) {
        if (pos >= items_.size())
            vbcollection_bad_index();
        return items_[pos];
    }
    const T& operator[](size_t pos) const {
        if (pos >= items_.size())
            vbcollection_bad_index();
        return items_[pos];
    }

    void add(const T& item) { items_.push_back(item); }
    // Marks the current last entry as followed by a separator; nothing when empty.
    void add_separator() {
        if (!items_.empty())
            items_.back().separator_after = true;
    }
    void clear() { items_.clear(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

struct MenuItemInfo {
    VBCollection<MenuItemInfo> children;
    // The command text delivered when the entry is chosen.
    std::wstring id;
    // Receives on_command with the id, and on_menu_init when the submenu must be filled.
    Listener* listener = nullptr;
    std::wstring text;
    // Shown after a tab character in popup menus.
    std::wstring shortcut;
    bool enabled = true;
    bool separator_after = false;
    bool checked = false;
    // Index into the toolbar image strip; -1 is none.
    int32_t image_index = -1;

    MenuItemInfo() = default;
    MenuItemInfo(std::wstring id_, std::wstring text_)
        : id(std::move(id_)), text(std::move(text_)) {}
};

}  // namespace skinner
