/*
 * Shows a form's menu on a shell menu bar, as two soft keys or one button per item, and turns
 * commands back into listener calls. Changes and activation only raise rebuild_; update_menu then
 * creates the bar if needed and refills it. The commands_ table maps command numbers to ids and
 * listeners: bar buttons take the numbers from 100 up to toolbar_count_, and the entries of the
 * popup opened last follow them. handle_popup drops those entries before it adds new ones, and
 * handle_command dispatches through the same table.
 */
#include "menu/menu_manager_impl_pocket.h"

#include "menu/menu_manager.h"
#include "platform/device.h"
#include "platform/window.h"
#include "resources/resources.h"
#include "runtime/fatal_error.h"
#include "runtime/log.h"
#include "ui/form.h"
#include "ui/form_impl.h"

namespace skinner {

namespace shell = platform::shell;

namespace {

// Each pool is copied from its resource table on the first call and lasts as long as the process,
// so all managers of one mode draw from the same list.
std::vector<uint32_t>& pool_of(bool soft_keys) {
    static std::vector<uint32_t> soft(std::begin(resources::kSoftKeyMenuBars),
                                      std::end(resources::kSoftKeyMenuBars));
    static std::vector<uint32_t> toolbar(std::begin(resources::kToolbarMenuBars),
                                         std::end(resources::kToolbarMenuBars));
    return soft_keys ? soft : toolbar;
}

void give_listener(MenuItemInfo& record, Listener* listener) {
    if (record.listener == nullptr)
        record.listener = listener;
    for (auto& child : record.children)
        give_listener(child, listener);
}

// Bar buttons show no mnemonic marks, so "&File" becomes "File". Doubled ampersands vanish as
// well. Popup entries do not pass through here and keep theirs.
std::wstring without_ampersands(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c != L'&')
            out += c;
    }
    return out;
}

}  // namespace

const std::vector<uint32_t>& MenuManagerImplPocket::pool(bool soft_keys) {
    return pool_of(soft_keys);
}

MenuManagerImplPocket::MenuManagerImplPocket(FormImpl& window, bool soft_keys)
    : window_(window), soft_keys_(soft_keys) {}

MenuManagerImplPocket::~MenuManagerImplPocket() {
    // The bar goes before its identifier is returned. Pushed at the back, that identifier is the
    // next one handed out.
    shell::destroy_menu_bar(creation_.bar);
    if (creation_.resource != 0) {
        os::get_log() << L"~MenuManagerImplPocket() returning id" << creation_.resource
                      << liba::endl;
        pool_of(soft_keys_).push_back(creation_.resource);
    }
}

void MenuManagerImplPocket::invalidate_menu(Form&) {
    rebuild_ = true;
}

void MenuManagerImplPocket::handle_activation(Form&, bool visible) {
    // A rebuild tried while the window was hidden has cleared the flag without making a bar, so
    // becoming visible must raise it again.
    if (visible)
        rebuild_ = true;
    if (creation_.bar != 0) {
        os::get_log() << L"MenuManagerImplPocket::set_visible=" << (visible ? L"true" : L"false")
                      << liba::endl;
        shell::show_menu_bar(creation_.bar, visible);
    }
}

void MenuManagerImplPocket::update_menu(Form& form) {
    if (rebuild_)
        rebuild(form);
    shell::refresh_shell();
}

