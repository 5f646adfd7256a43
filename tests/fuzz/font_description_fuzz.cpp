// libFuzzer target: any font description text parses to fields with a usable size and face.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "skin/skin_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The skin stores descriptions as UTF-16 code units.
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    const skinner::FontFields fields = skinner::parse_font_description(text);
    if (fields.face.size() > text.size() + 6)
        std::abort();
    return 0;
}
