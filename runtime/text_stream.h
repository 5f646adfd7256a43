#pragma once
// Text output with chained insertions: texts unchanged, numbers as printf would ("%d", "%f"
// with six decimals), liba::endl as a single line feed. Streams write each insertion at once
// and only flush when asked.
#include <cstdint>
#include <string>
#include <string_view>

namespace liba {

template <typename Char>
class TextOStream;

template <>
class TextOStream<wchar_t> {
public:
    virtual ~TextOStream() = default;
    virtual void write(const wchar_t* begin, const wchar_t* end) = 0;
    virtual void flush() = 0;
};

template <typename Char>
class TextOStreamEmpty;

// Swallows everything: the log while it is switched off.
template <>
class TextOStreamEmpty<wchar_t> : public TextOStream<wchar_t> {
public:
    void write(const wchar_t*, const wchar_t*) override {}
    void flush() override {}
};

struct EndLine {};
inline constexpr EndLine endl{};

using WTextOStream = TextOStream<wchar_t>;

WTextOStream& operator<<(WTextOStream& out, const wchar_t* text);  // null: nothing
WTextOStream& operator<<(WTextOStream& out, const std::wstring& text);
WTextOStream& operator<<(WTextOStream& out, std::wstring_view text);
// One character as text (without this it would print as a number).
WTextOStream& operator<<(WTextOStream& out, wchar_t character);
// Narrow (UTF-8) text, widened.
WTextOStream& operator<<(WTextOStream& out, const char* text);
WTextOStream& operator<<(WTextOStream& out, const std::string& text);
WTextOStream& operator<<(WTextOStream& out, int number);                 // %d
WTextOStream& operator<<(WTextOStream& out, unsigned number);            // %u
WTextOStream& operator<<(WTextOStream& out, long number);                // %ld
WTextOStream& operator<<(WTextOStream& out, unsigned long number);       // %lu
WTextOStream& operator<<(WTextOStream& out, long long number);           // %lld
WTextOStream& operator<<(WTextOStream& out, unsigned long long number);  // %llu
WTextOStream& operator<<(WTextOStream& out, double number);              // %f
WTextOStream& operator<<(WTextOStream& out, EndLine);                    // "\n"

}  // namespace liba
