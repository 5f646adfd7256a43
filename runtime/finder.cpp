/*
 * Walks directories, reporting files and subdirectories to a callback object, and answers
 * attribute questions with the same entry lookup. find_files starts the set of folder identities,
 * and find_in passes that one set down its recursion, taking files first and subdirectories after.
 * Macros are expanded only for the platform calls, so reported paths keep a leading macro as the
 * caller wrote it.
 */
#include "runtime/finder.h"

#include <set>

#include "platform/directory.h"
#include "runtime/paths.h"

namespace os {
namespace {

std::wstring joined(const std::wstring& directory, const std::wstring& name) {
    return directory.empty() ? name : path_join(directory, name);
}

bool find_in(Finder& finder, const std::wstring& directory, const std::wstring& file_mask,
             const std::wstring& dir_mask, bool recursive,
             std::set<platform::FolderIdentity>& searched) {
    for (const auto& entry :
         platform::find_entries(expand_path_macros(joined(directory, file_mask)))) {
        if (entry.is_directory)
            continue;
        // Stopping here also skips this directory's subdirectories; the parent's loop goes on
        // because it ignores the result.
        if (!finder.on_file(joined(directory, entry.name)))
            return true;
    }
    for (const auto& entry :
         platform::find_entries(expand_path_macros(joined(directory, dir_mask)))) {
        if (!entry.is_directory || entry.name == L"." || entry.name == L"..")
            continue;
        const std::wstring path = joined(directory, entry.name);
        if (!finder.on_directory(path))
            return true;
        if (!recursive)
            continue;
        const auto identity = folder_identity(path);
        // insert().second is true only the first time an identity is added, so one test both
        // checks and marks the folder.
        if (identity && searched.insert(*identity).second)
            find_in(finder, path, file_mask, dir_mask, recursive, searched);
    }
    return true;
}

}  // namespace

bool find_files(Finder& finder, const std::wstring& directory, const std::wstring& file_mask,
                const std::wstring& dir_mask, bool recursive) {
    std::set<platform::FolderIdentity> searched;
    // The starting folder counts as searched, so a link further down that leads back to it is not
    // entered.
    if (const auto identity = folder_identity(directory.empty() ? L"." : directory))
        searched.insert(*identity);
    return find_in(finder, directory, file_mask, dir_mask, recursive, searched);
}

std::optional<platform::FolderIdentity> folder_identity(const std::wstring& path) {
    return platform::folder_identity(expand_path_macros(path));
}

uint32_t get_file_attributes(const std::wstring& path) {
    const std::wstring target = expand_path_macros(path_strip_separator(path));
    // The path itself serves as the mask, and the first entry found answers for it.
    const auto entries = platform::find_entries(target);
    if (entries.empty())
        return kInvalidFileAttributes;
    uint32_t attributes = entries.front().is_directory ? kFileAttributeDirectory : 0;
    if (entries.front().is_read_only)
        attributes |= kFileAttributeReadOnly;
    // A read-only directory gives 0x10 | 0x01 = 0x11; a writable file has no bits set and becomes
    // 0x80.
    return attributes == 0 ? kFileAttributeNormal : attributes;
}

bool is_directory(const std::wstring& path) {
    const uint32_t attributes = get_file_attributes(path);
    return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

}  // namespace os
