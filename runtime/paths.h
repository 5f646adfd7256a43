#pragma once
// Path macros and path functions. "\" and "/" are both separators; expanded paths use "\"
// (the platform layer maps it back when a file is opened).
#include <string>

namespace os {

// The running program's full path ("/usr/games/metronome" style, through any symlink).
std::wstring get_module_file_name();

// Special folders by the phone's CSIDL numbers; empty when unknown.
inline constexpr int kCsidlPrograms = 2;
inline constexpr int kCsidlPersonal = 5;
inline constexpr int kCsidlStartup = 7;
inline constexpr int kCsidlStartMenu = 11;
inline constexpr int kCsidlWindows = 36;
inline constexpr int kCsidlProgramFiles = 38;
std::wstring get_special_folder(int csidl);

// Expands one leading macro (case-sensitive): %app_full_name%, %app_path% (no trailing
// separator), %app_name%, %my_documents%, %windows%, %startup%, %programs%, %start_menu%,
// %program_files%; then turns every "/" of the rest into "\". A macro further inside the path
// is copied unchanged.
std::wstring expand_path_macros(const std::wstring& path);

// Up to and including the last separator; empty when there is none.
std::wstring path_directory(const std::wstring& p);
// After the last separator; all of p when there is none.
std::wstring path_file_name(const std::wstring& p);
// Without one trailing separator.
std::wstring path_strip_separator(const std::wstring& p);
// path_directory(path_strip_separator(p)), trailing separator kept.
std::wstring path_parent(const std::wstring& p);
// After the last "." of the last component, without the dot; empty when there is none.
std::wstring path_extension(const std::wstring& p);
// p without the extension and its dot.
std::wstring path_strip_extension(const std::wstring& p);
// The file name without its extension.
std::wstring path_title(const std::wstring& p);
// n when d is empty, else path_strip_separator(d) + "\" + n.
std::wstring path_join(const std::wstring& d, const std::wstring& n);
// Same file after macro expansion, ignoring case and one trailing separator.
bool path_equal(const std::wstring& a, const std::wstring& b);

}  // namespace os
