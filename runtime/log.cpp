/*
 * Writes the diagnostic log as UTF-16LE text while its switch is on. get_log reads the switch,
 * swaps the shared stream under a mutex if the setting changed, and hands out a reference that is
 * used after that mutex is released. Log therefore takes a lock of its own for each write and
 * flush.
 */
#include "runtime/log.h"

#include <memory>
#include <mutex>

#include "platform/directory.h"
#include "platform/host_paths.h"
#include "platform/text_encoding.h"
#include "runtime/paths.h"
#include "runtime/registry.h"

namespace os {

TextOStreamFile<wchar_t>::TextOStreamFile(const std::wstring& path) : file_(path, File::kWrite) {
    static const unsigned char kMark[2] = {0xFF, 0xFE};
    file_.write(kMark, 2);
}

TextOStreamFile<wchar_t>::~TextOStreamFile() {
    // The File member closes its handle only after this body, so the flush comes before the close.
    file_.flush();
}

void TextOStreamFile<wchar_t>::write(const wchar_t* begin, const wchar_t* end) {
    if (end <= begin)
        return;
    std::string bytes;
    platform::wide_to_utf16le(std::wstring_view(begin, static_cast<size_t>(end - begin)), bytes);
    file_.write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TextOStreamFile<wchar_t>::flush() {
    file_.flush();
}

void Log<wchar_t>::write(const wchar_t* begin, const wchar_t* end) {
    liba::CriticalSectionLock hold(lock_);
    // Qualified so that the base version runs; an unqualified call would enter this method again
    // without end.
    TextOStreamFile<wchar_t>::write(begin, end);
}

void Log<wchar_t>::flush() {
    liba::CriticalSectionLock hold(lock_);
    TextOStreamFile<wchar_t>::flush();
}

namespace {

struct LogState {
    std::mutex mutex;  // guards the swap only; the stream locks its own writes
    std::unique_ptr<liba::TextOStream<wchar_t>> stream;
    bool switched_on = false;
};

LogState& state() {
    static LogState s;
    return s;
}

// Beside the program, except for an installed copy, whose folder is not the user's to write.
std::wstring log_path() {
    const std::wstring state_folder = platform::installed_state_folder();
    if (state_folder.empty())
        return L"%app_full_name%.txt";
    platform::make_directories(state_folder);
    return state_folder + L"/" + path_file_name(get_module_file_name()) + L".txt";
}

}  // namespace

liba::TextOStream<wchar_t>& get_log() {
    // Stays 0 when the value is missing or not a DWORD, which leaves the log off.
    uint32_t value = 0;
    static const std::wstring key = vendor_key(L"HKEY_CURRENT_USER");
    reg_read_dword(key, L"Log", value);
    const bool on = value != 0;
    LogState& s = state();
    // This mutex is not recursive: nothing called while it is held, such as path expansion or
    // opening the file, may call get_log.
    std::lock_guard lock(s.mutex);
    // Only zero against non-zero counts, so a change from 1 to 2 keeps the stream.
    if (!s.stream || on != s.switched_on) {
        s.stream.reset();  // closes the old file before a new one empties it
        if (on) {
            s.stream = std::make_unique<Log<wchar_t>>(log_path());
        } else {
            s.stream = std::make_unique<liba::TextOStreamEmpty<wchar_t>>();
        }
        s.switched_on = on;
    }
    return *s.stream;
}

}  // namespace os
