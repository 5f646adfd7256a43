// Popup menus: one overlay layer per open level, driven by keys and the stylus while
// track_popup_menu runs the message loop.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/screen_layer.h"
#include "platform/shell/shell_state.h"
#include "platform/text.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace platform::shell {

namespace {

// Shows a popup menu as a stack of screen layers and blocks the caller until a command is picked
// or the menu is dismissed. track_popup_menu opens the root level and pumps messages; key and
// stylus events reach a Level, which changes its own selection or asks the shared Tracker to open,
// close or choose. The levels vector is indexed by depth, so a submenu is pushed only after
// everything deeper than its parent is closed. Layout is measured once when a level opens, using
// the same mnemonic rules as the drawing, so measured and painted widths agree.
constexpr Pixel kMenuBackground = 0xFFFFFF;
constexpr Pixel kMenuBorder = 0x404040;
constexpr Pixel kMenuText = 0x000000;
// A colour, which inside this unnamed namespace hides the menu flag of the same name. Test an
// entry with Entry::greyed(), not with this constant.
constexpr Pixel kMenuGreyed = 0x909090;
constexpr Pixel kMenuSelected = 0x0A246A;
constexpr Pixel kMenuSelectedText = 0xFFFFFF;
constexpr Pixel kSeparatorColour = 0xA0A0A0;
// Metrics at 96 dpi; the shell scales them with the screen's density.
constexpr int32_t kCheckColumn = 16;
constexpr int32_t kArrowColumn = 14;
constexpr int32_t kSeparatorHeight = 7;
constexpr int32_t kMinWidth = 80;

int32_t px(int32_t at_96_dpi) {
    return at_96_dpi * shell_scale();
}

// The label is centred vertically, so the 6 extra pixels leave about 3 above and 3 below the line
// of text at a scale of 1.
int32_t item_height() {
    return shell_font()->line_height() + px(6);
}

// Without a tab, find gives npos and substr returns the whole label. "Cut\tCtrl+X" gives "Cut"
// here and "Ctrl+X" in shortcut_part.
std::wstring label_part(const std::wstring& label) {
    return label.substr(0, label.find(L'\t'));
}
std::wstring shortcut_part(const std::wstring& label) {
    const size_t tab = label.find(L'\t');
    return tab == std::wstring::npos ? std::wstring() : label.substr(tab + 1);
}

// Greyed entries count as selectable: they can be highlighted, and Tracker::choose is what refuses
// to run a greyed command.
bool selectable(const PopupMenu::Entry& e) {
    return e.kind != PopupMenu::Kind::Separator;
}

class Tracker;

// One open menu on screen. Its layer exists exactly as long as the object, added by the
// constructor and removed by the destructor. It keeps a reference to the menu, and tops_ and the
// layout's labels run parallel to the menu's entries, so the menu must outlive the level and must
// not change while it is open.
class Level : public ScreenLayer {
public:
    Level(Tracker& tracker, const PopupMenu& menu, size_t depth, uint32_t flags, Point anchor);
    ~Level() override { remove_screen_layer(id_); }

    void paint_layer(Bitmap& surface, const Rect& dirty) override;
    bool on_layer_key(uint32_t key, bool down) override;
    bool on_layer_stylus(StylusAction action, Point p) override;

    const PopupMenu& menu() const { return menu_; }
    const Rect& bounds() const { return bounds_; }
    int32_t selected() const { return selected_; }
    void select(int32_t index);
    // Screen rectangle of an entry.
    Rect entry_rect(size_t index) const;

private:
    int32_t entry_at(Point screen_point) const;
    void move_selection(int32_t step);

    Tracker& tracker_;
    const PopupMenu& menu_;
    size_t depth_;
    PopupLayout layout_;
    Rect bounds_;
    std::vector<int32_t> tops_;  // entry tops relative to the bounds
    // -1 means nothing is highlighted, as when a stylus press opens a submenu.
    int32_t selected_ = -1;
    LayerId id_ = 0;
};

// Owns the open levels and the outcome. levels[d] is the level whose depth_ is d, the root being
// 0.
class Tracker {
public:
    bool open = true;
    // 0 stands for a menu closed without a choice, so a command numbered 0 can't be told apart
    // from a dismissal.
    uint32_t result = 0;
    std::vector<std::unique_ptr<Level>> levels;
    // Layers close the popup from inside get_message; a message to this window ends the wait.
    WindowId wake = 0;

