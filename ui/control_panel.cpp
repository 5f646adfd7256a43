/*
 * Embeds a skin form in a control by owning a nested container and forwarding input, focus, timers
 * and layout to it. Before a template name reaches that container it is checked against the skin
 * and against the chain of enclosing containers, because a form that contains itself would be
 * built without end. Construction and reload both follow the order name, nested form, background,
 * since the background may come from the nested form.
 */
#include "ui/control_panel.h"

#include <algorithm>

#include "runtime/log.h"
#include "skin/canvas.h"

namespace skinner {

namespace {

// A prefix match is enough: a form node whose name merely begins with the given name counts as
// found. Once found is set, the remaining nodes are visited but no longer compared.
bool has_form_named(const SkinReader& reader, const std::wstring& name) {
    bool found = false;
    reader.walk_preorder(reader.forms_root(), [&](uint32_t node) {
        if (!found && reader.node_name(node).starts_with(name))
            found = true;
    });
    return found;
}

// The panel whose nested container c is; null for a form or a free-standing container.
ControlPanel* panel_of(Container* c) {
    // Listening alone does not prove nesting, so the container must also be the one the panel
    // hands out as its own.
    auto* panel = dynamic_cast<ControlPanel*>(c->get_listener());
    return panel != nullptr && panel->as_container() == c ? panel : nullptr;
}

// Whether the form that name selects is already being shown by outer, or by a container
// around it: building it again inside would never end.
bool leads_back(Properties* skin, const std::wstring& name, Container* outer) {
    PropertiesImpl& impl = skin->impl();
    // Forms are compared by what find_form returns, not by name, so two names that select the same
    // form count as the same.
    const uint32_t form = impl.find_form(name);
    for (Container* c = outer; c != nullptr;) {
        if (c->get_skin() == skin && !c->get_form_name().empty() &&
            impl.find_form(c->get_form_name()) == form)
            return true;
        ControlPanel* panel = panel_of(c);
        // The qualified call is essential. ControlPanel's own get_container returns the nested
        // container, which is c again, and the loop would never move outwards.
        c = panel != nullptr ? panel->Control::get_container() : nullptr;
    }
    return false;
}

// The template's name when some form of the skin answers to it and it does not lead back to a
// form the panel is part of, else empty: such a panel shows its background alone instead of
// ending the program.
std::wstring usable_template(Properties* skin, const std::wstring& name, Container* outer) {
    // Without a valid skin there is nothing to check against, so the name passes through
    // unchanged.
    if (name.empty() || skin == nullptr || !skin->impl().is_valid())
        return name;
    if (!has_form_named(skin->impl().reader(), name))
        return std::wstring();
    if (leads_back(skin, name, outer)) {
        os::get_log() << L"ControlPanel: FormTemplate {" << name
                      << L"} leads back to a form it is part of; not built\n";
        return std::wstring();
    }
    return name;
}

}  // namespace

// The Control base is complete before nested_ is initialised, which is why get_string can already
// be used in the initialiser list. A null skin falls back to the container's skin, and the
// template is checked against that same skin.
ControlPanel::ControlPanel(Container* container, const std::wstring& name, ControlSource source,
                           Properties* skin)
    : Control(container, name, source),
      nested_(container->get_form(), skin != nullptr ? skin : container->get_skin(),
              usable_template(skin != nullptr ? skin : container->get_skin(),
                              get_string(L"FormTemplate", L""), container),
              this) {
    read_background();
    // Looks redundant for the panel, but it is what gives nested_ its rectangle, before the form's
    // controls are created in it.
    set_rect(get_position(), get_size());
    nested_.create_own_controls();
}

ControlPanel::~ControlPanel() = default;

void ControlPanel::read_background() {
    background_ = get_picture(L"Background", Picture());
    if (!nested_.get_form_name().empty()) {
        // The nested form's own Background takes precedence; the panel's picture is passed along
        // as the fallback.
        background_ = nested_.get_form_picture(L"Background", background_);
    }
}

void ControlPanel::on_focus_request() {
    Container* outer = Control::get_container();
    outer->set_focus(this);
    outer->on_focus_request();
}

bool ControlPanel::keeps_native_focus() {
    Control* focused = nested_.get_focused();
    return focused != nullptr && focused->keeps_native_focus();
}

void ControlPanel::on_focus_gained() {
    invalidate();
    nested_.set_activated(true);
}

void ControlPanel::on_focus_lost(Control*) {
    nested_.set_activated(false);
    invalidate();
}

void ControlPanel::on_visible_changed(bool visible) {
    nested_.set_shown(visible);
}

bool ControlPanel::wants_hold_gesture(Point p) {
    Control* hit = nested_.control_at(p);
    return hit != nullptr && hit->wants_hold_gesture(p);
}

void ControlPanel::on_enabled_changed(bool enabled) {
    nested_.set_enabled(enabled);
}

// Back to front: background, then the parts, then the focus mark over both.
void ControlPanel::paint(CanvasImpl& canvas, Point clip_pos, Point clip_size) {
    draw_picture(background_, canvas, get_position(), get_size());
    nested_.paint_controls(canvas, clip_pos, clip_size);
    draw_focus(canvas);
}

bool ControlPanel::hit_test(Point p) {
    // Parts are asked first, so they can be hit even where the panel's background is transparent.
    if (nested_.control_at(p) != nullptr)
        return true;
    if (!Control::hit_test(p))
        return false;
    // A background that draws nothing (no bitmap, or a rectangle with nothing of its bitmap in
    // it) is transparent everywhere: only the parts are hit.
    return !draws_nothing(background_) &&
           !is_transparent_at(background_, p, get_position(), get_size());
}

// The point is passed on untranslated, as in the handlers below. That works because set_rect gives
// the nested container the same position as the panel, so both use one coordinate system.
void ControlPanel::on_stylus_move(Point p) {
    nested_.on_stylus_move(p);
}
void ControlPanel::on_stylus_leave(Control*) {
    nested_.on_stylus_leave();
}
void ControlPanel::on_stylus_down(Point p, uint8_t flag) {
    nested_.on_stylus_down(p, flag);
}
void ControlPanel::on_stylus_up(Point p, uint8_t flag) {
    nested_.on_stylus_up(p, flag);
}
void ControlPanel::on_hold_down(Point p, uint8_t flag) {
    nested_.on_hold_down(p, flag);
}
void ControlPanel::on_hold_up(Point p, uint8_t flag) {
    nested_.on_hold_up(p, flag);
}
void ControlPanel::on_aux_down(Point p, uint8_t flag) {
    nested_.on_aux_down(p, flag);
}
void ControlPanel::on_aux_up(Point p, uint8_t flag) {
    nested_.on_aux_up(p, flag);
}
void ControlPanel::on_stylus_extra(Point p, uint32_t word) {
    nested_.on_stylus_extra(p, word);
}
bool ControlPanel::on_text(const std::wstring& text) {
    return nested_.on_text(text);
}
bool ControlPanel::on_key_down(KeyCode key) {
    return nested_.on_key_down(key);
}
bool ControlPanel::on_key_up(KeyCode key) {
    return nested_.on_key_up(key);
}

// The id goes to both sides, as it may belong to the panel itself or to one of its parts.
void ControlPanel::dispatch_timer(uint32_t timer_id) {
    Control::dispatch_timer(timer_id);
    nested_.dispatch_timer(timer_id);
}

void ControlPanel::set_rect(Point position, Point size) {
    Control::set_rect(position, size);
    // Keeps the nested container on exactly the panel's rectangle, which painting, hit tests and
    // forwarded points depend on.
    nested_.set_rect(position, size);
}

Point ControlPanel::get_preferred_size() {
    const Point d = get_design_size();
    const Point r = nested_.required_size();
    return Point{std::max(d.x, r.x), std::max(d.y, r.y)};
}

// The template is checked again because the skin's content may have changed. The new name must be
// set before nested_ reloads, and the background is read last because it asks the nested form.
void ControlPanel::reload() {
    Control::reload();
    nested_.set_form_name(usable_template(nested_.get_skin(), get_string(L"FormTemplate", L""),
                                          Control::get_container()));
    nested_.reload();
    read_background();
}

Container* ControlPanel::as_container() {
    return &nested_;
}

}  // namespace skinner
