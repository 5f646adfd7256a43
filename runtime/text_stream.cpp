/*
 * Turns each inserted value into wide text and hands it to the stream's virtual write() as one
 * begin/end range. The operators end in put(), except that a null pointer writes nothing; narrow
 * text and numbers are converted first. Each returns the stream it was given, so insertions chain.
 */
#include "runtime/text_stream.h"

#include <cstring>

#include "runtime/strings.h"

namespace liba {
namespace {

WTextOStream& put(WTextOStream& out, std::wstring_view text) {
    // The range often lies in a temporary string that dies after the insertion, so write() must
    // use or copy the characters before it returns.
    out.write(text.data(), text.data() + text.size());
    return out;
}

}  // namespace

WTextOStream& operator<<(WTextOStream& out, const wchar_t* text) {
    // Null is tested first because building a view from a pointer reads through it to find the
    // length.
    return text == nullptr ? out : put(out, std::wstring_view(text));
}
WTextOStream& operator<<(WTextOStream& out, const std::wstring& text) {
    return put(out, text);
}
WTextOStream& operator<<(WTextOStream& out, std::wstring_view text) {
    return put(out, text);
}
WTextOStream& operator<<(WTextOStream& out, wchar_t character) {
    return put(out, std::wstring_view(&character, 1));
}
WTextOStream& operator<<(WTextOStream& out, const char* text) {
    return text == nullptr ? out : put(out, narrow_to_wide(text, std::strlen(text)));
}
WTextOStream& operator<<(WTextOStream& out, const std::string& text) {
    // The stored length counts here, so a zero byte does not end the text as it does for const
    // char*.
    return put(out, narrow_to_wide(text));
}
WTextOStream& operator<<(WTextOStream& out, int number) {
    return put(out, to_text(number));
}
WTextOStream& operator<<(WTextOStream& out, unsigned number) {
    return put(out, to_text(number));
}
WTextOStream& operator<<(WTextOStream& out, long number) {
    return put(out, to_text(number));
}
WTextOStream& operator<<(WTextOStream& out, unsigned long number) {
    return put(out, to_text(number));
}
WTextOStream& operator<<(WTextOStream& out, long long number) {
    return put(out, to_text(number));
}
WTextOStream& operator<<(WTextOStream& out, unsigned long long number) {
    return put(out, to_text(number));
}
WTextOStream& operator<<(WTextOStream& out, double number) {
    return put(out, to_text(number));
}
WTextOStream& operator<<(WTextOStream& out, EndLine) {
    return put(out, L"\n");
}

}  // namespace liba
