#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/text_encoding.h"

namespace platform {

std::string host_path(const std::wstring& path) {
    std::wstring p = path;
    for (wchar_t& c : p) {
        if (c == L'\\')
            c = L'/';
    }
    return wide_to_host_name(p);
}

int file_open(const std::wstring& path, FileOpenMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case FileOpenMode::kRead:
            flags |= O_RDONLY;
            break;
        case FileOpenMode::kWrite:
            flags |= O_WRONLY | O_CREAT;  // emptied once it is ours, below
            break;
        case FileOpenMode::kAppend:
            flags |= O_WRONLY | O_CREAT;
            break;
        case FileOpenMode::kReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    const std::string host = host_path(path);
    if (host.empty())
        return -1;
    int fd;
    // Not blocking, so that a fifo put where a skin or sample belongs cannot hang the opener.
    do {
        fd = ::open(host.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // The phone's files were all regular files. Folders, fifos and devices (an endless
    // /dev/zero read as a skin) are refused.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    // Writers share the file with readers only: a second writer (a second copy of the program
    // opening its log) fails instead of emptying the file under the first one's writes.
    if (mode != FileOpenMode::kRead) {
        int r;
        do {
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (r != 0 && errno == EINTR);
        if (r != 0 || (mode == FileOpenMode::kWrite && ::ftruncate(fd, 0) != 0)) {
            ::close(fd);
            return -1;
        }
    }
    if (mode == FileOpenMode::kAppend && ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void file_close(int handle) {
    if (handle >= 0)
        ::close(handle);
}

int64_t file_read(int handle, void* buffer, int64_t n) {
    if (handle < 0 || n < 0)
        return -1;
    auto* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(handle, p + done, static_cast<size_t>(n - done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

int64_t file_write(int handle, const void* buffer, int64_t n) {
    if (handle < 0 || n < 0)
        return -1;
    const auto* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < n) {
        const ssize_t r = ::write(handle, p + done, static_cast<size_t>(n - done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        done += r;
    }
    return done;
}

int64_t file_seek(int handle, int64_t offset, SeekFrom from) {
    if (handle < 0)
        return -1;
    int whence = SEEK_SET;
    if (from == SeekFrom::kCurrent)
        whence = SEEK_CUR;
    if (from == SeekFrom::kEnd)
        whence = SEEK_END;
    const off_t r = ::lseek(handle, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t file_size(int handle) {
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool file_flush(int handle) {
    return handle >= 0 && ::fsync(handle) == 0;
}

}  // namespace platform
