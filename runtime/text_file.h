#pragma once
// Reading a whole text stream, telling UTF-16LE (FF FE mark) from narrow (UTF-8) text.
#include <cstdint>
#include <limits>
#include <string>

#include "runtime/streams.h"

namespace liba {

// Reads min(limit, size - position) bytes from the current position. An even count of at
// least 2 bytes that starts with FF FE goes, without the mark, into wide (result true);
// anything else goes unchanged into narrow (result false). An output is only stored when all
// its bytes arrived; a short read stores nothing.
bool read_text(ResourceReader& reader, std::string& narrow, std::wstring& wide,
               uint32_t limit = std::numeric_limits<uint32_t>::max());

// read_text, with narrow text converted by narrow_to_wide after a leading UTF-8 byte-order
// mark (EF BB BF) is dropped. Empty when nothing was read.
std::wstring read_text_wide(ResourceReader& reader,
                            uint32_t limit = std::numeric_limits<uint32_t>::max());

}  // namespace liba
