/*
 * Implements the base behaviour of a control: it loads its common settings from the skin, keeps
 * its own state flags and sends what concerns the form through its container. Construction reads
 * the properties first and registers last; reload repeats the reading for controls that have a
 * skin source. Visibility and enabling combine the control's own flag with the container's, while
 * focus and hover are held by the container and only queried here. Events go up to the container,
 * and repaint requests reach it as rectangles. Timers run on the form's window, with the id kept
 * here to match ticks.
 */
#include "ui/control.h"

#include "skin/canvas.h"
#include "ui/container.h"
#include "ui/form.h"
#include "ui/form_impl.h"

namespace skinner {

// The index in the table is the returned mode, so the names must stay in the order of the Anchor
// values: L"MAX_SIDE" is found at index 2, which is MAX_SIDE. The comparison is exact, so lower
// case or an empty text falls through to MIN_SIDE.
int32_t anchor_from_text(const std::wstring& text) {
    static const wchar_t* const kNames[] = {L"MIN_SIDE", L"BOTH_SIDE", L"MAX_SIDE", L"RATIO",
                                            L"CENTER"};
    for (int32_t i = 0; i < 5; ++i) {
        if (text == kNames[i])
            return i;
    }
    return MIN_SIDE;
}

// The name must be stored before the properties are read, because every lookup uses it through
// get_property_control_name. A FromKind control keeps an empty id, so several controls of one kind
// do not clash as duplicates when they register.
Control::Control(Container* container, const std::wstring& name, ControlSource source)
    : source_(source), container_(container) {
    if (source == FromKind) {
        kind_name_ = name;
    } else {
        id_ = name;
    }
    if (source != NoSkin)
        read_common_properties();
    // Registration comes last because the container needs the z-order, anchors and design
    // rectangle read above to place the control. The derived constructor has not run yet, so
    // virtual calls made from here reach the versions in Control.
    container_->register_control(this);
}

// Derived parts are already destroyed here, so a virtual call made during unregistering reaches
// the versions in Control, not an override.
Control::~Control() {
    container_->unregister_control(this);
}

// Runs from the constructor and again on reload, where it replaces values that set_design_rect or
// set_anchors stored earlier.
void Control::read_common_properties() {
    cursor_ = get_cursor_id(L"Cursor", CursorId::None);
    anchor_x_ = anchor_from_text(get_string(L"AnchorX", L""));
    anchor_y_ = anchor_from_text(get_string(L"AnchorY", L""));
    focus_picture_ = get_picture(L"Focus", Picture());
    tab_order_ = get_int(L"TabOrder", 0);
    design_position_ = get_point(L"Position", Point{0, 0});
    design_size_ = get_point(L"Size", Point{0, 0});
    Properties* skin = get_skin();
    // Without a skin the getters above have returned their defaults. The checks below need a skin
    // to refer to, and the z-order keeps its present value.
    if (skin == nullptr)
        return;
    const std::wstring form_name = get_property_form_name();
    auto show_box = [this](const std::wstring& caption, const std::wstring& text) {
        FormImpl::show_message(get_form(), caption, text);
    };
    auto check = [&](const wchar_t* property) {
        check_unsupported_count(*skin, form_name, get_property_control_name(), property,
                                container_->get_form_name(), id_, show_box);
    };
    check(L"Visible");
    check(L"Enabled");
    check(L"Gestures");
    zorder_ = get_int(L"ZOrder", 0);
    check(L"WantFocus");
}

// Events: most are passed on to the container.
void Control::on_click(Control* sender, const ClickInfo& info) {
    // The sender is handed on unchanged, here and in the events below, so the receiver sees the
    // control that raised the event and not the one that relayed it.
    container_->on_click(sender, info);
}
void Control::reserved_event_2(intptr_t a, intptr_t b) {
    container_->reserved_event_2(a, b);
}
void Control::reserved_event_4(intptr_t a, intptr_t b) {
    container_->reserved_event_4(a, b);
}
void Control::reserved_event_9(intptr_t a, intptr_t b) {
    container_->reserved_event_9(a, b);
}
void Control::reserved_event_11(intptr_t a, intptr_t b) {
    container_->reserved_event_11(a, b);
}
void Control::reserved_event_12(intptr_t a, intptr_t b) {
    container_->reserved_event_12(a, b);
}
void Control::on_command(const std::wstring& command) {
    container_->on_command(command);
}
void Control::on_value_requested(Control* sender, double value) {
    container_->on_value_requested(sender, value);
}
void Control::on_changed(Control* sender) {
    container_->on_changed(sender);
}
void Control::on_text_changed(Control* sender) {
    container_->on_text_changed(sender);
}
void Control::reserved_event_13(intptr_t a, intptr_t b) {
    container_->reserved_event_13(a, b);
}
void Control::reserved_event_14(intptr_t a, intptr_t b) {
    container_->reserved_event_14(a, b);
}
void Control::on_selection_changed(Control* sender) {
    container_->on_selection_changed(sender);
}
void Control::reserved_event_15(intptr_t a, intptr_t b) {
    container_->reserved_event_15(a, b);
}
void Control::on_focus_request() {}
void Control::on_menu_init(MenuItemInfo& info) {
    container_->on_menu_init(info);
}
void Control::reserved_event_16(intptr_t a, intptr_t b) {
    container_->reserved_event_16(a, b);
}

void Control::set_zorder(int32_t z) {
    zorder_ = z;
    container_->sort_controls();
}

void Control::set_want_focus(bool v) {
    want_focus_ = v;
    // Asks the virtual wants_focus instead of testing v, so a derived control that decides for
    // itself has the last word.
    if (!wants_focus() && container_->get_focused() == this)
        container_->move_focus(true);
}

bool Control::wants_focus() {
    return want_focus_;
}
bool Control::keeps_native_focus() {
    return false;
}
// Gaining or losing the focus changes whether draw_focus paints, so both handlers ask for a
// repaint. An override that skips them must do so itself.
void Control::on_focus_gained() {
    invalidate();
}
void Control::on_focus_lost(Control*) {
    invalidate();
}
void Control::on_visible_changed(bool) {}
bool Control::wants_hold_gesture(Point) {
    return hold_gesture_;
}
void Control::on_enabled_changed(bool) {}

// An override that does not call this version must call draw_focus itself to show the focus
// picture.
void Control::paint(CanvasImpl& canvas, Point, Point) {
    draw_focus(canvas);
}

void Control::draw_focus(CanvasImpl& canvas) {
    if (is_focused())
        draw_picture(focus_picture_, canvas, position_, size_);
}

CursorId Control::hover_cursor() {
    return cursor_;
}

// The right and bottom edges are excluded, so adjoining controls do not both claim a point: at x
// 10 with width 5, 10 to 14 hit and 15 does not. A zero width or height is never hit.
bool Control::hit_test(Point p) {
    return p.x >= position_.x && p.x < position_.x + size_.x && p.y >= position_.y &&
           p.y < position_.y + size_.y;
}

void Control::on_stylus_enter() {}
void Control::on_stylus_move(Point) {}
void Control::on_stylus_leave(Control*) {}
void Control::on_stylus_down(Point, uint8_t) {}
void Control::on_stylus_up(Point, uint8_t) {}
void Control::on_hold_down(Point, uint8_t) {}
void Control::on_hold_up(Point, uint8_t) {}
void Control::on_aux_down(Point, uint8_t) {}
void Control::on_aux_up(Point, uint8_t) {}
void Control::on_stylus_extra(Point, uint32_t) {}
bool Control::on_text(const std::wstring&) {
    return false;
}
bool Control::on_key_down(KeyCode) {
    return false;
}
bool Control::on_key_up(KeyCode) {
    return false;
}
bool Control::on_wheel(int32_t) {
    return false;
}
void Control::on_timer() {}

void Control::dispatch_timer(uint32_t timer_id) {
    // Id 0 means that no timer is set; without the first test, a tick with id 0 would reach every
    // control that has none.
    if (timer_id != 0 && timer_id == timer_id_)
        on_timer();
}

void Control::set_rect(Point position, Point size) {
    if (position == position_ && size == size_)
        return;
    // Must come before the new values are stored, since invalidate uses the current rectangle;
    // this call covers the area being left and the later one the area being entered.
    invalidate();
    position_ = position;
    size_ = size;
    invalidate();
}

Point Control::get_preferred_size() {
    return design_size_;
}

// A NoSkin control keeps whatever was set from code.
void Control::reload() {
    if (source_ != NoSkin)
        read_common_properties();
}

Container* Control::as_container() {
    return nullptr;
}

void Control::set_visible(bool v) {
    const bool old_visible = is_visible();
    visible_ = v;
    if (v != old_visible) {
        on_visible_changed(is_visible());
        // Calls the container directly because invalidate does nothing once the control is hidden,
        // and the area it occupied must still be repainted.
        container_->invalidate_rect(position_, size_);
    }
    if (!v && container_->get_focused() == this)
        container_->move_focus(true);
    // A control that becomes visible takes the focus only when no other control holds it.
    if (v && enabled_ && wants_focus() && container_->get_focused() == nullptr) {
        container_->set_focus(this);
    }
}

void Control::set_enabled(bool v) {
    const bool old_enabled = is_enabled();
    enabled_ = v;
    const bool now_enabled = is_enabled();
    // Compares effective states: inside a disabled container, changing the own flag alters nothing
    // visible, so neither the handler nor a repaint runs.
    if (old_enabled != now_enabled) {
        on_enabled_changed(now_enabled);
        invalidate();
    }
    // Depends on the requested flag alone, so the focus moves on even if the effective state did
    // not change.
    if (!v && container_->get_focused() == this)
        container_->move_focus(true);
}

bool Control::is_visible() const {
    return visible_ && container_->is_shown();
}
bool Control::is_enabled() const {
    return enabled_ && container_->is_enabled();
}
bool Control::is_focused() const {
    return container_->is_focused(this);
}
bool Control::is_hovered() const {
    return container_->get_hovered() == this;
}

void Control::invalidate() {
    if (is_visible())
        container_->invalidate_rect(position_, size_);
}

namespace {

// Null when the container belongs to no form; callers must test the result.
FormImpl* window_of(const Container* container) {
    Form* form = container->get_form();
    return form != nullptr ? form->get_impl() : nullptr;
}

}  // namespace

void Control::set_timer(double seconds) {
    if (timer_id_ != 0)
        kill_timer();
    FormImpl* window = window_of(container_);
    // Without a window no periodic timer is started here, but the control still takes an id, by
    // which dispatch_timer can recognise it.
    timer_id_ = window != nullptr ? window->set_timer(seconds) : FormImpl::next_timer_id();
}

void Control::kill_timer() {
    if (timer_id_ == 0)
        return;
    if (FormImpl* window = window_of(container_))
        window->kill_timer(timer_id_);
    // Clearing the id also makes dispatch_timer ignore a tick of the old timer that arrives late.
    timer_id_ = 0;
}

bool Control::is_key_down(int key) const {
    // The range test comes first, so FormImpl is asked only about keys 1 to 3.
    return key >= 1 && key <= 3 && FormImpl::is_key_down(key);
}

std::wstring Control::get_property_form_name() const {
    return source_ == FromKind ? std::wstring() : container_->get_form_name();
}

// Returns a reference to a member, valid only as long as the control lives.
const std::wstring& Control::get_property_control_name() const {
    return source_ == FromKind ? kind_name_ : id_;
}

Color Control::get_color(const std::wstring& name, const Color& def) const {
    Properties* skin = get_skin();
    if (source_ == NoSkin || skin == nullptr)
        return def;
    // The skinner:: prefix is needed here and in the getters below: inside the class the plain
    // name finds the member function, which hides the free one.
    return skinner::get_color(*skin, get_property_form_name(), get_property_control_name(), name,
                              def);
}

std::wstring Control::get_string(const std::wstring& name, const std::wstring& def) const {
    Properties* skin = get_skin();
    if (source_ == NoSkin || skin == nullptr)
        return def;
    return skinner::get_string(*skin, get_property_form_name(), get_property_control_name(), name,
                               def);
}

int32_t Control::get_int_scaled(const std::wstring& name, int32_t def) const {
    Properties* skin = get_skin();
    if (source_ == NoSkin || skin == nullptr)
        return def;
    return skinner::get_int_scaled(*skin, get_property_form_name(), get_property_control_name(),
                                   name, def);
}

int32_t Control::get_int(const std::wstring& name, int32_t def) const {
    Properties* skin = get_skin();
    if (source_ == NoSkin || skin == nullptr)
        return def;
    return skinner::get_int(*skin, get_property_form_name(), get_property_control_name(), name,
                            def);
}

Point Control::get_point(const std::wstring& name, Point def) const {
    Properties* skin = get_skin();
    if (source_ == NoSkin || skin == nullptr)
        return def;
    return skinner::get_point(*skin, get_property_form_name(), get_property_control_name(), name,
                              def);
}

CursorId Control::get_cursor_id(const std::wstring& name, CursorId def) const {
    Properties* skin = get_skin();
    if (source_ == NoSkin || skin == nullptr)
        return def;
    return skinner::get_cursor_id(*skin, get_property_form_name(), get_property_control_name(),
                                  name, def);
}

Picture Control::get_picture(const std::wstring& name, const Picture& def) const {
    Properties* skin = get_skin();
    if (source_ == NoSkin || skin == nullptr)
        return def;
    return skinner::get_picture(*skin, get_property_form_name(), get_property_control_name(), name,
                                def);
}

Font Control::get_font(const std::wstring& name, const Font& def) const {
    Properties* skin = get_skin();
    if (source_ == NoSkin || skin == nullptr)
        return def;
    return skinner::get_font(*skin, get_property_form_name(), get_property_control_name(), name,
                             def);
}

// Unlike the property getters, this does not test the source, so a NoSkin control is translated
// too when its container has a skin.
std::wstring Control::translate(const std::wstring& key, const std::wstring& def) const {
    Properties* skin = get_skin();
    return skin != nullptr ? skin->translate(key, def) : def;
}

Form* Control::get_form() const {
    return container_->get_form();
}
Properties* Control::get_skin() const {
    return container_->get_skin();
}

// Halves are integer divisions: position 10 with width 5 gives x 12. An odd size therefore rounds
// towards the top left.
ClickInfo Control::programmatic_click_info() const {
    return ClickInfo{0, position_.x + size_.x / 2, position_.y + size_.y / 2};
}

}  // namespace skinner
