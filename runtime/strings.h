#pragma once
// Lower-casing, numbers to and from text, and narrow (UTF-8, the "ANSI code page") to wide.
#include <cstddef>
#include <string>
#include <string_view>

namespace liba {

std::wstring to_lower(const std::wstring& s);

std::wstring to_text(int number);                 // "%d"
std::wstring to_text(unsigned number);            // "%u"
std::wstring to_text(long number);                // "%ld"
std::wstring to_text(unsigned long number);       // "%lu"
std::wstring to_text(long long number);           // "%lld"
std::wstring to_text(unsigned long long number);  // "%llu"
std::wstring to_text(double number);              // "%f": 1.0 -> "1.000000"

// Leading blanks, an optional sign, decimal digits; the rest of the text is ignored. On
// failure (no digit) value is unchanged.
bool parse_int(const std::wstring& text, int& value);
// As parse_int, then an optional fraction and exponent ("-1.5e2", ".5", "1."). On failure
// value is unchanged for an empty or blank text, a lone sign and a malformed exponent ("1e"),
// and 0.0 (negated after "-") when no digit was found ("abc", ".").
bool parse_double(const std::wstring& text, double& value);

// UTF-8 bytes to wide text; invalid bytes become U+FFFD. n = 0 gives the empty string.
std::wstring narrow_to_wide(const char* bytes, std::size_t n);
inline std::wstring narrow_to_wide(std::string_view bytes) {
    return narrow_to_wide(bytes.data(), bytes.size());
}
// Wide text to UTF-8 (for printing and the platform layer).
std::string wide_to_narrow(const std::wstring& text);

}  // namespace liba
