#pragma once
// The About form: the product line, a logo the installation can brand, and links to the
// logo's and the maker's web pages. Drawn from the dialogs skin, not the main form's skin.
//
// Branding: "%app_path%/portal.txt" (language-file format) may name a portal in its entry
// "Portal" (default "Zorquin"); the logo pictures and addresses are the translations of
// portal + "_LOGO_S", "_LOGO_M", "_LOGO_URL" and of "Zorquin_URL" in the language in use.
// Main thread only.
#include <memory>
#include <string>

#include "menu/control_menu_main.h"
#include "ui/control_button.h"
#include "ui/control_frame.h"
#include "ui/control_picture.h"
#include "ui/form.h"

namespace dialogs {

inline constexpr wchar_t kDialogsSkin[] = L"%app_path%/skins/dialogs/dialogs.skin";
inline constexpr wchar_t kProductLine[] = L"Metronome v 1.0";

class FormAbout;

// The About form's own controls, created in the About form.
class AboutControls {
public:
    AboutControls(FormAbout* form, const std::wstring& product_line);
    virtual ~AboutControls();

    // Shows the medium logo when it fits "frmLOGO", else the small one; without a logo, hides
    // the logo and its button.
    void show_logo();

    FormAbout* form;  // not owned
    std::unique_ptr<skinner::ControlFrame> frm_product;
    std::unique_ptr<skinner::ControlPicture> frm_logo;
    std::unique_ptr<skinner::ControlButton> btn_logo;
    std::unique_ptr<skinner::ControlButton> btn_zorquin;
    std::wstring product_line;
    std::wstring portal;
};

class FormAbout : public skinner::Form, public AboutControls {
public:
    FormAbout(skinner::Form* owner, skinner::Properties* properties, const std::wstring& form_name,
              skinner::MenuLayer* menus, const std::wstring& product_line);
    ~FormAbout() override;

    void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
    // "#ScreenResolution#": the screen turned; the dialogs skin is loaded again for its size.
    void on_command(const std::wstring& command) override;
    // The form's own reload, then the product line and the logo (its room may have another
    // size) again.
    void reload() override;
    // Back closes the form, as it does every dialog on a phone: a screen without a soft-key
    // bar has no other way out.
    bool on_key_down(skinner::KeyCode key) override;

    skinner::ControlMenuMain menu_main;
};

// Reads the portal name from the branding file; "Zorquin" when it or its entry is missing.
std::wstring read_portal_name(const std::wstring& path);

// Loads the dialogs skin with the owner's language, shows the About form modally and returns
// when it is closed.
void show_about_form(skinner::Form* owner);

}  // namespace dialogs