    // Only records the outcome and wakes the loop; the levels stay alive until track_popup_menu
    // clears them, so a Level may call this and go on using its members.
    void close_all(uint32_t chosen) {
        result = chosen;
        open = false;
        post_message(wake, WM_NULL);
    }
    // Opens the submenu of entry index of level depth, closing anything deeper.
    void open_submenu(size_t depth, int32_t index, bool select_first);
    // Destroys levels deepest first until depth of them remain. Level d calling close_from(d)
    // destroys itself and must not touch a member afterwards.
    void close_from(size_t depth) {
        while (levels.size() > depth)
            levels.pop_back();
    }
    // Takes an index that must be valid for the level. A greyed command does nothing and leaves
    // the menu open.
    void choose(size_t depth, int32_t index) {
        const auto& e = levels[depth]->menu().entries()[static_cast<size_t>(index)];
        if (e.kind == PopupMenu::Kind::Submenu) {
            open_submenu(depth, index, true);
        } else if (e.kind == PopupMenu::Kind::Command && !e.greyed()) {
            close_all(e.command);
        }
    }
};

Tracker* active_tracker = nullptr;

Level::Level(Tracker& tracker, const PopupMenu& menu, size_t depth, uint32_t flags, Point anchor)
    : tracker_(tracker), menu_(menu), depth_(depth), layout_(layout_popup(menu)) {
    // The 2 pixels at top and bottom hold the border and one pixel of padding, unscaled. With rows
    // of 20 and a separator of 7 between two commands, the tops are 2, 22 and 29 and the height is
    // 51.
    int32_t h = 2;
    for (const auto& e : menu.entries()) {
        tops_.push_back(h);
        h += e.kind == PopupMenu::Kind::Separator ? px(kSeparatorHeight) : item_height();
    }
    h += 2;
    const int32_t w = layout_.width;
    const Size screen = screen_size();
    int32_t x = (flags & kPopupRightAlign) != 0 ? anchor.x - w : anchor.x;
    int32_t y = (flags & kPopupBottomAlign) != 0 ? anchor.y - h : anchor.y;
    // The inner max keeps the upper limit from falling below 0 when the menu is larger than the
    // screen, since std::clamp needs ordered limits. Such a menu starts at 0 and runs off the far
    // edge.
    x = std::clamp(x, 0, std::max(0, screen.cx - w));
    y = std::clamp(y, 0, std::max(0, screen.cy - h));
    bounds_ = {x, y, x + w, y + h};
    // Registered last, when the bounds and entry tops that painting and hit testing rely on are
    // complete.
    id_ = add_screen_layer(this, LayerLevel::Overlay, bounds_);
}

Rect Level::entry_rect(size_t index) const {
    const bool sep = menu_.entries()[index].kind == PopupMenu::Kind::Separator;
    const int32_t top = bounds_.top + tops_[index];
    return {bounds_.left + 1, top, bounds_.right - 1,
            top + (sep ? px(kSeparatorHeight) : item_height())};
}

void Level::select(int32_t index) {
    if (index == selected_)
        return;
    selected_ = index;
    invalidate_layer(id_, nullptr);
}

// Returns -1 on the border and padding. A separator returns its own index, so callers check
// selectable as well.
int32_t Level::entry_at(Point p) const {
    for (size_t i = 0; i < menu_.size(); ++i) {
        if (entry_rect(i).contains(p))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void Level::move_selection(int32_t step) {
    const int32_t n = static_cast<int32_t>(menu_.size());
    int32_t i = selected_;
    for (int32_t tries = 0; tries < n; ++tries) {
        // Adding n before the remainder keeps it from going negative: with 4 entries, up from 0
        // gives (0 - 1 + 4) % 4 = 3. With no selection, down starts at the first entry and up at
        // the last. The limit of n tries ends the search in a menu made only of separators.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (selectable(menu_.entries()[static_cast<size_t>(i)])) {
            select(i);
            return;
        }
    }
}

void Level::paint_layer(Bitmap& surface, const Rect& dirty) {
    DrawContext dc(&surface);
    dc.set_clip(dirty);
    const Rect all{0, 0, surface.width(), surface.height()};
    dc.fill_rect(all, kMenuBorder);
    dc.fill_rect({1, 1, all.right - 1, all.bottom - 1}, kMenuBackground);
    for (size_t i = 0; i < menu_.size(); ++i) {
        const auto& e = menu_.entries()[i];
        // entry_rect is in screen coordinates while the surface starts at the layer's own corner,
        // so the bounds' origin is subtracted.
        Rect r = entry_rect(i).offset(-bounds_.left, -bounds_.top);
        if (e.kind == PopupMenu::Kind::Separator) {
            const int32_t mid = r.top + r.height() / 2;
            dc.fill_rect({r.left + px(2), mid, r.right - px(2), mid + px(1)}, kSeparatorColour);
            continue;
        }
        const bool sel = static_cast<int32_t>(i) == selected_;
        if (sel)
            dc.fill_rect(r, kMenuSelected);
        // Grey wins over the highlight, so a selected greyed row still reads as disabled.
        const Pixel colour = e.greyed() ? kMenuGreyed : (sel ? kMenuSelectedText : kMenuText);
        if (e.checked()) {
            // A tick drawn as two strokes.
            const int32_t u = px(1), cx = r.left + px(4), cy = r.top + r.height() / 2;
            // Three columns step down to the right, then five step up from there, 8 units wide in
            // all. Starting 4 units in, the tick stays inside the 16-unit check column.
            for (int32_t k = 0; k < 3; ++k)
                dc.fill_rect({cx + k * u, cy + (k - 1) * u, cx + (k + 1) * u, cy + (k + 2) * u},
                             colour);
            for (int32_t k = 0; k < 5; ++k) {
                dc.fill_rect(
                    {cx + (3 + k) * u, cy + (1 - k) * u, cx + (4 + k) * u, cy + (3 - k) * u},
                    colour);
            }
        }
        // Label and shortcut share this rectangle, one aligned left and one right. They don't
        // collide because layout_popup already cut the label to leave room for the shortcut.
        const Rect text{layout_.text_left, r.top, layout_.text_right, r.bottom};
        draw_mnemonic_text(dc, layout_.labels[i], text, colour,
                           kTextLeft | kTextVCenter | kTextSingleLine);
        const std::wstring shortcut = shortcut_part(e.label);
        if (!shortcut.empty()) {
            draw_text(dc, shell_font(), shortcut, text, colour,
                      kTextRight | kTextVCenter | kTextSingleLine);
        }
        if (e.kind == PopupMenu::Kind::Submenu) {
            const int32_t u = px(1), ax = r.right - px(kArrowColumn) + px(4);
            const int32_t ay = r.top + r.height() / 2;
            // Four columns of heights 7, 5, 3 and 1 units, centred on the row, make a triangle
            // pointing right.
            for (int32_t k = 0; k < 4; ++k)
                dc.fill_rect({ax + k * u, ay + (k - 3) * u, ax + (k + 1) * u, ay + (4 - k) * u},
                             colour);
        }
    }
}

// Returns true for every key, releases and unused keys included.
bool Level::on_layer_key(uint32_t key, bool down) {
    if (!down)
        return true;
    switch (key) {
        case VK_UP:
            move_selection(-1);
            break;
        case VK_DOWN:
            move_selection(1);
            break;
        case VK_RIGHT:
            if (selected_ >= 0 &&
                menu_.entries()[static_cast<size_t>(selected_)].kind == PopupMenu::Kind::Submenu) {
                tracker_.open_submenu(depth_, selected_, true);
            }
            break;
        case VK_RETURN:
            if (selected_ >= 0)
                tracker_.choose(depth_, selected_);
            break;
        case VK_LEFT:
            // Closes this very level, so nothing after this call may use a member. At the root the
            // key does nothing, whereas escape there ends the menu.
            if (depth_ > 0)
                tracker_.close_from(depth_);
            break;
        case VK_ESCAPE:
            if (depth_ > 0) {
                tracker_.close_from(depth_);
            } else {
                tracker_.close_all(0);
            }
            break;
        case VK_TSOFT1:
        case VK_TSOFT2:
            tracker_.close_all(0);
            break;
        default:
            break;
    }
    return true;
}

bool Level::on_layer_stylus(StylusAction action, Point p) {
    const bool inside = bounds_.contains(p);
    if (!inside && depth_ > 0)
        return false;  // the level below decides
    // Only the root gets here. A press outside dismisses the menu, but a move or lift outside is
    // swallowed without closing it.
    if (!inside) {
        if (action == StylusAction::Down || action == StylusAction::DoubleDown)
            tracker_.close_all(0);
        return true;
    }
    const int32_t index = entry_at(p);
    const bool usable = index >= 0 && selectable(menu_.entries()[static_cast<size_t>(index)]);
    // Pressing or dragging only moves the highlight, and a press also opens a submenu; a command
    // runs on the lift, so the user can slide to another entry first. Lifting on a submenu does
    // nothing, as the press already opened it.
    if (action == StylusAction::Down || action == StylusAction::DoubleDown ||
        action == StylusAction::Move) {
        if (usable) {
            select(index);
            if (menu_.entries()[static_cast<size_t>(index)].kind == PopupMenu::Kind::Submenu &&
                action != StylusAction::Move) {
                tracker_.open_submenu(depth_, index, false);
            }
        }
    } else if (action == StylusAction::Up && usable &&
               menu_.entries()[static_cast<size_t>(index)].kind == PopupMenu::Kind::Command) {
        tracker_.choose(depth_, index);
    }
    return true;
}

void Tracker::open_submenu(size_t depth, int32_t index, bool select_first) {
    // Leaves the parent as the last level, so the child pushed below lands at index depth + 1.
    close_from(depth + 1);
    Level& parent = *levels[depth];
    const auto& e = parent.menu().entries()[static_cast<size_t>(index)];
    if (!e.submenu || e.submenu->empty())
        return;
    const Rect row = parent.entry_rect(static_cast<size_t>(index));
    // The child overlaps the parent by 2 pixels, and starting 2 above the row lines its first
    // entry up with that row.
    Point anchor{parent.bounds().right - 2, row.top - 2};
    uint32_t flags = kPopupLeftAlign;
    levels.push_back(std::make_unique<Level>(*this, *e.submenu, depth + 1, flags, anchor));
    Level& child = *levels.back();
    // The constructor clamps to the screen, so a left edge short of the anchor means the child
    // didn't fit. On a screen 240 wide with the parent at 100 to 220, a child 100 wide is anchored
    // at 218 but clamped to 140; reopened right-aligned at 102 it starts at 2. The child reference
    // is dead once close_from runs.
    if (child.bounds().left < parent.bounds().right - 2) {
        // No room on the right: open on the left side of the parent instead.
        close_from(depth + 1);
        anchor.x = parent.bounds().left + 2;
        levels.push_back(
            std::make_unique<Level>(*this, *e.submenu, depth + 1, kPopupRightAlign, anchor));
    }
    if (select_first) {
        for (size_t i = 0; i < e.submenu->size(); ++i) {
            if (selectable(e.submenu->entries()[i])) {
                levels.back()->select(static_cast<int32_t>(i));
                break;
            }
        }
    }
}

}  // namespace

PopupLayout layout_popup(const PopupMenu& menu) {
    int32_t label_w = 0, shortcut_w = 0;
    bool has_submenu = false;
    for (const auto& e : menu.entries()) {
        if (e.kind == PopupMenu::Kind::Separator)
            continue;
        label_w =
            std::max(label_w, measure_text(shell_font(), strip_mnemonic(label_part(e.label))).cx);
        shortcut_w = std::max(shortcut_w, measure_text(shell_font(), shortcut_part(e.label)).cx);
        has_submenu |= e.kind == PopupMenu::Kind::Submenu;
    }
    // The arrow column is kept only where an arrow can be drawn; rows sit one pixel inside the
    // border.
    const int32_t right_reserve = has_submenu ? px(kArrowColumn) : px(4);
    // The 12 units are the gap between label and shortcut, reserved only if some entry has a
    // shortcut.
    const int32_t shortcut_space = shortcut_w > 0 ? shortcut_w + px(12) : 0;
    PopupLayout layout;
    layout.width = px(kCheckColumn) + label_w + px(8) + shortcut_space + right_reserve;
    // At a scale of 1, a widest label of 50 and shortcut of 30 without submenus give 16 + 50 + 8 +
    // 42 + 4 = 120. Text then runs from 17 to 115, leaving the label 56. When the screen limits
    // the width, label_room shrinks and the labels are shortened instead.
    layout.width =
        std::clamp(layout.width, px(kMinWidth), std::max(px(kMinWidth), screen_size().cx));
    layout.text_left = 1 + px(kCheckColumn);
    layout.text_right = layout.width - 1 - right_reserve;
    const int32_t label_room = layout.text_right - layout.text_left - shortcut_space;
    for (const auto& e : menu.entries()) {
        // Separators get an empty label so that labels keeps the same indices as the entries.
        layout.labels.push_back(e.kind == PopupMenu::Kind::Separator
                                    ? std::wstring()
                                    : fit_mnemonic_text(label_part(e.label), label_room));
    }
    return layout;
}

std::wstring fit_mnemonic_text(const std::wstring& text, int32_t width) {
    if (measure_text(shell_font(), strip_mnemonic(text)).cx <= width)
        return text;
    // Drops one character at a time from the end and measures again with the ellipsis. If even the
    // ellipsis alone is too wide, it is returned anyway.
    for (size_t n = text.size(); n-- > 0;) {
        std::wstring cut = text.substr(0, n);
        // A lone marker left at the end would underline the ellipsis.
        const size_t markers = cut.size() - (cut.find_last_not_of(L'&') + 1);
        if (markers % 2 == 1)
            cut.pop_back();
        cut += L'\u2026';
        if (measure_text(shell_font(), strip_mnemonic(cut)).cx <= width)
            return cut;
    }
    return L"\u2026";
}

// "&File" gives "File", "A&&B" gives "A&B", and a marker at the very end is dropped.
// draw_mnemonic_text parses the same way; change both together or measured widths will no longer
// match what is drawn.
std::wstring strip_mnemonic(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == L'&')
            continue;
        out += text[i];
    }
    return out;
}

