#pragma once
// Files by path, as the phone's file system offered them. Paths are wide, with "\" or "/"
// separators ("\" is mapped to "/"). Handles are small integers, -1 when invalid. No call
// throws; failures answer -1 or false. A handle is used by one thread at a time.
#include <cstdint>
#include <string>

namespace platform {

enum class FileOpenMode {
    kRead,       // existing file, read only
    kWrite,      // write only; created, or emptied when it exists
    kAppend,     // write only; created when missing, positioned at the end
    kReadWrite,  // read and write; created when missing
};

// The path as the host sees it: "\" turned into "/", encoded by wide_to_host_name (UTF-8, and
// the bytes of names that are not UTF-8 as they were listed).
std::string host_path(const std::wstring& path);

// -1 when it cannot be opened (missing, no permission, or no regular file: a folder, a fifo
// or a device). A file opened for writing is shared with readers only: while one handle
// writes it, another open for writing (from this process or another) fails and changes
// nothing. Never blocks.
int file_open(const std::wstring& path, FileOpenMode mode);
void file_close(int handle);
// Bytes transferred, -1 on error. Retries interrupted and short transfers.
int64_t file_read(int handle, void* buffer, int64_t n);
int64_t file_write(int handle, const void* buffer, int64_t n);

enum class SeekFrom { kBegin, kCurrent, kEnd };
// The new position, -1 on error (before the start, bad handle).
int64_t file_seek(int handle, int64_t offset, SeekFrom from);
// -1 on error.
int64_t file_size(int handle);
bool file_flush(int handle);

}  // namespace platform
