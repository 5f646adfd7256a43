/*
 * Turns stylus, Enter key and program input into one down state and into clicks, and paints the
 * look that state selects. Each input handler notes is_down, changes its own flag and lets
 * down_changed report a real transition; a click can follow once the last holder lets go. Painting
 * and hit testing both go through choose_look and the virtual get_looks, so a derived class can
 * swap the whole look set. The base constructor creates no implementation, and until replace_impl
 * supplies one the button is not drawn, hit, focused or clicked.
 */
#include "ui/control_button_base.h"

#include "skin/canvas.h"
#include "ui/container.h"

namespace skinner {

namespace {

int32_t match(const std::wstring& text, const wchar_t* const* names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (text == names[i])
            return i;
    }
    return -1;
}

}  // namespace

int32_t halign_from_text(const std::wstring& text) {
    static const wchar_t* const kNames[] = {L"LEFT", L"CENTER", L"RIGHT"};
    return match(text, kNames, 3);
}

int32_t valign_from_text(const std::wstring& text) {
    static const wchar_t* const kNames[] = {L"TOP", L"VCENTER", L"BOTTOM"};
    return match(text, kNames, 3);
}

int32_t action_from_text(const std::wstring& text) {
    // The position in the table is the result, so the order must match ButtonAction: BUTTON_CLOSE
    // stands at index 10, the value of ACTION_BUTTON_CLOSE.
    static const wchar_t* const kNames[] = {
        L"NOTHING",         L"CAPTION",          L"BORDER_LEFT",        L"BORDER_RIGHT",
        L"BORDER_BOTTOM",   L"BORDER_TOP",       L"CORNER_BOTTOM_LEFT", L"CORNER_BOTTOM_RIGHT",
        L"CORNER_TOP_LEFT", L"CORNER_TOP_RIGHT", L"BUTTON_CLOSE",       L"BUTTON_MINIMIZE",
        L"BUTTON_MAXIMIZE", L"BUTTON_SYSMENU",   L"BUTTON_OK",          L"BUTTON_CANCEL",
        L"BUTTON_YES",      L"BUTTON_NO_MENU"};
    return match(text, kNames, 18);
}

ControlButtonBase::ControlButtonBase(Container* container, const std::wstring& name,
                                     ControlSource source)
    : Control(container, name, source) {
    read_button_properties();
}

ControlButtonBase::~ControlButtonBase() = default;

// Picture, font and colour fall back one by one. HighlightedFocus falls back to Highlighted, which
// falls back to Normal, so the reads must stay in this order.
void ControlButtonBase::read_looks(const std::wstring& prefix, StateLooks& looks) const {
    auto read = [&](int32_t index, const wchar_t* name, const StateLook& def) {
        const std::wstring property = prefix + name;
        StateLook& look = looks[static_cast<size_t>(index)];
        look.picture = get_picture(property, def.picture);
        look.font = get_font(property, def.font);
        look.color = get_color(property, def.color);
    };
    read(LOOK_NORMAL, L"Normal", StateLook{});
    const StateLook normal = looks[LOOK_NORMAL];
    read(LOOK_NORMAL_FOCUS, L"NormalFocus", normal);
    read(LOOK_PRESSED, L"Pressed", normal);
    read(LOOK_HIGHLIGHTED, L"Highlighted", normal);
    const StateLook highlighted = looks[LOOK_HIGHLIGHTED];
    read(LOOK_HIGHLIGHTED_FOCUS, L"HighlightedFocus", highlighted);
    read(LOOK_DISABLED, L"Disabled", normal);
}

void ControlButtonBase::read_button_properties() {
    border_min_ = get_point(L"BorderMin", Point{0, 0});
    border_max_ = get_point(L"BorderMax", border_min_);
    read_looks(L"", looks_);
    text_ = get_string(L"Text", L"");
    halign_ = 1;
    valign_ = 1;
    const int32_t h = halign_from_text(get_string(L"HAlignment", L""));
    if (h >= 0)
        halign_ = h;
    const int32_t v = valign_from_text(get_string(L"VAlignment", L""));
    if (v >= 0)
        valign_ = v;
    const int32_t action = action_from_text(get_string(L"Action", L""));
    if (action >= 0)
        action_ = action;
}

// The caller has already built the new implementation, so both exist for a moment. The explicit
// reset makes get_impl() return null while the old one is being destroyed.
void ControlButtonBase::replace_impl(std::unique_ptr<ControlButtonImpl> impl) {
    impl_.reset();
    impl_ = std::move(impl);
}

void ControlButtonBase::on_command(const std::wstring& command) {
    if (command == get_id())
        programmatic_click();
}

bool ControlButtonBase::wants_focus() {
    return Control::wants_focus() && impl_ != nullptr && impl_->is_focusable();
}

// Losing the focus ends an Enter press without a click, since the click belongs to on_key_up. If
// the stylus or program code still holds the button, it stays down and nothing is reported.
void ControlButtonBase::on_focus_lost(Control* new_focused) {
    const bool was_down = is_down();
    key_down_ = false;
    down_changed(was_down, was_down);
    Control::on_focus_lost(new_focused);
}

void ControlButtonBase::on_visible_changed(bool visible) {
    if (impl_)
        impl_->visible_changed(visible);
}

