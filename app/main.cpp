// The metronome program: starts the emulated device, then the entry routine.
#include <string>

#include "app/metronome_main.h"
#include "platform/backend.h"
#include "runtime/strings.h"

int main(int argc, char** argv) {
    platform::start_device();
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
