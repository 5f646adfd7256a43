/*
 * Keeps a form's menu items in display order and turns them into the two soft-key records. add and
 * remove alter the list and then call changed, which asks the form to rebuild its menu. The key
 * methods build a new record per call: they pick items by placement, let add_item_to describe and
 * merge them, and finish_key gives the result its final shape. Item and manager point at each
 * other, so either one's destructor cuts the link.
 */
#include "menu/menu_manager.h"

#include <algorithm>
#include <atomic>

namespace skinner {

namespace {

// Fills gaps only. A record with its own listener keeps it, yet its children are still visited and
// get the passed listener, not their parent's.
void give_listener(MenuItemInfo& record, Listener* listener) {
    if (record.listener == nullptr)
        record.listener = listener;
    for (auto& child : record.children)
        give_listener(child, listener);
}

// One child: the key acts directly. Several: a popup titled by the translated key name.
void finish_key(MenuItemInfo& key, const TranslateFn& translate, const wchar_t* title_key,
                const wchar_t* fallback) {
    if (key.children.count() == 1) {
        // Copied out first, because assigning to key replaces the children that hold this entry. A
        // lone submenu brings its own children along, so the key still opens a popup.
        MenuItemInfo only = key.children[0];
        key = std::move(only);
    } else if (!key.children.empty() && key.text.empty()) {
        key.text = translate ? translate(title_key, fallback) : std::wstring(fallback);
    }
}

bool is_special_placement(const std::wstring& p) {
    return p == kPlacementOk || p == kPlacementMenu || p == kPlacementTab;
}

}  // namespace

void add_item_to(MenuItemInfo& target, MenuManager::Item& item, bool keep) {
    MenuItemInfo r;
    item.describe(r);
    if (!item.is_submenu()) {
        target.children.add(r);
    } else {
        // The listener must fill r before the merge below reads its children.
        if (r.listener != nullptr)
            r.listener->on_menu_init(r);
        if (keep) {
            target.children.add(r);
        } else {
            for (const auto& child : r.children)
                target.children.add(child);
            if (target.text.empty())
                target.text = r.text;
        }
    }
    // With items of listeners X and then Y, target keeps X while unclaimed entries of the second
    // item get Y.
    give_listener(target, r.listener);
}

MenuManager::Item::Item() {
    // Numbers are not reused, so ties in get_order are settled the same way at each sort.
    static std::atomic<uint64_t> next{0};
    sequence_ = next.fetch_add(1, std::memory_order_relaxed);
}

MenuManager::Item::~Item() {
    if (manager_ != nullptr)
        manager_->remove(this);
}

MenuManager::~MenuManager() {
    for (Item* item : items_)
        item->manager_ = nullptr;
}

void MenuManager::add(Item* item) {
    // An item is listed by one manager at a time.
    if (item->manager_ != nullptr && item->manager_ != this)
        item->manager_->remove(item);
    item->manager_ = this;
    if (std::find(items_.begin(), items_.end(), item) == items_.end())
        items_.push_back(item);
    // Not by arrival: an item that comes back after being hidden would land behind its peers.
    std::sort(items_.begin(), items_.end(), [](Item* a, Item* b) {
        const int32_t oa = a->get_order(), ob = b->get_order();
        return oa != ob ? oa < ob : a->sequence_ < b->sequence_;
    });
    changed();
}

// Also reached from ~Item, when the derived part is already gone, so only the pointer may be used
// here and no virtual method of the item.
void MenuManager::remove(Item* item) {
    if (item->manager_ == this)
        item->manager_ = nullptr;
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    changed();
}

void MenuManager::changed() {
    if (form_ != nullptr)
        invalidate_menu(*form_);
}

MenuItemInfo MenuManager::left_soft_key(const std::wstring& id,
                                        const TranslateFn& translate) const {
    MenuItemInfo key(id, L"");
    for (Item* item : items_) {
        if (item->get_placement() == kPlacementOk)
            add_item_to(key, *item, false);
    }
    finish_key(key, translate, L"menuSoftButtonOk", L"Action");
    return key;
}

MenuItemInfo MenuManager::right_soft_key(const std::wstring& id,
                                         const TranslateFn& translate) const {
    // Three passes fix the order: ordinary items with submenus kept whole, then merged menu items,
    // then tab items set off by separators.
    MenuItemInfo key(id, L"");
    for (Item* item : items_) {
        if (!is_special_placement(item->get_placement()))
            add_item_to(key, *item, true);
    }
    for (Item* item : items_) {
        if (item->get_placement() == kPlacementMenu)
            add_item_to(key, *item, false);
    }
    for (Item* item : items_) {
        if (item->get_placement() == kPlacementTab) {
            key.children.add_separator();
            add_item_to(key, *item, false);
            key.children.add_separator();
        }
    }
    finish_key(key, translate, L"menuSoftButtonMenu", L"Menu");
    return key;
}

}  // namespace skinner
