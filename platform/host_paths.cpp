#include "platform/host_paths.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

std::string home() {
    std::string h = env("HOME");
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
        if (static_cast<size_t>(n) < buffer.size()) {
            return host_name_to_wide(std::string_view(buffer.data(), static_cast<size_t>(n)));
        }
        buffer.resize(buffer.size() * 2);
    }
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
