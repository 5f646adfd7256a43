#pragma once
// The loaded skin and the language table, and the typed property getters every form and
// control reads through.
//
// One skinner::Properties lives for the whole run (the entry routine owns it; forms and
// containers keep a pointer). It is used on the user-interface thread only.
//
// Lookups of a missing skin, form, control or kind are fatal (os::fatal_error with the report
// key as caption: "report_no_skin", "report_no_form", "report_no_control"). A missing
// property is not: the getter returns the caller's default, which is never scaled or
// translated.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "runtime/string_translator.h"
#include "skin/color.h"
#include "skin/cursor.h"
#include "skin/font.h"
#include "skin/picture.h"
#include "skin/skin_reader.h"

namespace skinner {

// What form selection and scale choice need to know of the device.
struct DeviceInfo {
    platform::Size work_area;  // without the input panel
    bool smartphone = true;
};
// The emulated device's answers (screen queries of the window layer).
DeviceInfo current_device_info();

// One loaded skin: the file's bytes, scale, pictures, fonts and lookup caches. Immutable after
// construction apart from the caches.
class PropertiesImpl : public liba::StringTranslator {
public:
    // An empty object: every lookup reports a missing skin.
    PropertiesImpl();
    // Loads skin_path (a plain file, or the first "*.skin" entry of a stored ZIP archive) for a
    // screen of that size. Never throws; an unusable file gives an invalid skin.
    PropertiesImpl(const std::wstring& skin_path, platform::Size screen);
    PropertiesImpl(const std::wstring& skin_path, platform::Size screen, const DeviceInfo& device);
    ~PropertiesImpl() override;
    PropertiesImpl(const PropertiesImpl&) = delete;
    PropertiesImpl& operator=(const PropertiesImpl&) = delete;

    bool is_valid() const { return valid_; }
    const std::wstring& get_skin_path() const { return skin_path_; }
    int32_t get_scale() const { return scale_; }
    const SkinReader& reader() const { return reader_; }

    // The FormNode selected for the requested name (widest fitting form whose name begins
    // with it). Fatal when the skin is invalid or nothing fits.
    uint32_t find_form(std::wstring_view form_name);
    // Whether the skin is valid and find_form would find a form for that name; never fatal.
    bool has_form(std::wstring_view form_name);
    // With a form name: the control's node in the selected form (fatal when missing). With an
    // empty form name: the kind named control_name; 0 when control_name is empty too.
    uint32_t find_node(std::wstring_view form_name, std::wstring_view control_name);
    uint32_t get_control_count(std::wstring_view form_name);
    // (control name, kind name) of the selected form's creation list entry.
    std::pair<std::wstring, std::wstring> get_creation_entry(std::wstring_view form_name,
                                                             uint32_t index);

    // The skin's own list: one whole-bitmap picture per picture name, one font per font
    // description, in string-list order.
    const std::vector<Picture>& pictures() const { return pictures_; }
    const std::vector<Font>& fonts() const { return fonts_; }
    // The forms listing of the last selection ("+name Size=... Devices=..." lines).
    const std::wstring& forms_list() const { return forms_list_; }

private:
    void load(const DeviceInfo& device);
    // The selection of find_form, cached; 0 when no form fits.
    uint32_t select_form(std::wstring_view form_name);
    void choose_scale();
    [[noreturn]] void report_no_skin() const;

    platform::Size work_area_;
    platform::Size screen_;
    bool smartphone_ = true;
    std::vector<uint8_t> data_;
    SkinReader reader_;
    bool valid_ = false;
    std::vector<Picture> pictures_;
    std::vector<Font> fonts_;
    std::wstring last_form_name_;
    uint32_t last_form_ = 0;
    std::wstring last_control_name_;
    uint32_t last_control_ = 0;
    std::wstring last_kind_name_;
    uint32_t last_kind_ = 0;
    std::wstring skin_path_;
    int32_t scale_ = 1;
    std::wstring forms_list_;
};

// The facade: the current skin and the current translator, replaced as wholes.
class Properties {
public:
    Properties();
    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // A new translator from language_path (kept even when the file is missing), then
    // load_skin.
    void load_skin_and_language(const std::wstring& skin_path, const std::wstring& language_path,
                                platform::Size screen);
    // Replaces the skin, then notifies.
    void load_skin(const std::wstring& skin_path, platform::Size screen);
    // Replaces the skin with one already built (for a chosen device), then notifies.
    void install(std::unique_ptr<PropertiesImpl> impl);
    // Replaces the translator and notifies when the file loads; false keeps the old one.
    bool load_language(const std::wstring& language_path);

