// Converts the icon BMP files that make_resources draws into the PNG files the desktop's icon
// theme wants. Build time only: the deflate stream uses stored blocks, so no zlib is needed.
//   bmp_to_png INPUT.bmp OUTPUT.png
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/bmp.h"

namespace {

// The complement on return is undone by the one on entry, so the result for one piece can be
// passed as crc to go on with the next; the default 0 starts a new sum. The table is built at the
// first call and kept.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Both sums are reduced at each byte, so b stays below 65521 and fits the upper half. For the
// bytes 1, 2 a goes 1, 2, 4 and b goes 0, 2, 6, giving 0x00060004; no bytes give 1.
uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts body alone, while the checksum covers type and body, hence the joined copy.
// type must have four characters to read.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

// Each block is a flag byte, its length and the length's complement, low byte first, then the
// bytes as they are. A length has 16 bits, so 70000 bytes become a block of 65535 with flag 0 and
// one of 4465 with flag 1.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // Runs once even for empty raw, as the stream needs a block flagged last.
    do {
        const size_t len = std::min<size_t>(raw.size() - pos, 65535);
        const bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(len));
        z.push_back(static_cast<uint8_t>(len >> 8));
        z.push_back(static_cast<uint8_t>(~len));
        z.push_back(static_cast<uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    } while (pos < raw.size());
    // Taken over raw, not over the blocks, and high byte first unlike the block lengths.
    put32(z, adler32(raw));
    return z;
}

std::vector<uint8_t> encode_png(const platform::Bitmap& bitmap) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(bitmap.height()) *
                (1 + 3 * static_cast<size_t>(bitmap.width())));
    // A row is one filter byte and three bytes a pixel, so 2 by 2 pixels give 14 bytes. The casts
    // drop the pixel's top byte.
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        raw.push_back(0);  // filter: none
        const platform::Pixel* row = bitmap.row(y);
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            raw.push_back(static_cast<uint8_t>(row[x] >> 16));
            raw.push_back(static_cast<uint8_t>(row[x] >> 8));
            raw.push_back(static_cast<uint8_t>(row[x]));
        }
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(bitmap.width()));
    put32(header, static_cast<uint32_t>(bitmap.height()));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib_stored(raw));
    chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bmp_to_png INPUT.bmp OUTPUT.png\n");
        return 2;
    }
    const std::optional<platform::Bitmap> bitmap = platform::load_bmp_file(argv[1]);
    if (!bitmap || bitmap->is_empty()) {
        std::fprintf(stderr, "bmp_to_png: %s is not a usable BMP file\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> png = encode_png(*bitmap);
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closed before the check, so that a failure to flush the last bytes is reported too; a failed
    // open also shows here.
    file.close();
    if (!file) {
        std::fprintf(stderr, "bmp_to_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
