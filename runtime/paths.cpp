/*
 * Splits, joins, expands and compares paths as text. The functions for directory, name and
 * extension rest on the position of the last separator or dot and do not look at the disk.
 * expand_path_macros brings in the program's own path and the cached special folders, and
 * path_equal builds on it to bring both sides to one form.
 */
#include "runtime/paths.h"

#include "platform/host_paths.h"
#include "runtime/strings.h"

namespace os {
namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

size_t last_separator(const std::wstring& p) {
    return p.find_last_of(L"\\/");
}

struct SpecialFolders {
    std::wstring my_documents, windows, startup, programs, start_menu, program_files;
};

// Resolved once, on first use, and kept for the life of the process.
const SpecialFolders& special_folders() {
    static const SpecialFolders folders{
        get_special_folder(kCsidlPersonal),  get_special_folder(kCsidlWindows),
        get_special_folder(kCsidlStartup),   get_special_folder(kCsidlPrograms),
        get_special_folder(kCsidlStartMenu), get_special_folder(kCsidlProgramFiles)};
    return folders;
}

// The dot of the extension, or npos.
size_t extension_dot(const std::wstring& p) {
    // Only a dot after the last separator counts: in "a.b\c" the dot at 1 lies before the
    // separator at 3, so there is no extension. A name such as ".skin" is all extension and has an
    // empty title.
    const size_t dot = p.rfind(L'.');
    if (dot == std::wstring::npos)
        return dot;
    const size_t sep = last_separator(p);
    return sep == std::wstring::npos || dot > sep ? dot : std::wstring::npos;
}

}  // namespace

std::wstring get_module_file_name() {
    return platform::executable_path();
}

std::wstring get_special_folder(int csidl) {
    return platform::special_folder(csidl);
}

std::wstring expand_path_macros(const std::wstring& path) {
    const std::wstring module = get_module_file_name();
    const SpecialFolders& f = special_folders();
    // No macro is the start of another, so the order of the table does not affect which one
    // matches.
    const std::pair<const wchar_t*, std::wstring> macros[] = {
        {L"%app_full_name%", module},
        {L"%app_path%", path_strip_separator(path_directory(module))},
        {L"%app_name%", path_file_name(module)},
        {L"%my_documents%", f.my_documents},
        {L"%windows%", f.windows},
        {L"%startup%", f.startup},
        {L"%programs%", f.programs},
        {L"%start_menu%", f.start_menu},
        {L"%program_files%", f.program_files},
    };
    std::wstring result;
    size_t rest = 0;
    for (const auto& [macro, value] : macros) {
        const std::wstring_view m(macro);
        if (path.compare(0, m.size(), m) == 0) {
            result = value;
            rest = m.size();
            break;
        }
    }
    // With no macro found, rest is still 0 and the whole path is copied.
    result.append(path, rest, std::wstring::npos);
    // The host's folders come with "/", so the value is converted too: every expanded path then
    // has one form, and path_equal compares like with like.
    for (wchar_t& c : result) {
        if (c == L'/')
            c = L'\\';
    }
    return result;
}

std::wstring path_directory(const std::wstring& p) {
    const size_t sep = last_separator(p);
    return sep == std::wstring::npos ? std::wstring() : p.substr(0, sep + 1);
}

std::wstring path_file_name(const std::wstring& p) {
    const size_t sep = last_separator(p);
    return sep == std::wstring::npos ? p : p.substr(sep + 1);
}

std::wstring path_strip_separator(const std::wstring& p) {
    // The size test guards back(), which must not be called on an empty string. A lone separator
    // becomes an empty path.
    return !p.empty() && is_separator(p.back()) ? p.substr(0, p.size() - 1) : p;
}

std::wstring path_parent(const std::wstring& p) {
    // Stripping first makes "\a\b\" give "\a\"; otherwise its directory part would be the whole
    // path again.
    return path_directory(path_strip_separator(p));
}

std::wstring path_extension(const std::wstring& p) {
    const size_t dot = extension_dot(p);
    return dot == std::wstring::npos ? std::wstring() : p.substr(dot + 1);
}

std::wstring path_strip_extension(const std::wstring& p) {
    const size_t dot = extension_dot(p);
    return dot == std::wstring::npos ? p : p.substr(0, dot);
}

std::wstring path_title(const std::wstring& p) {
    return path_strip_extension(path_file_name(p));
}

std::wstring path_join(const std::wstring& d, const std::wstring& n) {
    // Without this case an empty d would put a separator in front of n and turn a relative name
    // into a rooted one.
    if (d.empty())
        return n;
    // A d of "\" is stripped to nothing and then gets its separator back, so joining "a" gives
    // "\a".
    return path_strip_separator(d) + L"\\" + n;
}

bool path_equal(const std::wstring& a, const std::wstring& b) {
    auto normal = [](const std::wstring& x) {
        // The separator is stripped after expansion, so one at the end of a macro's value goes
        // too.
        return liba::to_lower(path_strip_separator(expand_path_macros(x)));
    };
    return normal(a) == normal(b);
}

}  // namespace os
