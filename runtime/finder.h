#pragma once
// Walking directories with a callback object. Masks are the phone's wildcards ("*", "?",
// "*.skin"), matched without regard to case; a mask that matches nothing ("find.nothing")
// visits no subdirectory.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory.h"

namespace os {

class Finder {
public:
    // A false answer stops the walk of the current directory (its parent's walk goes on).
    virtual bool on_file(const std::wstring& /*path*/) { return true; }
    virtual bool on_directory(const std::wstring& /*path*/) { return true; }
    virtual ~Finder() = default;
};

// Collects the paths of every file it is shown, in the order found.
class FinderCollector : public Finder {
public:
    bool on_file(const std::wstring& path) override {
        paths.push_back(path);
        return true;
    }
    bool on_directory(const std::wstring&) override { return true; }

    std::vector<std::wstring> paths;
};

// In directory (macros expanded; empty = the current directory): on_file for every file
// matching file_mask, then on_directory for every subdirectory matching dir_mask (never "."
// or ".."), descending into it when recursive (once per folder: a folder reached again through
// a symbolic link is reported but not searched again). Paths passed are path_join(directory, name).
// Entries come in the file system's order. Always true; a directory that cannot be read
// gives no calls.
bool find_files(Finder& finder, const std::wstring& directory, const std::wstring& file_mask,
                const std::wstring& dir_mask, bool recursive);

// Which folder path (macros expanded) is, links followed; empty when it is no folder. A walk
// that follows links keeps the identities it has searched, so a loop of links ends.
std::optional<platform::FolderIdentity> folder_identity(const std::wstring& path);

inline constexpr uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeNormal = 0x80;
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// The attribute bits of path (one trailing separator ignored, macros expanded), or
// kInvalidFileAttributes when it does not exist.
uint32_t get_file_attributes(const std::wstring& path);
bool is_directory(const std::wstring& path);

}  // namespace os
