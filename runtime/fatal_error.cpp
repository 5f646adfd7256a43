#include "runtime/fatal_error.h"

#include <cstdlib>

#include "platform/audio/wav_file_sink.h"
#include "platform/message_box.h"
#include "runtime/log.h"

namespace os {

void fatal_error(const std::wstring& location, const std::wstring& message) {
    liba::TextOStream<wchar_t>& log = get_log();
    log << L"Gluck: " << message << L" @ " << location << liba::endl;
    log.flush();
    platform::show_message_box(location, message);
    // A sound capture is a file the user asked for: it is left complete and valid.
    platform::WavFileSink::finish_all_for_exit();
    // At once: no destructors or exit handlers, which could run into the broken state.
    std::_Exit(kFatalExitStatus);
}

}  // namespace os
