/*
 * Walks an archive from one local header to the next and serves the current entry's bytes as a
 * bounded window. next_entry() checks a header, then sets the window's start and size and the
 * offset of the following header. read(), skip() and seek() work on position_ inside that window,
 * and only read() touches the file. Before the first next_entry() the window is empty, so read()
 * gives 0.
 */
#include "skin/zip_file.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "runtime/strings.h"

namespace liba {

namespace {
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;

bool read_exact(os::File& file, void* buffer, int32_t n) {
    return file.read(buffer, n) == n;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace

ZipFile::ZipFile(const std::wstring& path) : file_(path, os::File::kRead) {}

ZipFile::~ZipFile() = default;

std::wstring ZipFile::next_entry() {
    if (ended_ || file_.has_errors())
        return {};
    // Any failure leaves next_header_ where it was and ends the listing.
    auto fail = [this]() {
        // The zero size also closes the previous entry, so a later read() returns 0.
        ended_ = true;
        size_ = 0;
        position_ = 0;
        return std::wstring();
    };
    if (!file_.seek(next_header_))
        return fail();
    uint8_t head[4] = {0, 0, 0, 0};
    if (!read_exact(file_, head, 4) || le32(head) != kLocalHeaderSignature)
        return fail();
    // These 14 bytes after the signature end at offset 18, where the two sizes and the two lengths
    // begin.
    if (file_.skip(14) != 14)
        return fail();
    uint8_t sizes[12];
    if (!read_exact(file_, sizes, 12))
        return fail();
    uint32_t compressed = le32(sizes);
    uint32_t uncompressed = le32(sizes + 4);
    uint16_t name_length = le16(sizes + 8);
    uint16_t extra_length = le16(sizes + 10);
    std::vector<char> name(name_length);
    if (name_length > 0 && !read_exact(file_, name.data(), name_length))
        return fail();
    if (extra_length > 0 && file_.skip(extra_length) != extra_length)
        return fail();
    if (compressed != uncompressed)
        return fail();
    // Past 4 GiB the next offset would wrap back to an entry already listed.
    const uint32_t data_start = file_.tell();
    if (uncompressed > std::numeric_limits<uint32_t>::max() - data_start)
        return fail();
    // An empty name ends the listing, because callers take an empty result as the end.
    std::wstring wide = narrow_to_wide(std::string_view(name.data(), name.size()));
    if (wide.empty())
        return fail();
    data_start_ = data_start;
    size_ = uncompressed;
    position_ = 0;
    next_header_ = data_start_ + size_;
    return wide;
}

int32_t ZipFile::read(void* buffer, int32_t n) {
    if (n <= 0 || size_ == 0)
        return 0;
    // position_ never exceeds size_, so the subtraction cannot wrap: size 10, position 7 and n 5
    // give 3.
    uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(n), size_ - position_);
    // skip() and seek() leave the file's own position alone, so it is set anew before each read.
    if (want == 0 || !file_.seek(data_start_ + position_))
        return 0;
    int32_t got = file_.read(buffer, static_cast<int32_t>(want));
    if (got > 0)
        position_ += static_cast<uint32_t>(got);
    return got;
}

int32_t ZipFile::skip(int32_t n) {
    if (n <= 0)
        return 0;
    uint32_t moved = std::min<uint32_t>(static_cast<uint32_t>(n), size_ - position_);
    position_ += moved;
    return static_cast<int32_t>(moved);
}

uint32_t ZipFile::get_size() {
    return size_;
}

bool ZipFile::seek(uint32_t position) {
    // The end itself is allowed; read() then returns 0.
    if (position > size_)
        return false;
    position_ = position;
    return true;
}

uint32_t ZipFile::tell() {
    return position_;
}

int32_t ZipFile::write(const void*, int32_t) {
    return 0;
}

}  // namespace liba
