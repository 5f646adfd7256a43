#pragma once
// Replacing a file whole, so that a reader sees the old file or the new one, never a part:
// the bytes go to a temporary file beside it, of a name nobody could have planted (created,
// never opened through a link), are flushed and renamed over it.
#include <string>
#include <string_view>

namespace platform {

// The file a path names once its symbolic links are followed; a link to a missing file names
// the file to be made.
std::string resolve_links(const std::string& path);

// Replaces the file at path (links are not followed: pass resolve_links(path) to write through
// them) with bytes; the new file has the mode of the one it replaces, 0644 less the umask
// when there was none. Empty, or why it failed; no temporary file is left when it fails.
std::string write_atomically(const std::string& path, std::string_view bytes);

// Removes the temporary files that writes of path which never ended (a crash, a lost power)
// left beside it. Only while no write of path can be under way (under the writers' lock).
void remove_leftover_temporaries(const std::string& path);

}  // namespace platform
