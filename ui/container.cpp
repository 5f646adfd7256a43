/*
 * Keeps a form's controls in z-order and connects them to the form: it places them by their
 * anchors, paints them, routes stylus, key, text and timer input to them, and passes their events
 * to the listener. The same list serves painting from bottom to top and hit testing from top to
 * bottom. Input depends on three shared pointers, the hovered, the captured and the focused
 * control, which unregistering a control clears. Handlers may delete controls, so the loops that
 * notify controls run over a copy of the list and ask contains() first.
 */
#include "ui/container.h"

#include <algorithm>

#include "runtime/fatal_error.h"
#include "skin/cursor.h"
#include "ui/control_factory.h"
#include "ui/form.h"
#include "ui/form_impl.h"

namespace skinner {

namespace {

// One axis of the anchor layout: p and s are the design position and extent, d the design
// extent of the container, o and e its new origin and extent. Products are taken in 64 bits
// so that large skins cannot overflow; the results are those of 32-bit arithmetic otherwise.
void layout_axis(int32_t anchor, int32_t d, int32_t o, int32_t e, int32_t p, int32_t s,
                 int32_t& pos, int32_t& extent) {
    const int64_t E = e;
    switch (anchor) {
        case MAX_SIDE:
            // Keeps the distance to the far edge: with origin 0, p 200 in a design extent of 240
            // becomes 280 when the container grows to 320.
            pos = o + p + (e - d);
            break;
        case RATIO:
            pos = d != 0 ? o + static_cast<int32_t>(E * p / d) : o + p;
            break;
        // Scales the design centre, then steps back half the extent. With d 240, e 320, o 0, p 100
        // and s 40, the centre 120 becomes 160 and pos 140.
        case CENTER:
            // A zero design extent falls back as RATIO does.
            pos = d != 0 ? static_cast<int32_t>(E * (p + s / 2) / d) + o - s / 2 : o + p;
            break;
        default:
            pos = o + p;
            break;
    }
    if (anchor == BOTH_SIDE) {
        // The extent takes up the whole change, so both margins are kept: s 200 with d 240 and e
        // 320 gives 280.
        extent = s + (e - d);
    } else if (anchor == RATIO && d != 0) {
        // The difference of the two scaled edges, not a scaled s, so neighbours still meet after
        // rounding. With d 3, e 4 and o 0, controls of extent 1 at 1 and 2 become 1..2 and 2..4; a
        // scaled s would end the second at 3.
        extent = static_cast<int32_t>(E * (s + p) / d - E * p / d);
    } else {
        extent = s;
    }
}

// Edges are half-open: a control that ends at x 10 does not overlap a clip that starts at 10.
bool overlaps(const Control& c, Point clip_pos, Point clip_size) {
    const Point p = c.get_position();
    const Point s = c.get_size();
    return p.x < clip_pos.x + clip_size.x && p.y < clip_pos.y + clip_size.y &&
           clip_pos.x < p.x + s.x && clip_pos.y < p.y + s.y;
}

}  // namespace

MenuLayer* Container::get_menu_layer() const {
    return form_ != nullptr ? form_->get_menu_layer() : nullptr;
}

Container::Container(Form* form, Properties* skin, const std::wstring& form_name,
                     Listener* listener)
    : skin_(skin), form_name_(form_name), listener_(listener), form_(form) {
    read_design_size();
    size_ = design_size_;
}

// Done while controls_ and the input pointers still exist, because the destructors of the owned
// controls unregister themselves here. Other registered controls are not deleted.
Container::~Container() {
    delete_own_controls();
}

void Container::read_design_size() {
    design_size_ = Point{0, 0};
    if (form_name_.empty() || skin_ == nullptr)
        return;
    design_size_ = get_form_point(L"Size", Point{0, 0});
    if (current_device_info().smartphone) {
        design_size_ = get_form_point(L"SizeNoButtons", design_size_);
    }
}

void Container::delete_own_controls() {
    while (!own_controls_.empty()) {
        // Out of the list before it goes: its destructor unregisters it here.
        std::unique_ptr<Control> ctl = std::move(own_controls_.back());
        own_controls_.pop_back();
        ctl.reset();
    }
}

// Events go on to the listener.
void Container::on_click(Control* sender, const ClickInfo& info) {
    if (listener_)
        listener_->on_click(sender, info);
}
void Container::reserved_event_2(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_2(a, b);
}
void Container::reserved_event_4(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_4(a, b);
}
void Container::reserved_event_9(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_9(a, b);
}
void Container::reserved_event_11(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_11(a, b);
}
void Container::reserved_event_12(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_12(a, b);
}
void Container::on_command(const std::wstring& command) {
    if (listener_)
        listener_->on_command(command);
}
void Container::on_value_requested(Control* sender, double value) {
    if (listener_)
        listener_->on_value_requested(sender, value);
}
void Container::on_changed(Control* sender) {
    if (listener_)
        listener_->on_changed(sender);
}
void Container::on_text_changed(Control* sender) {
    if (listener_)
        listener_->on_text_changed(sender);
}
void Container::reserved_event_13(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_13(a, b);
}
void Container::reserved_event_14(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_14(a, b);
}
void Container::on_selection_changed(Control* sender) {
    if (listener_)
        listener_->on_selection_changed(sender);
}
void Container::reserved_event_15(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_15(a, b);
}
void Container::on_focus_request() {
    if (listener_)
        listener_->on_focus_request();
}
void Container::on_menu_init(MenuItemInfo& info) {
    if (listener_)
        listener_->on_menu_init(info);
}
void Container::reserved_event_16(intptr_t a, intptr_t b) {
    if (listener_)
        listener_->reserved_event_16(a, b);
}

void Container::register_control(Control* ctl) {
    if (!ctl->get_id().empty() && find_control(ctl->get_id()) != nullptr) {
        os::fatal_error(L"Container::register_control",
                        L"control with id {" + ctl->get_id() + L"} already exists in container");
    }
    // Needs controls_ sorted by z-order. The new control goes after those of equal value, hence on
    // top of them: adding 1 to 0, 1, 1, 5 puts it just before the 5.
    auto at = std::upper_bound(controls_.begin(), controls_.end(), ctl->get_zorder(),
                               [](int32_t z, const Control* c) { return z < c->get_zorder(); });
    controls_.insert(at, ctl);
    layout(ctl);
}

// Also reached from a control's destructor. The pointers are dropped without calling focus or
// hover handlers on the control.
void Container::unregister_control(Control* ctl) {
    if (focused_ == ctl)
        focused_ = nullptr;
    if (captured_ == ctl) {
        captured_ = nullptr;
        // A button left marked as pressed would keep any_pressed true and hold the next capture
        // after its release.
        pressed_.clear();
    }
    if (hovered_ == ctl)
        hovered_ = nullptr;
    ctl->kill_timer();
    controls_.erase(std::remove(controls_.begin(), controls_.end(), ctl), controls_.end());
    // Someone else deleted one of ours: never delete it a second time.
    auto own = std::find_if(own_controls_.begin(), own_controls_.end(),
                            [ctl](const std::unique_ptr<Control>& c) { return c.get() == ctl; });
    // When delete_own_controls is at work, the control has already left this list and nothing is
    // found.
    if (own != own_controls_.end()) {
        (void)own->release();
        own_controls_.erase(own);
    }
}

// Compares addresses and does not look into ctl, so it can be asked about a control that a handler
// has just deleted.
bool Container::contains(const Control* ctl) const {
    return std::find(controls_.begin(), controls_.end(), ctl) != controls_.end();
}

Control* Container::find_control(const std::wstring& id) const {
    for (Control* c : controls_) {
        if (c->get_id() == id)
            return c;
    }
    return nullptr;
}

void Container::sort_controls() {
    std::stable_sort(controls_.begin(), controls_.end(), [](const Control* a, const Control* b) {
        return a->get_zorder() < b->get_zorder();
    });
}

void Container::layout_control(const Control& ctl, Point design_size, Point o, Point s, Point& pos,
                               Point& size) {
    const Point p = ctl.get_design_position();
    const Point ds = ctl.get_design_size();
    layout_axis(ctl.get_anchor_x(), design_size.x, o.x, s.x, p.x, ds.x, pos.x, size.x);
    layout_axis(ctl.get_anchor_y(), design_size.y, o.y, s.y, p.y, ds.y, pos.y, size.y);
}

void Container::layout(Control* ctl) {
    Point pos, size;
    layout_control(*ctl, design_size_, origin_, size_, pos, size);
    ctl->set_rect(pos, size);
}

void Container::set_rect(Point origin, Point size) {
    origin_ = origin;
    size_ = size;
    // From the top of the z-order down. The origin and size are stored first because layout()
    // reads them.
    const std::vector<Control*> snapshot(controls_.rbegin(), controls_.rend());
    for (Control* c : snapshot) {
        if (contains(c))
            layout(c);
    }
}

// A BOTH_SIDE control gets the extent s + (e - d), so it reaches its preferred extent when e is d
// + preferred - s. With d 240, s 200 and preferred 260 that is 300. The result does not go below
// the design size.
Point Container::required_size() {
    Point r = design_size_;
    for (Control* c : controls_) {
        const bool both_x = c->get_anchor_x() == BOTH_SIDE;
        const bool both_y = c->get_anchor_y() == BOTH_SIDE;
        if (!both_x && !both_y)
            continue;
        const Point preferred = c->get_preferred_size();
        const Point s = c->get_design_size();
        if (both_x)
            r.x = std::max(r.x, design_size_.x + preferred.x - s.x);
        if (both_y)
            r.y = std::max(r.y, design_size_.y + preferred.y - s.y);
    }
    return r;
}

// Higher z-orders are painted later and cover lower ones. This walks controls_ itself, so paint
// must not add or remove controls.
void Container::paint_controls(CanvasImpl& canvas, Point clip_pos, Point clip_size) {
    for (Control* c : controls_) {
        if (c->is_visible() && overlaps(*c, clip_pos, clip_size))
            c->paint(canvas, clip_pos, clip_size);
    }
}

void Container::invalidate_rect(Point position, Point size) {
    if (form_ != nullptr && form_->get_impl() != nullptr)
        form_->get_impl()->invalidate(position, size);
}

void Container::create_own_controls() {
    if (form_name_.empty() || skin_ == nullptr)
        return;
    PropertiesImpl& impl = skin_->impl();
    const uint32_t count = impl.get_control_count(form_name_);
    for (uint32_t i = 0; i < count; ++i) {
        auto [control_name, kind] = impl.get_creation_entry(form_name_, i);
        std::unique_ptr<Control> ctl = create_control(kind, this, control_name);
        // An entry whose kind yields no control is passed over.
        if (ctl)
            own_controls_.push_back(std::move(ctl));
    }
}

void Container::reload() {
    delete_own_controls();
    // The skin's controls are made anew below and read the skin as they are built: reading it
    // once more would report every fault in it twice.
    const std::vector<Control*> snapshot = controls_;
    // The order matters: the snapshot was taken before the skin's new controls exist, and the
    // design size must be current before they register, since registering lays them out.
    read_design_size();
    create_own_controls();
    for (Control* c : snapshot) {
        if (contains(c))
            c->reload();
    }
    sort_controls();
}

// Focus.

void Container::set_focus(Control* ctl) {
    if (ctl == focused_)
        return;
    Control* old = focused_;
    // The old control hears first, while focused_ still names it. In an inactive container the
    // choice is just stored, and set_activated reports it later.
    if (active_ && old != nullptr)
        old->on_focus_lost(ctl);
    focused_ = ctl;
    if (active_ && ctl != nullptr)
        ctl->on_focus_gained();
}

bool Container::is_focused(const Control* ctl) const {
    return active_ && ctl != nullptr && ctl == focused_;
}

void Container::set_activated(bool a) {
    if (a == active_)
        return;
    // Set before the calls below, since set_focus notifies only when active. Deactivation leaves
    // focused_ alone, so focus can return to the same control.
    active_ = a;
    if (!a) {
        if (focused_ != nullptr)
            focused_->on_focus_lost(nullptr);
        return;
    }
    if (focused_ != nullptr) {
        focused_->on_focus_gained();
    } else {
        // The move focuses a control, which then hears on_focus_gained through set_focus.
        move_focus(true);
    }
}

// False means that the move wrapped round or found no candidate; after a wrap the focus has still
// been set. With tab orders 1, 2, 3, going forward from 3 focuses 1 and returns false, while going
// from 1 to 2 returns true.
bool Container::move_focus(bool forward) {
    std::vector<Control*> candidates;
    for (Control* c : controls_) {
        if (c->wants_focus() && c->is_visible() && c->is_enabled())
            candidates.push_back(c);
    }
    if (candidates.empty()) {
        set_focus(nullptr);
        return false;
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Control* a, const Control* b) {
        return a->get_tab_order() < b->get_tab_order();
    });
    const auto found = std::find(candidates.begin(), candidates.end(), focused_);
    // The focused control may be hidden or disabled by now. The move then starts at the first or
    // last candidate and counts as a plain move.
    const bool known = found != candidates.end();
    if (forward) {
        if (!known) {
            set_focus(candidates.front());
            return true;
        }
        if (found + 1 == candidates.end()) {
            set_focus(candidates.front());
            return false;
        }
        set_focus(*(found + 1));
        return true;
    }
    if (known && found == candidates.begin()) {
        set_focus(candidates.back());
        return false;
    }
    set_focus(known ? *(found - 1) : candidates.back());
    return true;
}

