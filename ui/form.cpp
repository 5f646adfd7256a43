/*
 * Keeps the program-wide list of live forms and the current modal form, and turns skin settings
 * into the placement, background and menu record of one form. The constructor registers the form,
 * loads its settings and then creates its controls; a reload repeats the settings step when the
 * form's skin changes. Placement runs from the start-position settings through place_axis, once
 * per axis, to FormImpl, which holds the native window. do_modal hands control to FormImpl's
 * message loop, and close only sends the message that lets that loop end.
 */
#include "ui/form.h"

#include <algorithm>
#include <cassert>

#include "runtime/device_queries.h"
#include "runtime/fatal_error.h"
#include "runtime/log.h"
#include "runtime/stopwatch.h"
#include "ui/form_impl.h"

namespace skinner {

namespace {

std::vector<Form*>& forms() {
    static std::vector<Form*> list;
    return list;
}

Form*& current_modal() {
    static Form* form = nullptr;
    return form;
}

// Skin and language changes reload every live form that shows the changed skin.
void install_change_handler() {
    // One handler serves the whole program, so it captures no form and reads the form list at the
    // time of the call.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    Properties::set_change_handler([](Properties& changed) {
        // The loop walks a copy, so a form created or destroyed during a reload cannot disturb it;
        // form_exists then skips a pointer whose form has gone meanwhile.
        const std::vector<Form*> snapshot = forms();
        for (Form* form : snapshot) {
            if (Form::form_exists(form) && form->get_skin() == &changed)
                form->reload();
        }
    });
}

// A form made without one would silently get menus that do nothing.
MenuLayer* checked_menu_layer(MenuLayer* menus) {
    assert(menus != nullptr && "a form needs the program's menu layer");
    return menus;
}

}  // namespace

// menus_ is declared before impl_ and so is set first; create depends on that order because it
// receives the member.
FormImplHolder::FormImplHolder(Form* owner, Form* self, MenuLayer* menus)
    : menus_(checked_menu_layer(menus)), impl_(FormImpl::create(owner, self, menus_)) {}

// Defined here and not in the header because unique_ptr needs the complete FormImpl to delete it.
FormImplHolder::~FormImplHolder() = default;

// With a work area from 0 to 480 and 200 required, mode 1 gives coordinate 0 + (480 - 200) / 2 =
// 140 and mode 5 gives 0 + 480 - 200 = 280. Mode 3 fills the work area but does not go below the
// required extent, so 600 required stays 600. An unlisted mode returns the current values
// unchanged.
AxisPlacement place_axis(int32_t mode, int32_t required, int32_t current_extent,
                         int32_t current_coord, int32_t position_property, int32_t work_origin,
                         int32_t work_extent, int32_t ref_origin, int32_t ref_extent) {
    switch (mode) {
        case 0:
            return {required, position_property};
        case 1:
            return {required, work_origin + (work_extent - required) / 2};
        case 2:
            return {required, ref_origin + (ref_extent - required) / 2};
        case 3:
            return {std::max(required, work_extent), work_origin};
        case 4:
            return {required, work_origin};
        case 5:
            return {required, work_origin + work_extent - required};
        default:
            return {current_extent, current_coord};
    }
}

Form::Form(Form* owner, Properties* skin, const std::wstring& form_name, MenuLayer* menus,
           Listener* listener)
    : FormImplHolder(owner, this, menus),
      Container(this, skin, form_name, listener),
      owner_(owner) {
    if (impl_)
        impl_->form_built();
    install_change_handler();
    forms().push_back(this);
    if (menus_ != nullptr)
        menu_state_ = menus_->make_form_menu_state(*this);
    // The menu record has to exist before load_form_properties, which refreshes it.
    if (!menu_state_)
        menu_state_ = std::make_unique<FormMenuState>();
    // The derived part does not exist yet, so the virtual update_layout reached from here is
    // Form's own, not an override.
    load_form_properties();
    create_own_controls();
}

Form::~Form() {
    // The skin's controls go while the form is still whole: their implementations may ask the
    // form (its menu, its window) on the way out.
    delete_own_controls();
    // From here on form_exists answers false, which is how holders of a bare Form pointer learn
    // that the form is gone.
    auto& list = forms();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (current_modal() == this)
        current_modal() = nullptr;
    menu_state_.reset();
    background_ = Picture();
}

const std::vector<Form*>& Form::get_forms() {
    return forms();
}
Form* Form::get_current_modal() {
    return current_modal();
}

bool Form::form_exists(const Form* form) {
    const auto& list = forms();
    return std::find(list.begin(), list.end(), form) != list.end();
}

void Form::load_form_properties() {
    background_ = get_form_picture(L"Background", Picture());
    start_position_ = get_form_int(L"StartPosition", 0);
    // StartPosition is the default for both axes: StartPosition 1 with StartPositionY 4 centres
    // the form horizontally and puts it at the top of the work area.
    start_position_x_ = get_form_int(L"StartPositionX", start_position_);
    start_position_y_ = get_form_int(L"StartPositionY", start_position_);
    // Layout comes before reset_buffer, which takes the form's size as the area to repaint.
    update_layout();
    if (impl_)
        impl_->reset_buffer();
    if (menu_state_)
        menu_state_->refresh(*this);
}

