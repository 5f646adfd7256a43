// Runs the test skin's form as a program would, on whichever backend METRONOME_BACKEND names,
// until the form closes or the device quits. Appends each event the form hears, one a line
// (UTF-8), to the file named by its argument as it comes. The form window's title shows how
// many events came and the last one, so a driver outside can wait for them.
//   METRONOME_BACKEND=headless METRONOME_SCRIPT=s.txt ui-form-runner events.txt
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/backend.h"
#include "platform/screen.h"
#include "platform/text_encoding.h"
#include "tests/ui/ui_test_form.h"
#include "ui/form_impl.h"
#include "ui/menu_layer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui-form-runner EVENTS_FILE\n");
        return 2;
    }
    platform::start_device(platform::program_backends());
    int status = 0;
    {
        skinner::MenuLayer menus;
        skinner::Properties skin;
        skin.load_skin_and_language(ui_test::test_skin_path(), L"", platform::screen_size());
        ui_test::UiTestForm form(&menus, &skin);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        auto show_count = [&form] {
            form.get_impl()->set_title(L"UiTest events=" + std::to_wstring(form.events.size()) +
                                       L" last=" +
                                       (form.events.empty() ? L"-" : form.events.back()));
        };
        form.event_hook = [&] {
            out << platform::wide_to_utf8(form.events.back()) << "\n" << std::flush;
            show_count();
        };
        show_count();
        form.do_modal();
        status = out ? 0 : 1;
    }
    platform::stop_device();
    return status;
}
