/*
 * Runs one session of the program from start to exit. A second start hands over its command line
 * and leaves early; otherwise skin and language are chosen, the form is built on them, the stored
 * tempo, pattern and volume go in through its setters, and do_modal blocks until the form is done.
 * The values are then read back from the live form and properties and stored.
 */
#include "app/metronome_main.h"

#include <cstdint>
#include <memory>

#include "app/form_main_metronome.h"
#include "app/skin_finder.h"
#include "menu/menu_layer.h"
#include "runtime/application.h"
#include "runtime/paths.h"
#include "runtime/registry.h"
#include "runtime/strings.h"
#include "skin/properties.h"

int metronome_main(const std::wstring& command_line) {
    os::Application application;
    // Soft keys, menus and the native looks of buttons for every form; it outlives them all.
    skinner::NativeMenuLayer menus;
    const std::wstring settings_key = os::vendor_key(L"HKEY_CURRENT_USER", L"Metronome");
    os::reg_write_dword(os::vendor_key(L"HKEY_CURRENT_USER"), L"Log", uint32_t{1});
    if (application.show_running_instance_open_bracket(command_line, kApplicationIdentity)) {
        // 1 tells the caller that the running instance could not be reached.
        return application.running_instance_unreachable() ? 1 : 0;
    }
    {
        auto properties = std::make_unique<skinner::Properties>();
        std::wstring skin;
        std::wstring language;
        os::reg_read_string(settings_key, L"Skin", skin);
        // A first start speaks the user's language; a stored choice is the user's own.
        if (!os::reg_read_string(settings_key, L"Language", language) || language.empty())
            language = language_for_locale(find_language_files(), user_locale());
        choose_skin(*properties, skin);
        // Must precede the form: if no skin was loaded the path is empty, and this raises a fatal
        // error.
        report_when_no_skin_fits(*properties);
        choose_language(*properties, language);

        auto form = std::make_unique<FormMainMetronome>(nullptr, properties.get(), &menus);
        application.show_running_instance_close_bracket();

        // These values stand when a read stores nothing.
        int32_t tempo = 60;
        int32_t pattern = 0;
        std::wstring volume_text;
        double volume = 1.0;
        os::reg_read_dword(settings_key, L"TempoBPM", tempo);
        os::reg_read_dword(settings_key, L"Pattern", pattern);
        os::reg_read_string(settings_key, L"Volume", volume_text);
        liba::parse_double(volume_text, volume);

        // The setters bring stored values into range: a tempo of 500 becomes 240 and a pattern of
        // 9 becomes 1, and the adjusted values are what is written at exit.
        form->set_tempo(tempo);
        form->set_pattern(pattern);
        form->set_volume(volume);
        form->do_modal();

        os::reg_write_dword(settings_key, L"TempoBPM", static_cast<uint32_t>(form->get_tempo()));
        os::reg_write_dword(settings_key, L"Pattern", static_cast<uint32_t>(form->get_pattern()));
        os::reg_write_string(settings_key, L"Volume", liba::to_text(form->get_volume()));
        os::reg_write_string(settings_key, L"Skin", os::path_title(properties->get_skin_path()));
        os::reg_write_string(settings_key, L"Language",
                             os::path_title(properties->get_language_path()));
        // The properties must outlive the form, which uses them without owning them.
        form.reset();
        properties.reset();
    }
    return 0;
}
