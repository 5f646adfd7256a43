/*
 * Works out host paths from the environment, the password database and the layout around the
 * running binary. An empty string stands for "not found" at each step, so callers test for empty.
 * Nothing is cached or created, and only the install check looks at whether files exist.
 */
#include "platform/host_paths.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {
namespace {

// An unset variable and one set to nothing both come back empty, so callers need a single test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

std::string home() {
    std::string h = env("HOME");
    // HOME wins over the password entry; with neither, the result stays empty and the callers
    // build no path from it.
    if (h.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()))
            h = pw->pw_dir != nullptr ? pw->pw_dir : "";
    }
    return h;
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string xdg(const char* variable, const char* fallback) {
    std::string v = env(variable);
    if (!v.empty() && v[0] == '/')
        return v;
    const std::string h = home();
    return h.empty() ? std::string() : h + fallback;
}

}  // namespace

std::wstring executable_path() {
    std::vector<char> buffer(1024);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::wstring();
        // readlink cuts a long path without an error and adds no terminator, so a result that
        // fills the buffer may be incomplete: 1024 bytes read into 1024 leads to another try with
        // 2048.
        if (static_cast<size_t>(n) < buffer.size()) {
            return host_name_to_wide(std::string_view(buffer.data(), static_cast<size_t>(n)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring installed_state_folder() {
    const std::string program = wide_to_utf8(executable_path());
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos)
        return std::wstring();
    const std::string name = program.substr(slash + 1);
    const std::string folder = program.substr(0, slash);
    // For /usr/lib/app/app the name is app, the folder /usr/lib/app and the prefix /usr, which
    // gives the link /usr/bin/app. The size test turns down an empty prefix, as in /lib/app/app,
    // and keeps the subtraction after it from wrapping.
    const std::string lib_suffix = "/lib/" + name;
    if (name.empty() || folder.size() <= lib_suffix.size() ||
        folder.compare(folder.size() - lib_suffix.size(), lib_suffix.size(), lib_suffix) != 0) {
        return std::wstring();
    }
    const std::string link = folder.substr(0, folder.size() - lib_suffix.size()) + "/bin/" + name;
    struct stat link_stat {};
    struct stat program_stat {};
    // lstat looks at the link itself; stat then overwrites link_stat with the link's target.
    // Device and inode together identify the file, however the link spells its path.
    if (::lstat(link.c_str(), &link_stat) != 0 || !S_ISLNK(link_stat.st_mode) ||
        ::stat(link.c_str(), &link_stat) != 0 || ::stat(program.c_str(), &program_stat) != 0 ||
        link_stat.st_dev != program_stat.st_dev || link_stat.st_ino != program_stat.st_ino) {
        return std::wstring();
    }
    const std::string state = xdg("XDG_STATE_HOME", "/.local/state");
    return state.empty() ? std::wstring() : utf8_to_wide(state + "/Zorquin");
}

std::wstring special_folder(int csidl) {
    std::string path;
    switch (csidl) {
        case 2:   // programs
        case 11:  // start menu
            path = xdg("XDG_DATA_HOME", "/.local/share");
            if (!path.empty())
                path += "/applications";
            break;
        case 5:  // documents
            path = env("XDG_DOCUMENTS_DIR");
            // A relative value is ignored, as in xdg().
            if (path.empty() || path[0] != '/') {
                const std::string h = home();
                path = h.empty() ? std::string() : h + "/Documents";
            }
            break;
        case 7:  // start-up
            path = xdg("XDG_CONFIG_HOME", "/.config");
            if (!path.empty())
                path += "/autostart";
            break;
        case 36:  // Windows
            // Unlike the XDG variables, this one is taken as given, even when relative.
            path = env("METRONOME_WINDOWS_DIR");
            if (path.empty()) {
                path = xdg("XDG_DATA_HOME", "/.local/share");
                if (!path.empty())
                    path += "/Zorquin/Windows";
            }
            break;
        case 38:  // program files
            path = "/opt";
            break;
        default:
            break;
    }
    return host_name_to_wide(path);
}

}  // namespace platform
