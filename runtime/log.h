#pragma once
// The diagnostic log: "%app_full_name%.txt" beside the program, UTF-16LE with FF FE and LF
// line ends, written only while the DWORD "Log" under HKEY_CURRENT_USER\Software\Zorquin is
// non-zero.
//
//   os::get_log() << L"Skin loaded " << count << liba::endl;
#include <string>

#include "runtime/critical_section.h"
#include "runtime/file.h"
#include "runtime/text_stream.h"

namespace os {

template <typename Char>
class TextOStreamFile;

// Owns a file created (or emptied) at construction, starting with FF FE. Characters are
// written as UTF-16LE (two bytes each, surrogate pairs above U+FFFF).
template <>
class TextOStreamFile<wchar_t> : public liba::TextOStream<wchar_t> {
public:
    explicit TextOStreamFile(const std::wstring& path);
    ~TextOStreamFile() override;
    void write(const wchar_t* begin, const wchar_t* end) override;
    void flush() override;

    bool has_errors() const { return file_.has_errors(); }

private:
    File file_;
};

template <typename Char>
class Log;

// A file stream whose every write and flush is serialised, so one insertion from one thread
// never interleaves with another's (a line of several insertions may).
template <>
class Log<wchar_t> : public TextOStreamFile<wchar_t> {
public:
    explicit Log(const std::wstring& path) : TextOStreamFile<wchar_t>(path) {}
    void write(const wchar_t* begin, const wchar_t* end) override;
    void flush() override;

private:
    liba::CriticalSection lock_;
};

// The current log stream. Reads the switch on every call; when it changed since the stream
// was made, the stream is replaced (switching on starts a new, empty file; switching off
// closes it), which invalidates references from earlier calls. Any thread; the stream is
// only replaced when the switch changes, which the program does at start-up.
liba::TextOStream<wchar_t>& get_log();

}  // namespace os
