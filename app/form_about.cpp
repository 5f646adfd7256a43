/*
 * Builds and runs a modal dialog that has a skin of its own but the owner's language.
 * show_about_form creates the Properties and lends them to the form, whose AboutControls base
 * creates the controls and reads the portal name once. That name then prefixes the keys for the
 * logo's pictures and its address. show_logo runs at construction and again after each reload,
 * because its choice depends on the space the skin gives.
 */
#include "app/form_about.h"

#include "app/skin_finder.h"
#include "runtime/device_queries.h"
#include "runtime/open_url.h"
#include "runtime/string_translator.h"
#include "skin/picture.h"
#include "skin/properties.h"

namespace dialogs {

namespace {

// Logos are bitmaps in the program folder; the path only gives their folder.
skinner::Picture logo_picture(const skinner::Properties& properties, const std::wstring& key) {
    return skinner::Picture(L"%app_path%/fun", properties.translate(key, key), true, 1);
}

}  // namespace

std::wstring read_portal_name(const std::wstring& path) {
    liba::StringTranslator branding;
    branding.load(path);
    const std::wstring fallback = L"Zorquin";
    return branding.translate(L"Portal", fallback);
}

// Needs the Form part of about to be built already, since the controls register in it and
// show_logo asks it for the skin. FormAbout ensures this by naming Form before AboutControls among
// its bases.
AboutControls::AboutControls(FormAbout* about, const std::wstring& product)
    : form(about), product_line(product) {
    frm_product = std::make_unique<skinner::ControlFrame>(about, L"frmProduct", skinner::FromForm);
    frm_logo = std::make_unique<skinner::ControlPicture>(about, L"frmLOGO", skinner::FromForm);
    btn_logo = std::make_unique<skinner::ControlButton>(about, L"btnLOGO", skinner::FromForm);
    btn_zorquin = std::make_unique<skinner::ControlButton>(about, L"btnZorquin", skinner::FromForm);
    // The logo is a picture, not a stop of the focus; its button is the link.
    frm_logo->set_want_focus(false);
    frm_product->set_text(product_line);

    // Must come before show_logo, which builds its keys from portal.
    portal = read_portal_name(L"%app_path%/portal.txt");
    show_logo();
    // show_logo can hide this button but never shows it, so its later calls do not undo this.
    if (os::static_capability_is_smartphone())
        btn_logo->set_visible(false);
}

void AboutControls::show_logo() {
    const skinner::Properties& properties = *form->get_skin();
    const skinner::Picture small = logo_picture(properties, portal + L"_LOGO_S");
    const skinner::Picture medium = logo_picture(properties, portal + L"_LOGO_M");

    skinner::Point room = frm_logo->get_size();
    // A size of 0 by 0 would reject every medium logo, so the design size is used instead.
    if (room.x == 0 && room.y == 0)
        room = frm_logo->get_design_size();
    const platform::Size m = medium.size();
    // Both dimensions must fit: in a room of 120 by 40, a medium logo of 100 by 50 gives way to
    // the small one, which is used without being measured.
    const bool medium_fits = medium.is_loaded() && m.cx <= room.x && m.cy <= room.y;
    const skinner::Picture& chosen = medium_fits ? medium : small;
    if (chosen.is_loaded()) {
        frm_logo->set_picture(chosen);
    } else {
        frm_logo->set_visible(false);
        btn_logo->set_visible(false);
    }
}

// The controls go before the form's container they are registered in.
AboutControls::~AboutControls() {
    // Bases are destroyed in reverse order, so Form is still whole while these controls are
    // released.
    btn_zorquin.reset();
    btn_logo.reset();
    frm_logo.reset();
    frm_product.reset();
}

FormAbout::FormAbout(skinner::Form* owner, skinner::Properties* properties,
                     const std::wstring& form_name, skinner::MenuLayer* menus,
                     const std::wstring& product)
    : skinner::Form(owner, properties, form_name, menus),
      AboutControls(this, product),
      menu_main(this, L"MenuMain", skinner::FromForm) {}

FormAbout::~FormAbout() = default;

void FormAbout::on_click(skinner::Control* sender, const skinner::ClickInfo&) {
    if (sender == nullptr)
        return;
    const skinner::Properties& properties = *get_skin();
    // Recognised by its id, as AboutControls keeps no pointer to this button.
    if (sender->get_id() == L"btnOk")
        close();
    if (sender == btn_logo.get()) {
        const std::wstring key = portal + L"_LOGO_URL";
        os::open_url(properties.translate(key, key));
    }
    if (sender == btn_zorquin.get()) {
        const std::wstring key = L"Zorquin_URL";
        os::open_url(properties.translate(key, key));
    }
}

void FormAbout::on_command(const std::wstring& command) {
    if (command != L"#ScreenResolution#")
        return;
    skinner::Properties& properties = *get_skin();
    properties.load_skin_and_language(properties.get_skin_path(), properties.get_language_path(),
                                      current_screen_size());
}

void FormAbout::reload() {
    // Comes first, because show_logo measures frmLOGO and needs its size from after the reload.
    skinner::Form::reload();
    frm_product->set_text(product_line);
    show_logo();
}

bool FormAbout::on_key_down(skinner::KeyCode key) {
    // The base sees the key first, so Escape closes the form only when nothing there has used it.
    if (skinner::Form::on_key_down(key))
        return true;
    if (key != skinner::KEY_ESCAPE)
        return false;
    close();
    return true;
}

void show_about_form(skinner::Form* owner) {
    auto properties = std::make_unique<skinner::Properties>();
    properties->load_skin_and_language(kDialogsSkin, owner->get_skin()->get_language_path(),
                                       current_screen_size());
    auto about = std::make_unique<FormAbout>(owner, properties.get(), L"About",
                                             owner->get_menu_layer(), kProductLine);
    about->do_modal();
    // The form was given a plain pointer to properties, so it must be gone before they are.
    about.reset();
    properties.reset();
}

}  // namespace dialogs