void Form::reload() {
    // Screen and input-panel changes that arrive during the reload are put off until the hold
    // ends, so they cannot start a layout on half-loaded controls.
    const FormImpl::DeviceChangeHold hold(this);
    Container::reload();
    load_form_properties();
    set_rect(get_origin(), get_size());
}

void Form::update_layout() {
    if (!impl_)
        return;
    const Point required = required_size();
    const Point window_pos = impl_->get_screen_position();
    const Point position = get_form_point(L"Position", Point{0, 0});
    const Point current = get_size();
    const Point size{std::max(current.x, required.x), std::max(current.y, required.y)};
    // A 6 on either axis leaves the window alone on both.
    if (start_position_x_ == 6 || start_position_y_ == 6)
        return;
    if (current.x == 0 && current.y == 0)
        return;
    const os::WorkArea work = os::work_area(true);
    // Without an owner window the reference is the work area itself, so mode 2 then gives the same
    // result as mode 1.
    Point ref_origin = work.origin;
    Point ref_size = work.size;
    if (owner_ != nullptr && owner_->get_impl() != nullptr) {
        ref_origin = owner_->get_impl()->get_screen_position();
        ref_size = owner_->get_size();
    }
    const AxisPlacement x =
        place_axis(start_position_x_, required.x, size.x, window_pos.x, position.x, work.origin.x,
                   work.size.x, ref_origin.x, ref_size.x);
    const AxisPlacement y =
        place_axis(start_position_y_, required.y, size.y, window_pos.y, position.y, work.origin.y,
                   work.size.y, ref_origin.y, ref_size.y);
    impl_->move(Point{x.coord, y.coord}, Point{x.extent, y.extent});
}

bool Form::can_close() {
    return true;
}

void Form::bring_to_front(const std::wstring&) {
    if (impl_)
        impl_->bring_to_front();
}

// The failure travels up the owner chain, and each form in a modal loop closes on the way. Only
// the form without an owner shows the box, so one failure gives one box however deep it began.
void Form::on_picture_failed_to_load(const Picture& picture) {
    if (owner_ == nullptr) {
        const std::wstring caption = translate_text(L"on_picture_failed_to_load", L"Out of memory");
        std::wstring text;
        if (picture.is_loaded())
            text = picture_failure_text(picture);
        FormImpl::show_message(this, caption, text);
    }
    if (in_modal_loop_)
        close();
    if (owner_ != nullptr)
        owner_->on_picture_failed_to_load(picture);
}

std::wstring Form::translate_text(const std::wstring& key, const std::wstring& def) const {
    return get_skin() != nullptr ? get_skin()->translate(key, def) : def;
}

std::wstring Form::picture_failure_text(const Picture& picture) {
    const SkinBitmap* bitmap = picture.bitmap();
    if (bitmap == nullptr)
        return std::wstring();
    return L"name=" + picture.bitmap_name() + L"\nscale=" + std::to_wstring(bitmap->scale) +
           L"\nbase_path=" + picture.base_path();
}

void Form::do_modal() {
    // Saved on the stack, so nested do_modal calls restore the current modal form in reverse
    // order.
    Form* previous = current_modal();
    current_modal() = this;
    in_modal_loop_ = true;
    os::get_log() << liba::seconds_since_start() << L" Form::do_modal: 1\n";
    os::get_log() << liba::seconds_since_start() << L" Form::do_modal: 2\n";
    // A form closed earlier is hidden; showing it again is what a second do_modal is for.
    if (impl_ && !impl_->is_window_visible())
        impl_->show();
    set_activated(true);
    os::get_log() << liba::seconds_since_start() << L" Form::do_modal: 3\n";
    if (impl_)
        impl_->run_modal_loop(this);
    set_activated(false);
    in_modal_loop_ = false;
    current_modal() = previous;
    // The previous form may have been destroyed while this loop ran, so its pointer is looked up
    // in the list before it is used.
    if (previous != nullptr && form_exists(previous) && previous->main_menu_ != nullptr) {
        if (FormImpl* window = previous->get_impl()) {
            window->get_menu_manager()->invalidate_menu(*previous);
        }
        previous->main_menu_->invalidate();
    }
}

void Form::close() {
    os::get_log() << L"Form WM_CLOSE sent\n";
    if (impl_)
        impl_->send_close();
}

void Form::register_menu_main(Control* ctl) {
    if (main_menu_ != nullptr) {
        os::fatal_error(L"Form::register_menu_main", L"Menu main is already exists");
    }
    main_menu_ = ctl;
    if (menu_state_)
        menu_state_->refresh(*this);
}

void Form::unregister_menu_main(Control* ctl) {
    if (ctl != main_menu_)
        os::fatal_error(L"Form::unregister_menu_main", L"Menus do not match");
    main_menu_ = nullptr;
    if (menu_state_)
        menu_state_->refresh(*this);
}

}  // namespace skinner