void ControlButtonBase::on_enabled_changed(bool enabled) {
    if (impl_)
        impl_->enabled_changed(enabled);
}

// The order is the priority: disabled beats pressed, pressed beats hovered, and focus only picks
// the variant of the last two looks.
int32_t ControlButtonBase::choose_look() const {
    if (!is_enabled())
        return LOOK_DISABLED;
    if (is_down())
        return LOOK_PRESSED;
    if (is_hovered())
        return is_focused() ? LOOK_HIGHLIGHTED_FOCUS : LOOK_HIGHLIGHTED;
    return is_focused() ? LOOK_NORMAL_FOCUS : LOOK_NORMAL;
}

const StateLooks& ControlButtonBase::get_looks() const {
    return looks_;
}

void ControlButtonBase::paint(CanvasImpl& canvas, Point, Point) {
    if (!is_on_screen())
        return;
    const StateLook& look = get_looks()[static_cast<size_t>(choose_look())];
    const Point pos = get_position();
    const Point size = get_size();
    draw_picture(look.picture, canvas, pos, size);
    draw_focus(canvas);
    // The text area loses both borders: a 100 by 20 button with border_min 4,2 and border_max 6,3
    // leaves 90 by 15, starting 4,2 inside the corner.
    draw_text(look.font, canvas, look.color, text_,
              Point{pos.x + border_min_.x, pos.y + border_min_.y},
              Point{size.x - border_min_.x - border_max_.x, size.y - border_min_.y - border_max_.y},
              halign_, valign_);
}

// The picture tested is that of the current look, so the area that reacts can change with the
// state. A look without a bitmap reacts wherever Control::hit_test accepts the point.
bool ControlButtonBase::hit_test(Point p) {
    if (!is_on_screen() || !Control::hit_test(p))
        return false;
    const Picture& picture = get_looks()[static_cast<size_t>(choose_look())].picture;
    if (picture.bitmap() == nullptr)
        return true;
    return !is_transparent_at(picture, p, get_position(), get_size());
}

// The down state is the OR of three flags, so changing one need not change the whole: Enter
// pressed while the stylus holds the button reports nothing.
void ControlButtonBase::down_changed(bool was_down, bool hint) {
    const bool now_down = is_down();
    if (now_down != was_down)
        on_down_changed(now_down, hint);
}

void ControlButtonBase::on_stylus_move(Point p) {
    if (impl_)
        impl_->moved(p);
}

void ControlButtonBase::on_stylus_down(Point p, uint8_t flag) {
    const bool was_down = is_down();
    stylus_down_ = true;
    down_changed(was_down, true);
    invalidate();
    if (impl_)
        impl_->pressed(p, flag);
}

void ControlButtonBase::on_stylus_up(Point p, uint8_t flag) {
    const bool was_down = is_down();
    stylus_down_ = false;
    down_changed(was_down, false);
    if (impl_)
        impl_->released(p, flag);
    invalidate();
    // A click needs the stylus to be the last holder and to leave over the button. With Enter
    // still held there is none here; on_key_up gives it later. The flag is already cleared, so
    // hit_test uses the look of the released button.
    if (was_down && !is_down() && hit_test(p) && is_enabled())
        click(ClickInfo{flag, p.x, p.y});
}

bool ControlButtonBase::on_key_down(KeyCode key) {
    if (key != KEY_ENTER)
        return false;
    const bool was_down = is_down();
    key_down_ = true;
    down_changed(was_down, true);
    invalidate();
    return true;
}

bool ControlButtonBase::on_key_up(KeyCode key) {
    if (key != KEY_ENTER)
        return false;
    const bool was_down = is_down();
    key_down_ = false;
    // A change is reported here only if the button is now up, so stylus_down_ is then false and so
    // is the hint.
    down_changed(was_down, stylus_down_);
    invalidate();
    if (was_down && !is_down())
        programmatic_click();
    return true;
}

// Letting go clicks just as Enter does, unless another source still holds the button. Passing
// false when nothing held it only repaints.
void ControlButtonBase::set_down(bool v) {
    const bool was_down = is_down();
    forced_down_ = v;
    down_changed(was_down, stylus_down_);
    invalidate();
    if (was_down && !is_down())
        programmatic_click();
}

// The enabled check sits here because click itself has none; on_command, on_key_up and set_down
// all rely on it.
void ControlButtonBase::programmatic_click() {
    if (is_enabled())
        click(programmatic_click_info());
}

Point ControlButtonBase::get_preferred_size() {
    return get_design_size();
}

// The old implementation stays in place here; the derived reload replaces it after the properties
// are read.
void ControlButtonBase::reload() {
    Control::reload();
    read_button_properties();
}

void ControlButtonBase::set_text(const std::wstring& text) {
    if (text == text_)
        return;
    text_ = text;
    if (impl_)
        impl_->text_changed(text_);
    invalidate();
}

void ControlButtonBase::click(const ClickInfo& info) {
    // A button without implementation is not a button the user can reach.
    if (!impl_)
        return;
    impl_->clicked(info);
    on_click(this, info);
}

int32_t ControlButtonBase::reserved_button_operation() {
    return 0;
}

void ControlButtonBase::on_down_changed(bool, bool) {}

}  // namespace skinner