void MenuManagerImplPocket::create_bar() {
    if (creation_.bar != 0)
        return;
    const platform::WindowId window = window_.get_window();
    // Checked before the pool is touched, so a hidden window holds no identifier.
    if (!platform::is_window_visible(window))
        return;
    // A failed creation keeps its identifier for the next try.
    if (creation_.resource == 0) {
        std::vector<uint32_t>& ids = pool_of(soft_keys_);
        if (ids.empty()) {
            os::fatal_error(L"ControlMenuMainImpl",
                            L"Add more tolbar ids to the resource file! :)");
        }
        creation_.resource = ids.back();
        ids.pop_back();
    }
    creation_.parent = window;
    os::get_log() << L"MenuManagerImplPocket::build() creating " << creation_.resource
                  << liba::endl;
    const auto bar = resources::menu_bar(creation_.resource);
    const auto menu = resources::menu(creation_.resource);
    // Without a bar resource creation_.bar stays 0, and rebuild stops until the flag is raised
    // again.
    if (bar) {
        creation_.bar = shell::create_menu_bar(
            window, soft_keys_ ? shell::BarKind::SoftKeys : shell::BarKind::Toolbar, *bar,
            menu ? &*menu : nullptr);
    }
    if (creation_.bar == 0)
        os::get_log() << L"ERROR: SHCreateMenuBar failed" << liba::endl;
    if (soft_keys_) {
        os::get_log() << L"MenuManagerImplPocket::build() creating softbuttons" << liba::endl;
        for (uint32_t command : {40000u, 40001u}) {
            shell::set_button_info(creation_.bar, command, command,
                                   shell::kButtonStateIndeterminate, L"");
        }
        return;
    }
    os::get_log() << L"MenuManagerImplPocket::build() loading bitmaps" << liba::endl;
    load_images();
    reset_buttons();
}

// At 192 dpi the 32-pixel strip is tried first. The 16-pixel strip serves 96 dpi, other densities,
// and a failed load of the large one.
void MenuManagerImplPocket::load_images() {
    const int32_t dpi = platform::device_profile().dpi;
    std::optional<platform::Bitmap> strip;
    int32_t size = 0;
    if (dpi == 192) {
        strip = resources::load_bitmap(resources::kToolbarStrip32);
        size = 32;
    }
    if (dpi == 96 || !strip) {
        strip = resources::load_bitmap(resources::kToolbarStrip16);
        size = 16;
        if (!strip)
            os::get_log() << L"ERROR: LoadBitmap failed" << liba::endl;
    }
    if (!strip || strip->is_empty()) {
        os::get_log() << L"ERROR: Toolbar image failed to load" << liba::endl;
        return;
    }
    // The strip is one row of square images: 128 pixels at size 16 give 8 images, with indexes 0
    // to 7.
    image_count_ = strip->width() / size;
    first_image_ = shell::add_bitmap(creation_.bar, *strip, image_count_, size);
    // A negative first_image_ makes insert_button leave the images out, and image_size_ then stays
    // 0.
    if (first_image_ >= 0)
        image_size_ = size;
}

void MenuManagerImplPocket::reset_buttons() {
    const size_t count = shell::button_count(creation_.bar);
    // The buttons behind a deleted one move up, so deleting position 0 count times empties the
    // bar.
    for (size_t i = 0; i < count; ++i)
        shell::delete_button(creation_.bar, 0);
    // The first 100 slots are filled with empty ids and null listeners, so a command number is
    // directly an index into both lists.
    commands_.ids.assign(kFirstCommand, std::wstring());
    commands_.listeners.assign(kFirstCommand, nullptr);
    toolbar_count_ = kFirstCommand;
    inserted_ = 0;
}

void MenuManagerImplPocket::rebuild(Form& form) {
    // Cleared before the items are described, so an invalidation raised during the rebuild is kept
    // for the next update.
    rebuild_ = false;
    create_bar();
    if (creation_.bar == 0)
        return;
    reset_buttons();
    MenuManager* manager = MenuManager::of(form);
    if (manager != nullptr && soft_keys_) {
        // Both keys are inserted even when they have no entries. Left is therefore command 100 and
        // right is 101, which handle_popup relies on.
        const MenuItemInfo left = manager->left_soft_key(L"#FakeId#");
        const MenuItemInfo right = manager->right_soft_key(L"#FakeId#");
        insert_button(left, !left.children.empty(), false);
        insert_button(right, !right.children.empty(), false);
    } else if (manager != nullptr) {
        // Copied: describing an item may change the list.
        const std::vector<MenuManager::Item*> items = manager->items();
        for (size_t i = 0; i < items.size(); ++i) {
            MenuItemInfo record;
            items[i]->describe(record);
            insert_button(record, items[i]->is_submenu(), i + 1 < items.size());
        }
    }
    // Marks where the bar's commands end: with three buttons it is 103, and popup entries are
    // numbered from there.
    toolbar_count_ = commands_.size();
}