void draw_mnemonic_text(DrawContext& dc, const std::wstring& text, const Rect& rect, Pixel colour,
                        uint32_t format) {
    std::wstring shown;
    size_t marked = std::wstring::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i;
            // Only the first real mnemonic is underlined. "Save &As" shows "Save As" with marked
            // at 5, an index into the shown text rather than the source.
            if (text[i] != L'&' && marked == std::wstring::npos)
                marked = shown.size();
        } else if (text[i] == L'&') {
            continue;
        }
        shown += text[i];
    }
    draw_text(dc, shell_font(), shown, rect, colour, format);
    if (marked == std::wstring::npos)
        return;
    // Only left-aligned, vertically centred labels carry mnemonics in the shell.
    const Font& font = *shell_font();
    const int32_t before = measure_text(shell_font(), shown.substr(0, marked)).cx;
    const int32_t width = measure_text(shell_font(), shown.substr(marked, 1)).cx;
    int32_t x = rect.left;
    if ((format & kTextRight) != 0)
        x = rect.right - measure_text(shell_font(), shown).cx;
    // Repeats the vertical centring of the text to find its baseline; the underline sits one pixel
    // below it.
    const int32_t top = rect.top + (rect.height() - font.line_height()) / 2;
    const int32_t y = top + font.ascent() + 1;
    dc.fill_rect({x + before, y, x + before + width, y + shell_scale()}, colour);
}

