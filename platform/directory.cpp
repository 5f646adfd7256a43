/*
 * Lists, identifies and creates folders on the host file system. Each path is first turned into a
 * host path; a search splits its pattern into folder and mask, converts each entry's name to wide
 * characters and tests it against the mask before asking the file system for its attributes.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/file_io.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

bool same_letter(wchar_t a, wchar_t b) {
    return a == b || lower_char(a) == lower_char(b);
}

bool match_from(const std::wstring& mask, size_t m, const std::wstring& name, size_t n) {
    // Iterative with one backtrack point: the last "*" seen.
    size_t star = std::wstring::npos, star_n = 0;
    // On a mismatch the last star swallows one more character and matching resumes behind it:
    // "*ab" on "aab" fails at the second a, restarts with star_n = 1 and succeeds. Earlier stars
    // need no retry.
    while (n < name.size()) {
        if (m < mask.size() &&
            (mask[m] == L'?' || (mask[m] != L'*' && same_letter(mask[m], name[n])))) {
            ++m, ++n;
        } else if (m < mask.size() && mask[m] == L'*') {
            star = m++;
            star_n = n;
        } else if (star != std::wstring::npos) {
            m = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    // The name is used up; only stars, which can match an empty run, may remain in the mask.
    while (m < mask.size() && mask[m] == L'*')
        ++m;
    return m == mask.size();
}

size_t last_separator(const std::wstring& p) {
    return p.find_last_of(L"\\/");
}

}  // namespace

bool wildcard_match(const std::wstring& mask, const std::wstring& name) {
    if (mask == L"*.*")
        return true;
    return match_from(mask, 0, name, 0);
}

std::vector<DirectoryEntry> find_entries(const std::wstring& pattern) {
    std::vector<DirectoryEntry> result;
    const size_t sep = last_separator(pattern);
    // The separator stays in the folder, so a pattern directly under the root keeps a non-empty
    // folder.
    std::wstring folder = sep == std::wstring::npos ? L"." : pattern.substr(0, sep + 1);
    const std::wstring mask = sep == std::wstring::npos ? pattern : pattern.substr(sep + 1);
    if (mask.empty())
        return result;
    const std::string host_folder = host_path(folder);
    DIR* dir = ::opendir(host_folder.c_str());
    if (dir == nullptr)
        return result;
    while (dirent* e = ::readdir(dir)) {
        const std::wstring name = host_name_to_wide(e->d_name);
        if (!wildcard_match(mask, name))
            continue;
        DirectoryEntry entry;
        entry.name = name;
        std::string full = host_folder;
        // opendir fails on an empty path, so full has a last character here.
        if (full.back() != '/')
            full += '/';
        full += e->d_name;
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0) {
            entry.is_directory = S_ISDIR(st.st_mode);
            entry.is_read_only = ::access(full.c_str(), W_OK) != 0;
        } else if (::lstat(full.c_str(), &st) == 0) {
            entry.is_directory = false;  // a dangling symlink is an (unreadable) file
        } else {
            continue;
        }
        result.push_back(std::move(entry));
    }
    ::closedir(dir);
    return result;
}

std::optional<FolderIdentity> folder_identity(const std::wstring& path) {
    const std::string host = host_path(path);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool make_directories(const std::wstring& path) {
    const std::string host = host_path(path);
    if (host.empty())
        return false;
    // Each prefix that ends before a slash, then the whole path, is created in turn: "a/b" makes
    // "a", then "a/b". Starting at 1 skips a leading slash.
    for (size_t i = 1; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != '/')
            continue;
        const std::string part = host.substr(0, i);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST also comes from a plain file of that name, so the result needs this check.
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