// Keys and text.

bool Container::on_key_down(KeyCode key) {
    // The focused control gets the key first; what it declines may move the focus. A move that
    // wraps round makes this return false, as if the key was not used.
    if (focused_ != nullptr && focused_->on_key_down(key))
        return true;
    if (key == KEY_TAB && !FormImpl::is_key_down(2) && !FormImpl::is_key_down(3)) {
        return move_focus(!FormImpl::is_key_down(1));
    }
    if (key == KEY_DOWN)
        return move_focus(true);
    if (key == KEY_UP)
        return move_focus(false);
    return false;
}

bool Container::on_key_up(KeyCode key) {
    return focused_ != nullptr && focused_->on_key_up(key);
}

bool Container::on_text(const std::wstring& text) {
    return focused_ != nullptr && focused_->on_text(text);
}

void Container::dispatch_timer(uint32_t id) {
    const std::vector<Control*> snapshot = controls_;
    for (Control* c : snapshot) {
        if (contains(c))
            c->dispatch_timer(id);
    }
}

// Stylus.

Control* Container::control_at(Point p) const {
    // Goes from the top down. Disabled controls count as hits too, so they shield what lies
    // beneath.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if ((*it)->is_visible() && (*it)->hit_test(p))
            return *it;
    }
    return nullptr;
}

