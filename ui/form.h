#pragma once
// skinner::Form: one screen of the program, a container whose controls come from a skin form,
// shown in a native window of its own (FormImpl). Places and sizes that window by its
// start-position settings, paints its background under the controls, holds the main-menu
// control and runs the modal loop in which the program spends its life.
//
// Main thread only. Forms are created, shown and destroyed on the main thread; the list of
// forms and the current modal form are plain program-wide state. A closed form is hidden, not
// destroyed: its creator destroys it or shows it again with another do_modal.
#include <memory>
#include <string>
#include <vector>

#include "ui/container.h"
#include "ui/form_menu_state.h"
#include "ui/menu_layer.h"

namespace skinner {

class FormImpl;

// Holds the form window so that it is created before and destroyed after the container part.
class FormImplHolder {
public:
    FormImpl* get_impl() const { return impl_.get(); }

protected:
    // Creates the form window for self (not yet constructed: the window only stores it).
    // menus: the form's menu layer; null is a fault (checked in debug builds; a release build
    // gets the plain defaults).
    FormImplHolder(Form* owner, Form* self, MenuLayer* menus);
    ~FormImplHolder();
    MenuLayer* menus_;
    std::unique_ptr<FormImpl> impl_;
};

class Form : public FormImplHolder, public Container {
public:
    // owner: the form that opens this one, or null; skin, menus and listener are not owned.
    // menus: the program's menu layer, which makes the form's menu record, its window's menu
    // manager and its buttons' implementations. The application's forms pass no listener and
    // override the events they handle.
    Form(Form* owner, Properties* skin, const std::wstring& form_name, MenuLayer* menus,
         Listener* listener = nullptr);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    ~Form() override;

    // The container's reload, the form properties again, then a full layout.
    void reload() override;
    // The layer this form was handed; forms it opens get the same one.
    MenuLayer* get_menu_layer() const override { return menus_; }

    // Places and sizes the form window by the start-position settings.
    virtual void update_layout();
    // A derived form may refuse a close request.
    virtual bool can_close();
    // text: a message from another program instance (ignored here).
    virtual void bring_to_front(const std::wstring& text);
    virtual void on_picture_failed_to_load(const Picture& picture);

    // Runs the modal loop until the form closes or the application quits.
    void do_modal();
    // Sends the close message to the form window; the loop ends when it is handled.
    void close();
    // At most one main-menu control per form; a second one, or removing another, is fatal.
    void register_menu_main(Control* ctl);
    void unregister_menu_main(Control* ctl);
    Control* get_main_menu() const { return main_menu_; }
    Form* get_owner() const { return owner_; }
    bool is_in_modal_loop() const { return in_modal_loop_; }
    const Picture& get_background() const { return background_; }
    FormMenuState* get_menu_state() const { return menu_state_.get(); }
    int32_t get_start_position_x() const { return start_position_x_; }
    int32_t get_start_position_y() const { return start_position_y_; }

    // All existing forms in creation order, and the form whose do_modal runs innermost.
    static const std::vector<Form*>& get_forms();
    static Form* get_current_modal();
    static bool form_exists(const Form* form);

protected:
    void load_form_properties();
    std::wstring translate_text(const std::wstring& key, const std::wstring& def) const;
    // The box text for a picture that refers to a loaded bitmap.
    static std::wstring picture_failure_text(const Picture& picture);

private:
    std::unique_ptr<FormMenuState> menu_state_;
    bool in_modal_loop_ = false;
    Form* owner_ = nullptr;
    Control* main_menu_ = nullptr;
    Picture background_;
    int32_t start_position_ = 0;
    int32_t start_position_x_ = 0;
    int32_t start_position_y_ = 0;
};

// One axis of the start-position placement: the extent and coordinate for mode, or false for
// "unchanged". required/current/work/ref are extents; origins are coordinates.
struct AxisPlacement {
    int32_t extent;
    int32_t coord;
};
AxisPlacement place_axis(int32_t mode, int32_t required, int32_t current_extent,
                         int32_t current_coord, int32_t position_property, int32_t work_origin,
                         int32_t work_extent, int32_t ref_origin, int32_t ref_extent);

}  // namespace skinner
