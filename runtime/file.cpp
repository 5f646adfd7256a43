/*
 * Reads, writes and positions a file through a platform handle kept inside the object. The
 * constructor expands the path, opens the file and records an error on failure. The reading,
 * writing and positioning operations test that error first and answer 0 or false without touching
 * the handle, and they turn negative platform results into 0 or false as well.
 */
#include "runtime/file.h"

#include "platform/file_io.h"
#include "runtime/paths.h"

namespace os {

struct FileImpl {
    int handle = -1;
};

File::File(const std::wstring& path, int mode) {
    // A mode that matches none of the tests below keeps read and write.
    platform::FileOpenMode open_mode = platform::FileOpenMode::kReadWrite;
    if (mode == kRead)
        open_mode = platform::FileOpenMode::kRead;
    if (mode == kWrite)
        open_mode = platform::FileOpenMode::kWrite;
    if (mode == kAppend)
        open_mode = platform::FileOpenMode::kAppend;
    impl().handle = platform::file_open(expand_path_macros(path), open_mode);
    if (impl().handle < 0)
        add_error(L"can't open file");
}

File::~File() {
    // Runs after a failed open too, with the negative handle passed on.
    platform::file_close(impl().handle);
    impl().handle = -1;
}

bool File::is_open() const {
    return impl().handle >= 0;
}

int32_t File::read(void* buffer, int32_t n) {
    if (has_errors() || n <= 0)
        return 0;
    const int64_t r = platform::file_read(impl().handle, buffer, n);
    return r < 0 ? 0 : static_cast<int32_t>(r);
}

int32_t File::write(const void* buffer, int32_t n) {
    if (has_errors() || n <= 0)
        return 0;
    const int64_t r = platform::file_write(impl().handle, buffer, n);
    return r < 0 ? 0 : static_cast<int32_t>(r);
}

int32_t File::skip(int32_t n) {
    // Unlike in read and write, a negative count is let through and moves backwards.
    if (has_errors() || n == 0)
        return 0;
    const int64_t before = platform::file_seek(impl().handle, 0, platform::SeekFrom::kCurrent);
    if (before < 0)
        return 0;
    const int64_t after = platform::file_seek(impl().handle, n, platform::SeekFrom::kCurrent);
    if (after < 0)
        return 0;
    // The distance moved: going from 100 to 140 answers 40, and going back from 100 to 90 answers
    // -10.
    return static_cast<int32_t>(after - before);
}

uint32_t File::get_size() {
    if (has_errors())
        return 0;
    const int64_t size = platform::file_size(impl().handle);
    return size < 0 ? 0 : static_cast<uint32_t>(size);
}

bool File::seek(uint32_t position) {
    if (has_errors())
        return false;
    return platform::file_seek(impl().handle, position, platform::SeekFrom::kBegin) >= 0;
}

uint32_t File::tell() {
    if (has_errors())
        return 0;
    const int64_t position = platform::file_seek(impl().handle, 0, platform::SeekFrom::kCurrent);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

bool File::flush() {
    if (has_errors())
        return false;
    return platform::file_flush(impl().handle);
}

}  // namespace os
