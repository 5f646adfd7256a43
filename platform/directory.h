#pragma once
// Directory search with the phone's wildcard masks, matched without regard to case.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DirectoryEntry {
    std::wstring name;          // the bare name as stored
    bool is_directory = false;  // symlinks count as what they point to
    bool is_read_only = false;
};

// "*" any run of characters, "?" any one character, others compared without case; "*.*" is
// the same as "*" (a name needs no dot), as the phone's search had it.
bool wildcard_match(const std::wstring& mask, const std::wstring& name);

// The entries of the folder part of pattern (everything up to its last separator; the
// current directory when there is none) whose names match its last component, in the file
// system's order; "." and ".." included when they match. Empty when the folder cannot be read.
std::vector<DirectoryEntry> find_entries(const std::wstring& pattern);

// Which folder path is, links followed: equal for two paths of the same folder, so that a walk
// through symbolic links can tell a folder it has already searched. Empty when path is no
// readable folder.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FolderIdentity&) const = default;
};
std::optional<FolderIdentity> folder_identity(const std::wstring& path);

// Creates path and its missing parents; true when it exists as a directory afterwards.
bool make_directories(const std::wstring& path);

}  // namespace platform
