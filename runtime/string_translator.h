#pragma once
// The translation table of user-visible texts, read from a language file (UTF-16LE with FF FE,
// or UTF-8 text). Each line is a key (the first word), blanks and the translation (the rest of
// the line); "key=" keeps everything after the "=", blanks included; lines whose first word
// starts with "//" are comments. Not locked: the main thread reads and replaces it.
#include <map>
#include <string>

namespace liba {

class StringTranslator {
public:
    StringTranslator() = default;
    // A failed load leaves the table empty.
    explicit StringTranslator(const std::wstring& path) { load(path); }
    virtual ~StringTranslator() = default;

    // Adds the file's entries (a repeated key replaces the earlier translation) and remembers
    // path. False, with the table untouched, only when the file cannot be opened.
    bool load(const std::wstring& path);

    // The translation of key, or default_text itself (the caller's object) when there is none.
    const std::wstring& translate(const std::wstring& key, const std::wstring& default_text) const;
    // The common form: an untranslated key is shown unchanged. A copy, so that a temporary key
    // cannot leave a dangling reference.
    std::wstring translate(const std::wstring& key) const { return translate(key, key); }

    // The path of the file last loaded, as the caller gave it; empty when none was loaded.
    const std::wstring& get_file_name() const { return file_name_; }
    const std::map<std::wstring, std::wstring>& get_table() const { return table_; }

    // Parses language-file text into the table (what load does after reading the file).
    void parse(const std::wstring& text);

private:
    std::map<std::wstring, std::wstring> table_;
    std::wstring file_name_;
};

}  // namespace liba
