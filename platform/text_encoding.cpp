/*
 * Converts between wide strings and UTF-8, Windows-1252 and UTF-16LE bytes. The three decoders of
 * narrow text share one loop that asks utf8_char for the next character and differ just in what
 * they substitute for a byte it refuses. Both UTF-16 readers go through join_units, and the UTF-16
 * writer gets its units from utf16_units. Character classification uses a C.UTF-8 locale object
 * made once, so no call here changes the process locale.
 */
#include "platform/text_encoding.h"

#include <locale.h>
#include <wctype.h>
#include <clocale>
#include <cwctype>

namespace platform {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;
// A byte of a host name that is not UTF-8 is this plus the byte (only 0x80..0xFF occur).
constexpr uint32_t kEscapedByte = 0xDC00;

bool is_surrogate(uint32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// count UTF-16 units, unit_at(i) giving each: surrogate pairs joined, lone surrogates kept.
template <class UnitAt>
std::wstring join_units(size_t count, UnitAt unit_at) {
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t unit = unit_at(i);
        // The i + 1 < count test stops a high surrogate at the very end from reading past the
        // input; it is kept as it is.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const uint32_t next = unit_at(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                out.push_back(
                    static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(unit));
    }
    return out;
}

// Created on first use and kept for the life of the process. newlocale returns null on failure, so
// callers must test the result before using it.
locale_t unicode_locale() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

// Windows-1252 for the bytes 0x80..0x9F; the five it leaves undefined map to the C1 controls,
// as Windows maps them. 0xA0..0xFF are Latin-1.
wchar_t windows1252(unsigned char b) {
    static const char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return b >= 0x80 && b <= 0x9F ? static_cast<wchar_t>(kHigh[b - 0x80]) : static_cast<wchar_t>(b);
}

}  // namespace

// The lead byte fixes the length, its payload bits and the smallest code that length may hold;
// each continuation byte then adds six bits. Example: E2 82 AC goes 0x2, 0x82, 0x20AC.
std::optional<wchar_t> utf8_char(std::string_view bytes, std::size_t& i) {
    const size_t n = bytes.size();
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
        ++i;
        return static_cast<wchar_t>(b0);
    }
    int length = 0;
    uint32_t code = 0;
    uint32_t min = 0;
    // C0 and C1 could start nothing but overlong forms, and F5 upwards would pass U+10FFFF. These
    // and stray continuation bytes leave length at 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, code = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, code = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, code = b0 & 0x07, min = 0x10000;
    }
    // Must come before the loop, which reads length - 1 further bytes without a bounds check.
    if (length == 0 || i + static_cast<size_t>(length) > n)
        return std::nullopt;
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (b & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 (overlong), ED A0 80 (U+D800) and F4 90 80
    // 80 (0x110000).
    if (code < min || code > 0x10FFFF || is_surrogate(code))
        return std::nullopt;
    i += static_cast<size_t>(length);
    return static_cast<wchar_t>(code);
}

// UTF-8, with each byte that starts no character turned into a character by invalid(byte).
template <typename Invalid>
std::wstring decode_utf8(std::string_view bytes, Invalid invalid) {
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        if (const std::optional<wchar_t> c = utf8_char(bytes, i)) {
            out.push_back(*c);
        } else {
            // One byte is consumed, not the whole failed sequence, so good text right after it
            // survives: E2 41 gives invalid(E2) and then 'A'.
            out.push_back(invalid(static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return out;
}

std::wstring utf8_to_wide(std::string_view bytes) {
    return decode_utf8(bytes, [](unsigned char) { return kReplacement; });
}

std::wstring utf8_or_windows1252_to_wide(std::string_view bytes) {
    return decode_utf8(bytes, [](unsigned char b) { return windows1252(b); });
}

// The escapes cannot be confused with decoded text, because utf8_char refuses encoded surrogates.
std::wstring host_name_to_wide(std::string_view bytes) {
    return decode_utf8(bytes,
                       [](unsigned char b) { return static_cast<wchar_t>(kEscapedByte + b); });
}

// Encodes the stretches between escaped bytes with wide_to_utf8 and puts the raw bytes in between.
// Example: 'a', U+DCE9, 'b' becomes 61 E9 62.
std::string wide_to_host_name(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    size_t run = 0;  // the first character not yet encoded
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint32_t>(text[i]);
        // Surrogates outside U+DC80..U+DCFF stay in the run, so wide_to_utf8 turns them into
        // U+FFFD.
        if (c < kEscapedByte + 0x80 || c > kEscapedByte + 0xFF)
            continue;
        out += wide_to_utf8(text.substr(run, i - run));
        out.push_back(static_cast<char>(c - kEscapedByte));
        run = i + 1;
    }
    // The tail after the last escape; when the text ends with one, run equals the size and substr
    // gives an empty view.
    out += wide_to_utf8(text.substr(run));
    return out;
}

std::string wide_to_utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        auto c = static_cast<uint32_t>(ch);
        // Replaced before the length is chosen, so the branches below see valid code points.
        // U+FFFD itself takes the three-byte branch.
        if (c > 0x10FFFF || is_surrogate(c))
            c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Example: U+00E9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Reads 2 * count bytes, so count is in units, not bytes. Going byte by byte needs no alignment
// and does not depend on the host's byte order.
std::wstring utf16le_to_wide(const unsigned char* bytes, std::size_t count) {
    return join_units(count, [bytes](size_t i) {
        return static_cast<uint32_t>(bytes[2 * i] | (static_cast<uint32_t>(bytes[2 * i + 1]) << 8));
    });
}

std::wstring utf16_to_wide(std::u16string_view units) {
    return join_units(units.size(), [units](size_t i) { return static_cast<uint32_t>(units[i]); });
}

// units[1] is left unset when 1 is returned. Unlike wide_to_utf8, lone surrogates pass through
// unchanged, so they survive a round trip through UTF-16.
int utf16_units(wchar_t ch, char16_t units[2]) {
    auto c = static_cast<uint32_t>(ch);
    if (c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x10000) {
        units[0] = static_cast<char16_t>(c);
        return 1;
    }
    // Leaves 20 bits, ten for each half. Example: U+1F600 gives 0xF600, hence D83D and DE00.
    c -= 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (c >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

void wide_to_utf16le(std::wstring_view text, std::string& out) {
    for (wchar_t ch : text) {
        char16_t units[2];
        const int n = utf16_units(ch, units);
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<char>(units[i] & 0xFF));
            out.push_back(static_cast<char>(units[i] >> 8));
        }
    }
}

// Without the Unicode locale this falls back to the current C locale, as is_space_char does.
wchar_t lower_char(wchar_t c) {
    const locale_t loc = unicode_locale();
    const auto w = static_cast<wint_t>(c);
    return static_cast<wchar_t>(loc != static_cast<locale_t>(nullptr) ? towlower_l(w, loc)
                                                                      : std::towlower(w));
}

bool is_space_char(wchar_t c) {
    const locale_t loc = unicode_locale();
    const auto w = static_cast<wint_t>(c);
    return (loc != static_cast<locale_t>(nullptr) ? iswspace_l(w, loc) : std::iswspace(w)) != 0;
}

}  // namespace platform
