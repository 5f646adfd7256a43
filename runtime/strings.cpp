/*
 * Converts numbers to and from text, and narrow text to and from wide. The to_text() overloads
 * print into a fixed buffer that widened() turns into a wide string. The two parsers share
 * read_prefix() for blanks and sign and then collect digits themselves; parse_double() calls
 * parse_int() for its exponent.
 */
#include "runtime/strings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/text_encoding.h"

namespace liba {
namespace {

// ASCII digits only, since the parsers get a digit's value by subtracting L'0'.
bool is_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// "%f" of a large double has up to 309 digits before the point.
using Printed = char[512];

// n is snprintf's result: negative on failure, otherwise the full length even if the buffer cut
// the text, hence the limit of 511 characters. The longest "%f" text of a finite number, with a
// sign, 309 digits, the point and six decimals, takes 317.
std::wstring widened(const Printed& buffer, int n) {
    if (n <= 0)
        return std::wstring();
    return narrow_to_wide(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

// Blanks and an optional sign. False when nothing follows them.
bool read_prefix(const std::wstring& text, size_t& pos, bool& negative) {
    pos = 0;
    negative = false;
    while (pos < text.size() && platform::is_space_char(text[pos]))
        ++pos;
    if (pos == text.size())
        return false;
    if (text[pos] == L'+' || text[pos] == L'-') {
        negative = text[pos] == L'-';
        ++pos;
        if (pos == text.size())
            return false;
    }
    // On success pos is inside text, so callers may look at text[pos] without a check.
    return true;
}

}  // namespace

std::wstring to_lower(const std::wstring& s) {
    std::wstring out = s;
    for (wchar_t& c : out)
        c = platform::lower_char(c);
    return out;
}

// There is one overload per integer type because the printf format has to match the type of the
// argument.
std::wstring to_text(int number) {
    Printed buffer;
    return widened(buffer, std::snprintf(buffer, sizeof buffer, "%d", number));
}

std::wstring to_text(unsigned number) {
    Printed buffer;
    return widened(buffer, std::snprintf(buffer, sizeof buffer, "%u", number));
}

std::wstring to_text(long number) {
    Printed buffer;
    return widened(buffer, std::snprintf(buffer, sizeof buffer, "%ld", number));
}

std::wstring to_text(unsigned long number) {
    Printed buffer;
    return widened(buffer, std::snprintf(buffer, sizeof buffer, "%lu", number));
}

std::wstring to_text(long long number) {
    Printed buffer;
    return widened(buffer, std::snprintf(buffer, sizeof buffer, "%lld", number));
}

std::wstring to_text(unsigned long long number) {
    Printed buffer;
    return widened(buffer, std::snprintf(buffer, sizeof buffer, "%llu", number));
}

std::wstring to_text(double number) {
    Printed buffer;
    return widened(buffer, std::snprintf(buffer, sizeof buffer, "%f", number));
}

bool parse_int(const std::wstring& text, int& value) {
    size_t pos = 0;
    bool negative = false;
    if (!read_prefix(text, pos, negative))
        return false;
    if (!is_digit(text[pos]))
        return false;
    // Unsigned, so that an overlong number wraps as the phone's 32-bit arithmetic did.
    uint32_t v = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        v = v * 10u + static_cast<uint32_t>(text[pos] - L'0');
        ++pos;
    }
    // Subtracting from 0u negates modulo 2^32: "-5" gives 4294967291, which converts to -5. An
    // overlong "4294967297" has wrapped to 1 here.
    value = static_cast<int>(negative ? 0u - v : v);
    return true;
}

bool parse_double(const std::wstring& text, double& value) {
    size_t pos = 0;
    bool negative = false;
    if (!read_prefix(text, pos, negative))
        return false;
    bool digits = false;
    double v = 0.0;
    while (pos < text.size() && is_digit(text[pos])) {
        v = v * 10.0 + (text[pos] - L'0');
        digits = true;
        ++pos;
    }
    if (pos < text.size() && text[pos] == L'.') {
        ++pos;
        double factor = 0.1;
        while (pos < text.size() && is_digit(text[pos])) {
            v += (text[pos] - L'0') * factor;
            factor *= 0.1;
            digits = true;
            ++pos;
        }
    }
    if (pos < text.size() && (text[pos] == L'e' || text[pos] == L'E')) {
        int exponent = 0;
        // The exponent may have its own sign. "-1.5e2" reaches this point as 1.5, is multiplied by
        // 100 and becomes -150 below.
        if (!parse_int(text.substr(pos + 1), exponent))
            return false;
        v *= std::pow(10.0, exponent);
    }
    value = negative ? -v : v;
    return digits;
}

std::wstring narrow_to_wide(const char* bytes, std::size_t n) {
    if (bytes == nullptr || n == 0)
        return std::wstring();
    return platform::utf8_to_wide(std::string_view(bytes, n));
}

std::string wide_to_narrow(const std::wstring& text) {
    return platform::wide_to_utf8(text);
}

}  // namespace liba
