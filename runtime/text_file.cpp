/*
 * Reads what is left of a stream and sorts it by its first two bytes into UTF-16LE or narrow text.
 * read_text() does the sorting and tells the kind by its result, while read_text_wide() converts
 * the narrow kind so that its callers get wide text either way. Short reads are repeated by
 * read_exactly() until the count is reached.
 */
#include "runtime/text_file.h"

#include <algorithm>

#include "platform/text_encoding.h"
#include "runtime/strings.h"

namespace liba {
namespace {

bool read_exactly(ResourceReader& reader, char* buffer, uint32_t n) {
    uint32_t done = 0;
    while (done < n) {
        // read() takes a signed 32-bit count, so one request is capped at 2^30 bytes.
        const int32_t chunk = static_cast<int32_t>(std::min<uint32_t>(n - done, 1u << 30));
        const int32_t r = reader.read(buffer + done, chunk);
        if (r <= 0)
            return false;
        done += static_cast<uint32_t>(r);
    }
    return true;
}

}  // namespace

bool read_text(ResourceReader& reader, std::string& narrow, std::wstring& wide, uint32_t limit) {
    const uint32_t size = reader.get_size();
    const uint32_t position = reader.tell();
    // A position beyond the end counts as nothing left; the plain unsigned subtraction would wrap
    // to a huge size.
    const uint32_t n = std::min(limit, size > position ? size - position : 0u);
    if (n % 2 != 0 || n < 2) {
        std::string bytes(n, '\0');
        if (n > 0 && read_exactly(reader, bytes.data(), n))
            narrow = std::move(bytes);
        return false;
    }
    char mark[2];
    if (!read_exactly(reader, mark, 2))
        return false;
    std::string rest(n - 2, '\0');
    const bool complete = read_exactly(reader, rest.data(), n - 2);
    if (static_cast<unsigned char>(mark[0]) == 0xFF &&
        static_cast<unsigned char>(mark[1]) == 0xFE) {
        // The mark alone decides the result, so a short read still returns true, with wide as the
        // caller left it.
        if (complete) {
            wide = platform::utf16le_to_wide(reinterpret_cast<const unsigned char*>(rest.data()),
                                             rest.size() / 2);
        }
        return true;
    }
    if (complete)
        narrow = std::string(mark, 2) + rest;
    return false;
}

std::wstring read_text_wide(ResourceReader& reader, uint32_t limit) {
    std::string narrow;
    std::wstring wide;
    if (read_text(reader, narrow, wide, limit))
        return wide;
    // A UTF-8 byte-order mark is no character of the text (editors on Windows write one).
    if (narrow.starts_with("\xEF\xBB\xBF"))
        narrow.erase(0, 3);
    return narrow_to_wide(narrow);
}

}  // namespace liba