bool Container::set_hovered(Control* ctl) {
    const bool changed = ctl != hovered_;
    if (changed) {
        Control* old = hovered_;
        if (old != nullptr) {
            old->on_stylus_leave(ctl);
            if (contains(old))
                old->invalidate();
        }
        hovered_ = ctl;
        if (ctl != nullptr) {
            ctl->on_stylus_enter();
            if (contains(ctl))
                ctl->invalidate();
        }
    }
    // Runs even if the hover did not change, as the control may want another cursor by now. Reads
    // hovered_, not ctl, because a handler may have led to ctl being unregistered.
    const CursorId cursor = hovered_ != nullptr ? hovered_->hover_cursor() : CursorId::None;
    skinner::set_cursor(cursor);
    return changed && ctl != nullptr;
}

void Container::on_stylus_move(Point p) {
    last_point_ = p;
    // A captured control gets the moves even when they lie outside it, and the hover stays as it
    // is.
    if (captured_ != nullptr) {
        captured_->on_stylus_move(p);
        return;
    }
    Control* hit = control_at(p);
    if (hit == nullptr || !hit->is_enabled()) {
        set_hovered(nullptr);
        return;
    }
    const bool changed = set_hovered(hit);
    if (!contains(hit))
        return;
    hit->on_stylus_move(p);
    if (changed && contains(hit))
        hit->invalidate();
}