uint32_t track_popup_menu(const PopupMenu& menu, uint32_t flags, Point anchor) {
    // One menu at a time: a call made while another is being tracked, for instance from a handler
    // run by the loop below, returns 0 at once.
    if (active_tracker != nullptr || menu.empty())
        return 0;
    Tracker tracker;
    active_tracker = &tracker;
    tracker.levels.push_back(std::make_unique<Level>(tracker, menu, 0, flags, anchor));
    for (size_t i = 0; i < menu.size(); ++i) {
        if (selectable(menu.entries()[i])) {
            tracker.levels[0]->select(static_cast<int32_t>(i));
            break;
        }
    }
    WindowDesc desc;
    desc.class_name = L"menu_popup";
    // Must exist before the loop starts, because close_all posts to it to end the wait in
    // get_message.
    tracker.wake = create_window(desc, nullptr);
    // The menu takes the stylus as it takes the keys: a window that held it hears so
    // (WM_CAPTURECHANGED) and lets go of what the stylus held down.
    set_capture(tracker.wake);
    while (tracker.open) {
        Message m;
        if (!get_message(m)) {
            // The quit message has been consumed here, so it is posted again with its exit code
            // for the caller's own loop to see.
            post_quit_message(static_cast<int>(m.wparam));
            tracker.close_all(0);
            break;
        }
        if (m.message == WM_SETTINGCHANGE &&
            (m.wparam == SPI_SETWORKAREA || m.wparam == SPI_SETSIPINFO)) {
            // The device turned or its input panel moved: the menu goes, as on a phone, and the
            // window hears of it only afterwards, so no rebuild frees the menu tracked here.
            post_message(m.window, m.message, m.wparam, m.lparam);
            tracker.result = 0;
            break;
        }
        translate_message(m);
        dispatch_message(m);
    }
    // The levels refer to the menu and to this tracker, so their layers are removed before either
    // can go away.
    tracker.levels.clear();
    destroy_window(tracker.wake);
    active_tracker = nullptr;
    return tracker.result;
}

bool is_popup_open() {
    return active_tracker != nullptr;
}

}  // namespace platform::shell
