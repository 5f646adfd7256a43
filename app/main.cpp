// The metronome program: starts the emulated device, then the entry routine.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/metronome_main.h"
#include "platform/backend.h"
#include "runtime/strings.h"

namespace {

constexpr const char* kUsage =
    "usage: metronome [ARGUMENT...]\n"
    "A metronome on an emulated phone screen. While one runs, a second start hands its\n"
    "arguments to it and ends.\n"
    "  --help     print this text and end\n"
    "  --version  print the version and end\n"
    "Environment: METRONOME_BACKEND (sdl, headless), METRONOME_DEVICE (the phone profile),\n"
    "METRONOME_ZOOM (1 to 8), METRONOME_AUDIO (sdl, null, wav:PATH), METRONOME_SCRIPT.\n"
    "Keys: arrows; Enter = Action; Escape = Back; F1, F2 = soft keys; Space = Play/Stop;\n"
    "Page Up/Down = tempo by 10; Ctrl+plus, Ctrl+minus, Ctrl+0 = window zoom.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered here, before the device starts: no window, no sound, nothing handed over.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("metronome " METRONOME_VERSION);
            return 0;
        }
    }
    platform::start_device(platform::program_backends());
    // The phone hands the command line over as one text.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    const int status = metronome_main(liba::narrow_to_wide(line));
    // A failed script command or sound capture ends the run with an error too.
    const int device_status = platform::stop_device();
    return status != 0 ? status : device_status;
}