void Container::on_stylus_leave() {
    if (captured_ == nullptr)
        set_hovered(nullptr);
}

void Container::press(StylusButton button, Point p, uint8_t flag) {
    last_point_ = p;
    // The first press picks the target; later buttons go to it wherever they land. Tap on one
    // control, then Aux over another, sends both to the first.
    if (captured_ == nullptr) {
        Control* hit = control_at(p);
        if (hit != nullptr && hit->is_enabled()) {
            set_hovered(hit);
            if (contains(hit)) {
                // Set before set_focus, so if a focus handler deletes the control, unregistering
                // clears captured_ and the read below finds null.
                captured_ = hit;
                if (hit->wants_focus())
                    set_focus(hit);
            }
        } else if (hit != nullptr) {
            set_hovered(nullptr);
        }
    }
    Control* target = captured_;
    if (target == nullptr)
        return;
    pressed_[button] = true;
    deliver_stylus(*target, button, true, p, flag);
}

void Container::release(StylusButton button, Point p, uint8_t flag) {
    last_point_ = p;
    // A release without a capture is dropped. With Tap and Aux down, the first release keeps the
    // capture and the second ends it.
    Control* target = captured_;
    if (target == nullptr)
        return;
    pressed_[button] = false;
    // Cleared before the handler runs: a click may open a modal form or delete the control.
    if (!any_pressed(pressed_))
        captured_ = nullptr;
    deliver_stylus(*target, button, false, p, flag);
}

