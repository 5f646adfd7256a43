// The menu bars in the bottom band, the title bar's "ok" button, the Back key and the home
// screen.
#include <algorithm>

#include "platform/device.h"
#include "platform/screen.h"
#include "platform/screen_layer.h"
#include "platform/shell/shell_state.h"
#include "platform/text.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace platform::shell {

namespace {

constexpr uint32_t kPressMessage = WM_USER + 1;  // to the shell window: wparam bar, lparam index
constexpr Pixel kSoftKeyBackground = 0x20304A;
constexpr Pixel kSoftKeyText = 0xFFFFFF;
constexpr Pixel kSoftKeyGreyed = 0x8088A0;
constexpr Pixel kToolbarBackground = 0xC0C0C0;
constexpr Pixel kToolbarText = 0x000000;
constexpr Pixel kToolbarGreyed = 0x808080;
constexpr Pixel kHomeBackground = 0x0A246A;
// Metrics at 96 dpi, scaled with the screen's density.
constexpr int32_t kToolbarPadding = 4;
constexpr int32_t kSeparatorWidth = 6;
constexpr int32_t kDoneButtonWidth = 30;

// The scale is a whole number, so metrics stay whole pixels: px(4) is 4 at 96 dpi and at 144 dpi,
// and 8 at 192 dpi.
int32_t px(int32_t at_96_dpi) {
    return at_96_dpi * shell_scale();
}

class BandLayer;
class DoneLayer;
class HomeLayer;

// The state the layers, the hidden window and the public functions share. Ids start at 1, so 0 in
// shown means that no bar is on screen. The band lives as long as there are bars, done is made
// when first wanted and then kept, and home exists just while the home screen is up.
struct Shell {
    std::map<MenuBarId, Bar> bars;
    MenuBarId next_id = 1;
    MenuBarId shown = 0;
    WindowId window = 0;  // receives deferred button presses
    std::unique_ptr<BandLayer> band;
    std::unique_ptr<DoneLayer> done;
    std::unique_ptr<HomeLayer> home;
    std::vector<WindowId> done_windows;
};

Shell& shell() {
    static Shell s;
    return s;
}

// The pointer leads into the map, whose nodes do not move: creating other bars leaves it valid,
// destroying this one does not. Look the bar up again after anything that may run the owner's
// code.
Bar* find_bar(MenuBarId id) {
    auto it = shell().bars.find(id);
    return it == shell().bars.end() ? nullptr : &it->second;
}

bool enabled(const MenuBarButton& b) {
    return (b.state & kButtonStateEnabled) != 0;
}

// Button rectangles of a toolbar, in band coordinates.
std::vector<Rect> toolbar_layout(const Bar& bar, int32_t height) {
    // At scale 1 a button with a 16 pixel image and a label 30 wide takes 4 + 16 + 4 + 30 + 4 = 58
    // pixels, one with the image alone 24, a separator 6. Painting, hit testing and the place of a
    // drop-down all use these rectangles, so they agree on where a button is.
    std::vector<Rect> rects;
    int32_t x = 0;
    for (const auto& button : bar.buttons) {
        int32_t w = 0;
        if ((button.info.style & kButtonStyleSeparator) != 0) {
            w = px(kSeparatorWidth);
        } else {
            // An index below 0 or past the images added so far counts as no image, here and in
            // paint_toolbar alike; the button widens once add_bitmap supplies it.
            const bool has_image = button.info.image >= 0 &&
                                   button.info.image < static_cast<int32_t>(bar.images.size());
            const std::wstring label = strip_mnemonic(button.info.text);
            w = px(kToolbarPadding) * 2;
            if (has_image)
                w += bar.image_size;
            if (!label.empty()) {
                w += measure_text(shell_font(), label).cx + (has_image ? px(kToolbarPadding) : 0);
            }
            if (!has_image && label.empty())
                w += height;  // an empty button keeps a square
        }
        rects.push_back({x, 0, x + w, height});
        x += w;
    }
    return rects;
}

// The button under a band point; -1 when none.
int32_t button_at(const Bar& bar, Point p, const Rect& band) {
    // Without this the left half of an empty soft key bar would report button 0.
    if (bar.buttons.empty())
        return -1;
    if (bar.kind == BarKind::SoftKeys) {
        // The halves stand for the first and the last button, as they are painted. With a single
        // button both halves give 0; buttons between the two cannot be hit.
        if (p.x < band.width() / 2)
            return 0;
        return static_cast<int32_t>(bar.buttons.size()) - 1;
    }
    const auto rects = toolbar_layout(bar, band.height());
    for (size_t i = 0; i < rects.size(); ++i) {
        // A separator, or the space right of the last button, falls through to -1.
        if (rects[i].contains(p) && (bar.buttons[i].info.style & kButtonStyleSeparator) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Carries out button presses from the message queue instead of inside the layer's input callback.
// Since time passes between the press and its handling, the handler looks up and checks the bar
// and the button anew.
class ShellWindow : public WindowHandler {
public:
    intptr_t handle_message(WindowId window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override;
};

ShellWindow& shell_window_handler() {
    static ShellWindow handler;
    return handler;
}

// Asks is_window as well, so a window that was destroyed elsewhere is replaced and not just
// remembered by its old id.
void ensure_shell_window() {
    if (shell().window != 0 && is_window(shell().window))
        return;
    WindowDesc desc;
    desc.class_name = L"menu_worker";
    desc.visible = false;
    shell().window = create_window(desc, &shell_window_handler());
}

void invalidate_band();

class BandLayer : public ScreenLayer {
public:
    BandLayer() { id_ = add_screen_layer(this, LayerLevel::Band, bottom_band_rect()); }
    ~BandLayer() override { remove_screen_layer(id_); }
    void invalidate() {
        fit();
        invalidate_layer(id_, nullptr);
    }
    void fit() { set_layer_bounds(id_, bottom_band_rect()); }

    void paint_layer(Bitmap& surface, const Rect& dirty) override {
        DrawContext dc(&surface);
        dc.set_clip(dirty);
        const Rect all{0, 0, surface.width(), surface.height()};
        Bar* bar = find_bar(shell().shown);
        // Bars may exist while none belongs to the foreground window; the layer still covers the
        // band then and paints it plain.
        if (bar == nullptr) {
            dc.fill_rect(all, kBottomBandColour);
        } else if (bar->kind == BarKind::SoftKeys) {
            paint_soft_keys(dc, *bar, all);
        } else {
            paint_toolbar(dc, *bar, all);
        }
    }

    // Returns true for a key the bar takes. The release of a soft key is taken along with its
    // press but does nothing, and an empty bar takes the soft keys too.
    bool on_layer_key(uint32_t key, bool down) override {
        Bar* bar = find_bar(shell().shown);
        if (bar == nullptr)
            return false;
        if (key == VK_TSOFT1 || key == VK_TSOFT2) {
            if (down && !bar->buttons.empty()) {
                // With one button both keys press index 0, matching what the halves of the band do
                // under the stylus.
                press_button(shell().shown, key == VK_TSOFT1 ? 0 : bar->buttons.size() - 1);
            }
            return true;
        }
        // With the override on, the owner hears of both the press and the release: the key is in
        // the high word of lparam, and the release adds kHotkeyKeyUp.
        if (key == VK_ESCAPE && bar->back_override) {
            post_message(bar->owner, WM_HOTKEY, 0,
                         static_cast<intptr_t>(VK_ESCAPE << 16) | (down ? 0 : kHotkeyKeyUp));
            return true;
        }
        return false;
    }

    // Down only remembers the button; the press happens at Up, and only over the same button.
    // Sliding off before lifting cancels it, sliding back restores it.
    bool on_layer_stylus(StylusAction action, Point screen_point) override {
        const Rect band = bottom_band_rect();
        const Point p{screen_point.x - band.left, screen_point.y - band.top};
        if (action == StylusAction::Down || action == StylusAction::DoubleDown) {
            if (!band.contains(screen_point))
                return false;
            Bar* bar = find_bar(shell().shown);
            // -1 stands for no button: a tap on a separator or on the bare band is still taken,
            // but its Up presses nothing.
            pressed_ = bar != nullptr ? button_at(*bar, p, band) : -1;
            return true;
        }
        if (action == StylusAction::Up) {
            Bar* bar = find_bar(shell().shown);
            if (bar != nullptr && pressed_ >= 0 && band.contains(screen_point) &&
                button_at(*bar, p, band) == pressed_) {
                press_button(shell().shown, static_cast<size_t>(pressed_));
            }
            pressed_ = -1;
        }
        return true;
    }

private:
    // Draws the first button at the left and the last at the right, the same two that button_at
    // can return. At scale 1 on a band 240 wide the texts get 4 to 118 and 122 to 236, with the
    // divider at 120.
    static void paint_soft_keys(DrawContext& dc, const Bar& bar, const Rect& all) {
        dc.fill_rect(all, kSoftKeyBackground);
        dc.fill_rect({all.width() / 2, px(4), all.width() / 2 + px(1), all.height() - px(4)},
                     kSoftKeyGreyed);
        if (bar.buttons.empty())
            return;
        const auto draw_key = [&](const MenuBarButton& b, const Rect& r, uint32_t align) {
            // This hides the text and no more: handle_message looks at the enabled bit, so a key
            // without text can still be pressed.
            if ((b.state & kButtonStateIndeterminate) != 0 || b.text.empty())
                return;
            draw_mnemonic_text(dc, b.text, r, enabled(b) ? kSoftKeyText : kSoftKeyGreyed,
                               align | kTextVCenter | kTextSingleLine);
        };
        const int32_t half = all.width() / 2;
        draw_key(bar.buttons.front().info, {px(4), 0, half - px(2), all.height()}, kTextLeft);
        if (bar.buttons.size() > 1) {
            draw_key(bar.buttons.back().info, {half + px(2), 0, all.width() - px(4), all.height()},
                     kTextRight);
        }
    }

    static void paint_toolbar(DrawContext& dc, const Bar& bar, const Rect& all) {
        dc.fill_rect(all, kToolbarBackground);
        dc.fill_rect({0, 0, all.width(), 1}, 0xFFFFFF);
        const auto rects = toolbar_layout(bar, all.height());
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            const MenuBarButton& b = bar.buttons[i].info;
            const Rect& r = rects[i];
            if ((b.style & kButtonStyleSeparator) != 0) {
                // A dark and a light line side by side look like a groove. At scale 1, in a
                // separator 6 wide, they fill columns 2 and 3.
                dc.fill_rect({r.left + r.width() / 2 - px(1), px(3), r.left + r.width() / 2,
                              r.bottom - px(3)},
                             kToolbarGreyed);
                dc.fill_rect({r.left + r.width() / 2, px(3), r.left + r.width() / 2 + px(1),
                              r.bottom - px(3)},
                             0xFFFFFF);
                continue;
            }
            int32_t x = r.left + px(kToolbarPadding);
            if (b.image >= 0 && b.image < static_cast<int32_t>(bar.images.size())) {
                const Bitmap& image = bar.images[static_cast<size_t>(b.image)];
                const int32_t y = (all.height() - image.height()) / 2;
                dc.blit({x, y, x + image.width(), y + image.height()}, image, {0, 0});
                x += image.width() + px(kToolbarPadding);
            }
            if (!b.text.empty()) {
                // Stripped just as toolbar_layout strips it, so the text drawn is the text
                // measured.
                draw_mnemonic_text(dc, strip_mnemonic(b.text), {x, 0, r.right, r.bottom},
                                   enabled(b) ? kToolbarText : kToolbarGreyed,
                                   kTextLeft | kTextVCenter | kTextSingleLine);
            }
        }
    }

    LayerId id_ = 0;
    int32_t pressed_ = -1;
};

// The "ok" button over the right end of the title bar. It starts hidden, and refresh_shell steers
// it through show(), where window 0 hides it.
class DoneLayer : public ScreenLayer {
public:
    DoneLayer() {
        id_ = add_screen_layer(this, LayerLevel::Band, bounds());
        set_layer_visible(id_, false);
    }
    ~DoneLayer() override { remove_screen_layer(id_); }
    // Runs at each refresh, so it returns early when the window is unchanged and saves a repaint.
    // The bounds are set before that check, because the screen can turn under the same window.
    // shown_once_ lets the first call through even for window 0, which window_ equals from the
    // start.
    void show(WindowId window) {
        fit();
        if (window == window_ && shown_once_)
            return;
        shown_once_ = true;
        window_ = window;
        set_layer_visible(id_, window != 0);
        invalidate_layer(id_, nullptr);
    }
    void fit() { set_layer_bounds(id_, bounds()); }
    void paint_layer(Bitmap& surface, const Rect&) override {
        DrawContext dc(&surface);
        const Rect all{0, 0, surface.width(), surface.height()};
        dc.fill_rect(all, kTitleBarColour);
        const Rect box{px(2), px(3), all.width() - px(2), all.height() - px(3)};
        dc.fill_rect(box, kTitleTextColour);
        const int32_t u = px(1);
        // Filling the inside one unit smaller leaves a frame of the text colour: at scale 1 and 30
        // wide, the box spans 2 to 28 and the inside 3 to 27.
        dc.fill_rect({box.left + u, box.top + u, box.right - u, box.bottom - u}, kTitleBarColour);
        draw_text(dc, shell_font(), L"ok", box, kTitleTextColour,
                  kTextCenter | kTextVCenter | kTextSingleLine);
    }
    bool on_layer_stylus(StylusAction action, Point p) override {
        if (action == StylusAction::Down || action == StylusAction::DoubleDown) {
            return bounds().contains(p);
        }
        // Lifting the stylus outside the button sends nothing, so a tap can be called off by
        // sliding away.
        if (action == StylusAction::Up && bounds().contains(p) && window_ != 0) {
            post_message(window_, WM_COMMAND, kDoneButtonCommand, 0);
        }
        return true;
    }

private:
    static Rect bounds() {
        const Rect title = title_bar_rect();
        return {title.right - px(kDoneButtonWidth), title.top, title.right, title.bottom};
    }
    LayerId id_ = 0;
    WindowId window_ = 0;
    bool shown_once_ = false;
};

// Covers the whole screen and takes the keys and the stylus until one of them ends it. The object
// is owned by shell().home, whose being set is what is_in_background() reports.
class HomeLayer : public ScreenLayer {
public:
    explicit HomeLayer(WindowId back_to) : back_to_(back_to) {
        id_ = add_screen_layer(this, LayerLevel::Overlay, bounds());
    }
    ~HomeLayer() override { remove_screen_layer(id_); }
    void fit() { set_layer_bounds(id_, bounds()); }
    void paint_layer(Bitmap& surface, const Rect&) override {
        DrawContext dc(&surface);
        const Rect all{0, 0, surface.width(), surface.height()};
        dc.fill_rect(all, kHomeBackground);
        draw_text(dc, shell_font(), L"Home", {0, all.height() / 3, all.width(), all.height() / 2},
                  kTitleTextColour, kTextCenter | kTextVCenter | kTextSingleLine);
        draw_text(dc, shell_font(), L"Press a key to return",
                  {0, all.height() / 2, all.width(), all.height() * 2 / 3}, kTitleTextColour,
                  kTextCenter | kTextVCenter | kTextSingleLine);
    }
    bool on_layer_key(uint32_t, bool down) override {
        if (down)
            come_back();
        return true;
    }
    bool on_layer_stylus(StylusAction action, Point) override {
        // Waits for Up so that the tap is over before the window beneath comes back; on Down, the
        // rest of the tap would be left for that window.
        if (action == StylusAction::Up)
            come_back();
        return true;
    }

private:
    static Rect bounds() {
        const Size s = screen_size();
        return {0, 0, s.cx, s.cy};
    }
    void come_back();
    LayerId id_ = 0;
    WindowId back_to_;
};

// With shell().home already empty, the foreground observer from navigate_back finds nothing to end
// if set_foreground_window calls it. The refresh comes after the change of foreground, since it
// picks the bar by the foreground window.
void HomeLayer::come_back() {
    const WindowId window = back_to_;
    // Removing the layer destroys this object: take what is needed first.
    auto keep = std::move(shell().home);
    // The window may have been destroyed while the home screen was up.
    if (window != 0 && is_window(window))
        set_foreground_window(window);
    refresh_shell();
    // Freed on return from the layer call; remove_screen_layer is safe inside it.
    keep.reset();
}

// A press passes through here in stages: check that the button still exists and is enabled, post
// its command if it has no menu, otherwise let the owner prepare the menu, track it and post the
// choice. A press that no longer fits is dropped silently.
intptr_t ShellWindow::handle_message(WindowId window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam) {
    if (message == WM_SETTINGCHANGE) {
        refresh_shell();
        return 0;
    }
    if (message != kPressMessage)
        return default_window_proc(window, message, wparam, lparam);
    const MenuBarId id = static_cast<MenuBarId>(wparam);
    Bar* bar = find_bar(id);
    const size_t index = static_cast<size_t>(lparam);
    // A negative index becomes a huge size_t and is refused here too.
    if (bar == nullptr || index >= bar->buttons.size())
        return 0;
    // The button's data and the owner are copied because the message sent below can change or
    // destroy the bar, after which the old pointers must not be followed.
    const MenuBarButton info = bar->buttons[index].info;
    if (!enabled(info) || (info.style & kButtonStyleSeparator) != 0)
        return 0;
    const WindowId owner = bar->owner;
    PopupMenu* menu = bar->buttons[index].menu.get();
    if (menu == nullptr) {
        post_message(owner, WM_COMMAND, info.command, 0);
        return 0;
    }
    // Sent, not posted: the owner has to finish changing the entries before the menu opens. It
    // gets the menu's address and the low 16 bits of the command, so 0x12345 arrives as 0x2345.
    send_message(owner, WM_INITMENUPOPUP, reinterpret_cast<uintptr_t>(menu),
                 static_cast<intptr_t>(info.command & 0xFFFF));
    // The owner may have rebuilt the bar meanwhile.
    bar = find_bar(id);
    // The old menu pointer is only compared, not followed, until the bar is known to hold it at
    // this index still.
    if (bar == nullptr || index >= bar->buttons.size() || bar->buttons[index].menu.get() != menu) {
        return 0;
    }
    const Rect band = bottom_band_rect();
    // A drop-down stands on the bar, or on the input panel while that is up.
    const Rect panel = input_panel_rect();
    Point anchor{band.left, panel.is_empty() ? band.top : panel.top};
    uint32_t flags = kPopupBottomAlign | kPopupLeftAlign;
    // The right soft key's menu hangs from the right edge. A lone button is excluded by index > 0,
    // since it is drawn at the left.
    if (bar->kind == BarKind::SoftKeys && index + 1 == bar->buttons.size() && index > 0) {
        anchor.x = band.right;
        flags = kPopupBottomAlign | kPopupRightAlign;
    } else if (bar->kind == BarKind::Toolbar) {
        anchor.x = band.left + toolbar_layout(*bar, band.height())[index].left;
    }
    // 0 means that nothing was chosen. The choice goes to the owner copied earlier, so the bar
    // need not outlast the menu.
    const uint32_t chosen = track_popup_menu(*menu, flags, anchor);
    if (chosen != 0)
        post_message(owner, WM_COMMAND, chosen, 0);
    return 0;
}

void invalidate_band() {
    if (shell().band)
        shell().band->invalidate();
}

// Copies submenus in depth, so a bar's menus share nothing with the template and the owner can
// change them freely. Entries are added after those already in the target.
void copy_menu(const PopupMenu& from, PopupMenu& to) {
    for (const auto& e : from.entries()) {
        switch (e.kind) {
            case PopupMenu::Kind::Command:
                to.append_command(e.label, e.flags, e.command);
                break;
            case PopupMenu::Kind::Separator:
                to.append_separator();
                break;
            case PopupMenu::Kind::Submenu:
                copy_menu(*e.submenu, to.append_submenu(e.label, e.flags));
                break;
        }
    }
}

}  // namespace

// The division drops the fraction: 144 dpi gives 1 and 192 gives 2. Below 96 dpi it would give 0
// and shrink every metric to nothing, hence the minimum of 1.
int32_t shell_scale() {
    return std::max(1, device_profile().dpi / 96);
}

const Font* shell_font() {
    // One font per density; the profile only changes between tests.
    static std::map<int32_t, std::unique_ptr<Font>> fonts;
    // The first use of a scale adds an empty entry. If the font cannot be made the entry stays
    // empty, so the next call tries again and the default font serves meanwhile. Fonts stay in the
    // map, which keeps returned pointers valid.
    auto& font = fonts[shell_scale()];
    if (!font) {
        FontSpec spec;
        spec.height = -13 * shell_scale();
        font = create_font(spec);
    }
    return font ? font.get() : &default_font();
}

// Two enabled buttons that are given no text here. Their commands differ, so set_button_info can
// find each one and fill it in.
MenuBarTemplate standard_soft_key_bar() {
    MenuBarTemplate bar;
    bar.menu_id = 18100;
    for (uint32_t command : {kSoftKeyLeftCommand, kSoftKeyRightCommand}) {
        MenuBarButtonTemplate b;
        b.command = command;
        b.state = kButtonStateEnabled;
        b.style = kButtonStyleAutoSize;
        bar.buttons.push_back(b);
    }
    return bar;
}

// Returns 0 when the owner is not a window. An owner may have several bars; refresh_shell then
// shows the newest visible one.
MenuBarId create_menu_bar(WindowId owner, BarKind kind, const MenuBarTemplate& tpl,
                          const PopupMenu* menu) {
    if (!is_window(owner))
        return 0;
    // press_button drops presses while there is no shell window, so it has to exist before the bar
    // can be used.
    ensure_shell_window();
    const MenuBarId id = shell().next_id++;
    Bar& bar = shell().bars[id];
    bar.owner = owner;
    bar.kind = kind;
    for (const auto& t : tpl.buttons) {
        Bar::Button b;
        b.info = {t.image, t.command, t.state, t.style, t.text};
        // Having a menu is what makes a press open one instead of posting the command. So the
        // button gets a menu even if the template has no such entry: index 2 in a menu of 2
        // entries gives an empty one, which the owner can fill through button_menu or on
        // WM_INITMENUPOPUP.
        if (t.submenu >= 0) {
            b.menu = std::make_unique<PopupMenu>();
            if (menu != nullptr && static_cast<size_t>(t.submenu) < menu->size()) {
                const auto& entry = menu->entries()[static_cast<size_t>(t.submenu)];
                if (entry.submenu)
                    copy_menu(*entry.submenu, *b.menu);
            }
        }
        bar.buttons.push_back(std::move(b));
    }
    if (!shell().band)
        shell().band = std::make_unique<BandLayer>();
    refresh_shell();
    return id;
}

void destroy_menu_bar(MenuBarId id) {
    if (shell().bars.erase(id) == 0)
        return;
    // The last bar takes the band layer and the shell window with it; the next create_menu_bar
    // builds both again. The window id is cleared so that press_button posts nothing to a
    // destroyed window.
    if (shell().bars.empty()) {
        shell().shown = 0;
        shell().band.reset();
        if (shell().window != 0)
            destroy_window(shell().window);
        shell().window = 0;
        return;
    }
    refresh_shell();
}

bool is_menu_bar(MenuBarId id) {
    return find_bar(id) != nullptr;
}

// Visible is a condition, not a command: the bar appears only while its owner is also visible and
// in the foreground.
void show_menu_bar(MenuBarId id, bool visible) {
    if (Bar* bar = find_bar(id)) {
        bar->visible = visible;
        refresh_shell();
    }
}

MenuBarId current_menu_bar() {
    return shell().shown;
}

size_t button_count(MenuBarId id) {
    const Bar* bar = find_bar(id);
    return bar != nullptr ? bar->buttons.size() : 0;
}

// Hands out a copy; changing it does not touch the bar, set_button_info does that.
std::optional<MenuBarButton> get_button(MenuBarId id, size_t index) {
    const Bar* bar = find_bar(id);
    if (bar == nullptr || index >= bar->buttons.size())
        return std::nullopt;
    return bar->buttons[index].info;
}

// The button's menu dies with it, so pointers from button_menu to it become invalid. Later buttons
// move down by one: after deleting index 1, the old index 2 is 1.
bool delete_button(MenuBarId id, size_t index) {
    Bar* bar = find_bar(id);
    if (bar == nullptr || index >= bar->buttons.size())
        return false;
    bar->buttons.erase(bar->buttons.begin() + static_cast<std::ptrdiff_t>(index));
    if (id == shell().shown)
        invalidate_band();
    return true;
}

// An index past the end appends: 10 in a bar of 3 becomes 3. Here the drop-down style decides
// whether there is a menu, and it starts empty. Existing menus keep their addresses, as the
// buttons hold them by pointer.
bool insert_button(MenuBarId id, size_t index, const MenuBarButton& button) {
    Bar* bar = find_bar(id);
    if (bar == nullptr)
        return false;
    Bar::Button b;
    b.info = button;
    if ((button.style & kButtonStyleDropDown) != 0)
        b.menu = std::make_unique<PopupMenu>();
    index = std::min(index, bar->buttons.size());
    bar->buttons.insert(bar->buttons.begin() + static_cast<std::ptrdiff_t>(index), std::move(b));
    if (id == shell().shown)
        invalidate_band();
    return true;
}

// Null for a button without a menu as well as for a bad id or index. The bar keeps ownership.
PopupMenu* button_menu(MenuBarId id, size_t index) {
    Bar* bar = find_bar(id);
    if (bar == nullptr || index >= bar->buttons.size())
        return nullptr;
    return bar->buttons[index].menu.get();
}

// Changes the first button that has the command and leaves its style, image and menu alone. Once
// the command is replaced, the next call must name the new one.
bool set_button_info(MenuBarId id, uint32_t command, uint32_t new_command, uint8_t state,
                     const std::wstring& text) {
    Bar* bar = find_bar(id);
    if (bar == nullptr)
        return false;
    for (auto& b : bar->buttons) {
        if (b.info.command != command)
            continue;
        b.info.command = new_command;
        b.info.state = state;
        b.info.text = text;
        if (id == shell().shown)
            invalidate_band();
        return true;
    }
    return false;
}

// Cuts the strip into count square images and returns the index of the first, which buttons add
// to: with 5 images present, a strip of 3 returns 5 and fills 5 to 7. A strip too small for the
// count is refused whole, with -1 and nothing added.
int32_t add_bitmap(MenuBarId id, const Bitmap& strip, int32_t count, int32_t image_size) {
    Bar* bar = find_bar(id);
    if (bar == nullptr || count <= 0 || image_size <= 0 || strip.width() < count * image_size ||
        strip.height() < image_size) {
        return -1;
    }
    const int32_t first = static_cast<int32_t>(bar->images.size());
    bar->image_size = image_size;
    for (int32_t i = 0; i < count; ++i) {
        Bitmap image(image_size, image_size);
        for (int32_t y = 0; y < image_size; ++y) {
            for (int32_t x = 0; x < image_size; ++x)
                image.set(x, y, strip.at(i * image_size + x, y));
        }
        bar->images.push_back(std::move(image));
    }
    if (id == shell().shown)
        invalidate_band();
    return first;
}

// The index is not checked here; the handler does that when the message arrives, as the bar can
// change until then.
void press_button(MenuBarId id, size_t index) {
    if (find_bar(id) == nullptr || shell().window == 0)
        return;
    post_message(shell().window, kPressMessage, id, static_cast<intptr_t>(index));
}

void override_back_key(MenuBarId id, bool on) {
    if (Bar* bar = find_bar(id))
        bar->back_override = on;
}

void set_done_button(WindowId window, bool show) {
    // Counted: a button replacing its implementation shows the new one before hiding the old.
    auto& list = shell().done_windows;
    // A window can be listed more than once: show, show, hide leaves one entry and the button
    // stays. A hide without a show changes nothing.
    if (show) {
        list.push_back(window);
    } else if (auto it = std::find(list.begin(), list.end(), window); it != list.end()) {
        list.erase(it);
    }
    refresh_shell();
}

bool has_done_button(WindowId window) {
    const auto& list = shell().done_windows;
    return std::find(list.begin(), list.end(), window) != list.end();
}

// The foreground window stands in when nothing has the focus; with neither, the key is dropped.
void send_back_to_focus_window(bool key_up) {
    WindowId target = get_focus();
    if (target == 0)
        target = get_foreground_window();
    if (target != 0)
        post_message(target, key_up ? WM_KEYUP : WM_KEYDOWN, VK_BACK, 0);
}

// A second call while the home screen is up does nothing, which keeps the window to return to. The
// layer is made before the window is sent back, so is_in_background() is already true when the
// window loses its activation.
void navigate_back() {
    if (shell().home)
        return;
    const WindowId back_to = get_foreground_window();
    shell().home = std::make_unique<HomeLayer>(back_to);
    // Whatever the program brings to the front (a second start's window) ends the home screen.
    set_foreground_observer([](WindowId) {
        // The observer stays installed after the home screen ends, so later changes of foreground
        // must pass through here without effect.
        if (!shell().home)
            return;
        // Emptied first so that the refresh already sees the home screen as gone; the layer itself
        // is freed when the observer returns.
        auto keep = std::move(shell().home);
        refresh_shell();
    });
    // The home screen is another program's: the window loses the activation and the focus (and
    // with them the keys held down) until it comes back.
    if (back_to != 0)
        send_window_to_back(back_to);
}

bool is_in_background() {
    return shell().home != nullptr;
}

// Decides which bar and which done button are on screen, from the foreground window and the stored
// flags. Call it after changing any of these; the functions that alter a bar's buttons only
// invalidate the band.
void refresh_shell() {
    // The screen may have turned since: the bars and the home screen follow it.
    if (shell().band)
        shell().band->fit();
    if (shell().home)
        shell().home->fit();
    const WindowId foreground = get_foreground_window();
    MenuBarId shown = 0;
    // The map runs in rising id order and the last match wins: of bars 2 and 5 of the same owner,
    // 5 is shown, and 2 returns once 5 is hidden or destroyed.
    for (const auto& [id, bar] : shell().bars) {
        if (bar.owner == foreground && bar.visible && is_window_visible(bar.owner))
            shown = id;
    }
    if (shown != shell().shown) {
        shell().shown = shown;
        invalidate_band();
    }
    const bool want_done = foreground != 0 && has_done_button(foreground);
    // Made when first needed and then kept; show(0) hides it when the foreground window has no
    // done button.
    if (want_done && !shell().done)
        shell().done = std::make_unique<DoneLayer>();
    if (shell().done)
        shell().done->show(want_done ? foreground : 0);
}

}  // namespace platform::shell
