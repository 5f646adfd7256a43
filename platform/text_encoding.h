#pragma once
// Conversions between wide strings (UTF-32 wchar_t on Linux) and the byte forms of files:
// UTF-8 (paths, narrow text) and UTF-16LE (skins, language files, the log).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Invalid or truncated sequences become U+FFFD, one per bad byte.
std::wstring utf8_to_wide(std::string_view bytes);
// The one character at bytes[i] (i < size), advancing i past it; nullopt with i unchanged on an
// invalid or truncated sequence (overlong, encoded surrogate, > U+10FFFF), for readers that
// must reject malformed text rather than replace it.
std::optional<wchar_t> utf8_char(std::string_view bytes, std::size_t& i);
// Characters that are not valid code points (lone surrogates, > U+10FFFF) become U+FFFD.
std::string wide_to_utf8(std::wstring_view text);

// UTF-8 where the bytes are UTF-8, Windows-1252 for every byte that is not (ANSI text, as
// hand-edited and imported REGEDIT4 files are): nothing of the bytes is lost.
std::wstring utf8_or_windows1252_to_wide(std::string_view bytes);

// Host file names and paths are bytes, usually but not always UTF-8 (a name written in Latin-1
// by an older system). They become wide strings and back without loss: valid UTF-8 decodes as
// usual, and every other byte b becomes the lone surrogate U+DC00 + b (U+DC80..U+DCFF), which
// wide_to_host_name turns back into that byte. Other characters are encoded as wide_to_utf8 does.
std::wstring host_name_to_wide(std::string_view bytes);
std::string wide_to_host_name(std::wstring_view text);

// count UTF-16LE units from bytes; surrogate pairs are joined, lone surrogates kept as they are.
std::wstring utf16le_to_wide(const unsigned char* bytes, std::size_t count);
// The same for UTF-16 units already in memory.
std::wstring utf16_to_wide(std::u16string_view units);
// Appends text as UTF-16LE (surrogate pairs above U+FFFF) to out.
void wide_to_utf16le(std::wstring_view text, std::string& out);
// One character as UTF-16 units, as wide_to_utf16le writes it; returns the count (1 or 2).
int utf16_units(wchar_t c, char16_t units[2]);

// Character classes of the whole Unicode range, independent of the process locale (the C
// locale would only know ASCII): lower case as the phone lower-cased, and white space.
wchar_t lower_char(wchar_t c);
bool is_space_char(wchar_t c);

}  // namespace platform