void MenuManagerImplPocket::insert_button(const MenuItemInfo& r, bool drop_down, bool not_last) {
    os::get_log() << L"wince_bug_resource_id=" << r.image_index << L" text=" << r.text << L" id="
                  << r.id << liba::endl;
    shell::MenuBarButton button;
    // Record indexes count from the start of the strip. With first_image_ 4, index 2 selects bar
    // image 6; a negative index means no image.
    if (r.image_index >= 0 && first_image_ >= 0) {
        if (r.image_index < image_count_) {
            button.image = first_image_ + r.image_index;
            os::get_log() << L"Using bitmap with wince_bug_resource_id=" << r.image_index
                          << liba::endl;
        } else {
            os::get_log() << L"ERROR: invalid toolbar image requested. wince_bug_resource_id="
                          << r.image_index << liba::endl;
        }
    }
    button.state = r.enabled ? shell::kButtonStateEnabled : 0;
    button.text = without_ampersands(r.text);
    if (!button.text.empty())
        button.style |= shell::kButtonStyleAutoSize;
    if (drop_down)
        button.style |= shell::kButtonStyleDropDown | shell::kButtonStyleNoArrow;
    // Read before the two pushes, so the number equals the index at which the id and listener are
    // stored. Both lists must grow together.
    button.command = static_cast<uint32_t>(commands_.size());
    commands_.ids.push_back(r.id);
    commands_.listeners.push_back(r.listener);
    // Separators take a position but no command number. If A is flagged and B follows, the
    // positions are 0, 1 and 2, while the commands are 100 for A and 101 for B.
    shell::insert_button(creation_.bar, inserted_++, button);
    // Separators go between flagged buttons and the next one, as in popup menus.
    if (r.separator_after && not_last) {
        shell::MenuBarButton separator;
        separator.style = shell::kButtonStyleSeparator;
        shell::insert_button(creation_.bar, inserted_++, separator);
    }
}

void MenuManagerImplPocket::handle_command(Form&, uintptr_t wparam, intptr_t) {
    // The command number is in the low 16 bits; the rest of wparam is ignored.
    const size_t command = wparam & 0xFFFF;
    if (command < kFirstCommand)
        return;
    dispatch_command(commands_, command);
}

void MenuManagerImplPocket::handle_popup(Form& form, uintptr_t menu_handle, intptr_t lparam) {
    const size_t n = static_cast<size_t>(lparam) & 0xFFFF;
    // Only numbers of bar buttons pass; numbers of popup entries start at toolbar_count_ and are
    // turned away.
    if (n < kFirstCommand || n >= toolbar_count_ || menu_handle == 0)
        return;
    auto* menu = reinterpret_cast<shell::PopupMenu*>(menu_handle);
    // Drops the entries of the previous popup, so the table does not grow with each opening and
    // the bar's own commands stay valid.
    commands_.truncate(toolbar_count_);
    menu->clear();
    MenuManager* manager = MenuManager::of(form);
    if (manager == nullptr)
        return;
    MenuItemInfo record;
    // The record is built again at each opening, so the submenu listeners fill in their current
    // entries.
    if (soft_keys_) {
        record = n == kFirstCommand ? manager->left_soft_key(L"#FakeId#")
                                    : manager->right_soft_key(L"#FakeId#");
    } else {
        const std::vector<MenuManager::Item*> items = manager->items();
        if (n - kFirstCommand >= items.size())
            return;
        // Buttons were numbered in item order, one per item, so command 102 belongs to items[2].
        items[n - kFirstCommand]->describe(record);
        for (MenuManager::Item* item : items) {
            MenuItemInfo other;
            item->describe(other);
            // Items may share an id. Each one with the same id, the opened item included, lets its
            // listener add entries to the one record.
            if (other.id == record.id && other.listener != nullptr) {
                other.listener->on_menu_init(record);
            }
        }
        // Entries added without a listener take the opened item's, since dispatch_command drops a
        // command that has none.
        give_listener(record, record.listener);
    }
    build_popup(record, *menu, commands_);
}

}  // namespace skinner