    const std::wstring& get_skin_path() const { return impl_->get_skin_path(); }
    // The language file last loaded successfully; empty when none.
    const std::wstring& get_language_path() const;
    // The translation of key, or def when the language has none.
    const std::wstring& translate(const std::wstring& key, const std::wstring& def) const;

    PropertiesImpl& impl() const { return *impl_; }
    const liba::StringTranslator& translator() const { return *translator_; }

    // Called after every replacement of the skin or the language, with this facade; the
    // toolkit installs it to reload every live form that uses the facade. Process-wide.
    using ChangeHandler = std::function<void(Properties&)>;
    static void set_change_handler(ChangeHandler handler);

private:
    void notify();

    std::unique_ptr<PropertiesImpl> impl_;
    std::unique_ptr<liba::StringTranslator> translator_;
};

// Whether the file at skin_path (plain or in a ZIP) has a valid header, the skin name (any when
// empty) and fits this device and screen. Reads only the 540 header bytes.
bool skin_suits_device(const std::wstring& skin_path, std::wstring_view skin_name,
                       platform::Size screen);
bool skin_suits_device(const std::wstring& skin_path, std::wstring_view skin_name,
                       platform::Size screen, const DeviceInfo& device);

// The screen sizes the header of the skin at skin_path was drawn for (its resolution table,
// without unused entries); empty when the header cannot be read or is not valid.
std::vector<platform::Size> skin_screen_sizes(const std::wstring& skin_path);

// Whether the whole file at skin_path (plain or in a ZIP) passes the checks a load makes of its
// data: a skin cut short or damaged behind a good header fails here. Reads the whole skin.
bool skin_file_is_valid(const std::wstring& skin_path);

// Control-level getters. form empty: control names a kind. Values found in the skin are
// scaled (points, int_scaled, picture corners) or translated (strings) as their names say.
Color get_color(const Properties& p, std::wstring_view form, std::wstring_view control,
                std::wstring_view property, Color def);
std::wstring get_string(const Properties& p, std::wstring_view form, std::wstring_view control,
                        std::wstring_view property, const std::wstring& def);
int32_t get_int_scaled(const Properties& p, std::wstring_view form, std::wstring_view control,
                       std::wstring_view property, int32_t def);
int32_t get_int(const Properties& p, std::wstring_view form, std::wstring_view control,
                std::wstring_view property, int32_t def);
platform::Point get_point(const Properties& p, std::wstring_view form, std::wstring_view control,
                          std::wstring_view property, platform::Point def);
// The cursor named by the untranslated string ("HAND", ...); def when absent or unknown.
CursorId get_cursor_id(const Properties& p, std::wstring_view form, std::wstring_view control,
                       std::wstring_view property, CursorId def);
Picture get_picture(const Properties& p, std::wstring_view form, std::wstring_view control,
                    std::wstring_view property, const Picture& def);
Font get_font(const Properties& p, std::wstring_view form, std::wstring_view control,
              std::wstring_view property, const Font& def);

// Form-level getters: the form's own node.
int32_t get_form_int(const Properties& p, std::wstring_view form, std::wstring_view property,
                     int32_t def);
platform::Point get_form_point(const Properties& p, std::wstring_view form,
                               std::wstring_view property, platform::Point def);
Picture get_form_picture(const Properties& p, std::wstring_view form, std::wstring_view property,
                         const Picture& def);

// Reports a property the skin must not set. Reads it with get_int(form, control) and default
// 199901; any other value logs "Unsupported: " + text and calls show_box("Unsupported", text).
// report_form / report_control are the names the text shows (the container's form name; an
// empty control name for a control read from a kind). Returns whether it reported.
using MessageBoxFn = std::function<void(const std::wstring& caption, const std::wstring& text)>;
bool check_unsupported_count(const Properties& p, std::wstring_view form, std::wstring_view control,
                             std::wstring_view property, std::wstring_view report_form,
                             std::wstring_view report_control, const MessageBoxFn& show_box);

}  // namespace skinner
