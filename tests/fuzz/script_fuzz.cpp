// libFuzzer target: any headless script parses to commands or to an error on one of its lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/headless/script.h"

// Parses the bytes as a Pocket PC script and aborts when the answer breaks the parser's promise:
// an error has a message, and errors and commands alike name a line that the text has.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    // One more than the line feeds: "a\nb\n" counts as three lines, so an error reported after the
    // final line feed is still in range.
    int lines = 1;
    for (char c : source)
        lines += c == '\n';
    const auto result = platform::headless::parse_script(source, platform::DeviceKind::PocketPC);
    if (const auto* error = std::get_if<platform::headless::ScriptError>(&result)) {
        if (error->line < 1 || error->line > lines || error->message.empty())
            std::abort();
        return 0;
    }
    for (const auto& command : std::get<std::vector<platform::headless::ScriptCommand>>(result)) {
        if (command.line < 1 || command.line > lines)
            std::abort();
    }
    return 0;
}
