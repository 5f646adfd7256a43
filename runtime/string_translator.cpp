/*
 * Parses a language file into a key-to-text table and answers lookups from it. load() opens the
 * file, has read_text_wide() decode it and passes the text to parse(), which fills table_ entry by
 * entry. Nothing here clears the table, so loading a second file merges it over the first.
 */
#include "runtime/string_translator.h"

#include "platform/text_encoding.h"
#include "runtime/file.h"
#include "runtime/text_file.h"

namespace liba {
namespace {

bool is_space(wchar_t c) {
    return platform::is_space_char(c);
}
bool is_line_end(wchar_t c) {
    return c == L'\r' || c == L'\n';
}

}  // namespace

bool StringTranslator::load(const std::wstring& path) {
    os::File file(path, os::File::kRead);
    if (file.has_errors())
        return false;
    parse(read_text_wide(file));
    file_name_ = path;
    return true;
}

void StringTranslator::parse(const std::wstring& text) {
    const size_t end = text.size();
    size_t p = 0;
    while (p < end) {
        while (p < end && is_space(text[p]))
            ++p;
        if (p == end)
            break;
        const size_t key_start = p;
        while (p < end && !is_space(text[p]))
            ++p;
        std::wstring key = text.substr(key_start, p - key_start);
        const bool comment = key.size() >= 2 && key[0] == L'/' && key[1] == L'/';
        // p stands just behind the first word; for a comment the value scan below consumes what is
        // left of the line, and nothing is stored.
        if (comment) {
            // The rest of this line only: a comment never reaches into the next line.
        } else if (!key.empty() && key.back() == L'=') {
            // With "exit= Quit" the key becomes "exit" and the value " Quit".
            key.pop_back();  // the value starts right after the "=", blanks included
        } else {
            while (p < end && is_space(text[p]))
                ++p;  // may cross the line end
        }
        const size_t value_start = p;
        while (p < end && !is_line_end(text[p]))
            ++p;
        // A lone "=" leaves an empty key and is dropped.
        if (!comment && !key.empty())
            table_[key] = text.substr(value_start, p - value_start);
    }
}

const std::wstring& StringTranslator::translate(const std::wstring& key,
                                                const std::wstring& default_text) const {
    auto it = table_.find(key);
    return it == table_.end() ? default_text : it->second;
}

}  // namespace liba
