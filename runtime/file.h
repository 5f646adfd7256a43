#pragma once
// A file opened by name. The name goes through os::expand_path_macros first, so
// "%app_path%/ding.wav" and "\" or "/" separators all work. A file that cannot be opened
// records "can't open file" and is inert: every operation answers 0 or false.
//
// One thread at a time (callers lock around shared files).
#include <cstdint>
#include <string>

#include "runtime/inplace_impl.h"
#include "runtime/nocopy.h"
#include "runtime/streams.h"

namespace os {

struct FileImpl;

class File : private liba::InplaceImpl<FileImpl, 16>,
             public liba::Nocopy,
             public liba::ResourceReaderWriterBase {
public:
    enum Mode : int {
        kRead = 0,    // existing file only
        kWrite = 1,   // created, or an existing file emptied
        kAppend = 2,  // created or opened, positioned at the end
        // any other value: read and write, created when missing
        kReadWrite = 3,
    };

    File(const std::wstring& path, int mode);
    ~File() override;

    int32_t read(void* buffer, int32_t n) override;
    int32_t write(const void* buffer, int32_t n) override;
    int32_t skip(int32_t n) override;
    uint32_t get_size() override;  // the low 32 bits of the size
    bool seek(uint32_t position) override;
    uint32_t tell() override;
    // Pushes written bytes to the storage; false on error.
    bool flush();

    bool is_open() const;
};

}  // namespace os
