#pragma once
// A forward-only reader of the stored (uncompressed) entries of a ZIP archive, walking the
// local file headers in file order. There is no decompression: a compressed entry or a damaged
// header ends the listing for good. After next_entry() the reader operations work on the
// current entry's bytes only. One thread at a time.
#include <cstdint>
#include <string>

#include "runtime/file.h"
#include "runtime/streams.h"

namespace liba {

class ZipFile : public ResourceReaderWriterBase {
public:
    // Opens the archive for reading; nothing is read yet. A file that cannot be opened makes
    // every next_entry() answer empty.
    explicit ZipFile(const std::wstring& path);
    ~ZipFile() override;

    // The next entry's name (ANSI code page, i.e. UTF-8), or empty when there is no further
    // usable entry.
    std::wstring next_entry();

    // Bounded to the current entry: at most what is left of it.
    int32_t read(void* buffer, int32_t n) override;
    int32_t skip(int32_t n) override;
    uint32_t get_size() override;           // the entry's size
    bool seek(uint32_t position) override;  // within the entry
    uint32_t tell() override;               // position within the entry
    // Archives are never written.
    int32_t write(const void* buffer, int32_t n) override;

private:
    os::File file_;
    uint32_t next_header_ = 0;
    uint32_t data_start_ = 0;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    bool ended_ = false;
};

}  // namespace liba