void Container::on_stylus_down(Point p, uint8_t flag) {
    press(StylusButton::Tap, p, flag);
}
void Container::on_stylus_up(Point p, uint8_t flag) {
    release(StylusButton::Tap, p, flag);
}
void Container::on_aux_down(Point p, uint8_t flag) {
    press(StylusButton::Aux, p, flag);
}
void Container::on_aux_up(Point p, uint8_t flag) {
    release(StylusButton::Aux, p, flag);
}
void Container::on_hold_down(Point p, uint8_t flag) {
    press(StylusButton::Hold, p, flag);
}
void Container::on_hold_up(Point p, uint8_t flag) {
    release(StylusButton::Hold, p, flag);
}

void Container::on_stylus_extra(Point p, uint32_t word) {
    // A capture wins here, whereas on_wheel goes by the point alone. A disabled control still gets
    // this call.
    Control* target = captured_ != nullptr ? captured_ : control_at(p);
    if (target != nullptr)
        target->on_stylus_extra(p, word);
}

void Container::on_wheel(Point p, int32_t steps) {
    Control* target = control_at(p);
    if (target != nullptr && target->is_enabled())
        target->on_wheel(steps);
}

void Container::set_shown(bool v) {
    if (v == shown_)
        return;
    shown_ = v;
    const std::vector<Control*> snapshot = controls_;
    for (Control* c : snapshot) {
        // Controls hidden by their own flag are skipped; the others are told is_visible() as it
        // stands after the change of shown_.
        if (contains(c) && c->get_visible_flag())
            c->on_visible_changed(c->is_visible());
    }
}

void Container::set_enabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    if (!v) {
        set_hovered(nullptr);
        // Ends a press in progress: a release at the last known point is delivered for each button
        // in kStylusButtons, whether or not it was down, until the control is gone.
        if (Control* c = captured_) {
            pressed_.clear();
            const Point p = last_point_;
            for (StylusButton b : kStylusButtons) {
                if (contains(c))
                    deliver_stylus(*c, b, false, p, 0);
            }
            captured_ = nullptr;
        }
    }
    const std::vector<Control*> snapshot = controls_;
    for (Control* c : snapshot) {
        if (!contains(c) || !c->get_enabled_flag())
            continue;
        c->on_enabled_changed(c->is_enabled());
        if (contains(c))
            c->invalidate();
    }
}

// This and the two lookups below return def when there is no skin or no form name.
int32_t Container::get_form_int(const std::wstring& name, int32_t def) const {
    if (skin_ == nullptr || form_name_.empty())
        return def;
    // The namespace is needed, as the bare name would find this member function.
    return skinner::get_form_int(*skin_, form_name_, name, def);
}

Point Container::get_form_point(const std::wstring& name, Point def) const {
    if (skin_ == nullptr || form_name_.empty())
        return def;
    return skinner::get_form_point(*skin_, form_name_, name, def);
}

Picture Container::get_form_picture(const std::wstring& name, const Picture& def) const {
    if (skin_ == nullptr || form_name_.empty())
        return def;
    return skinner::get_form_picture(*skin_, form_name_, name, def);
}

}  // namespace skinner
