// BMP files whose header promises more pixels than the file holds: found by fuzzing the decoder
// (a 54-byte file decoded to a 200 MB bitmap of nothing).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/bmp.h"

namespace {

void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BITMAPINFOHEADER file of width x height at bits per pixel, with pixel_bytes bytes of data.
std::vector<uint8_t> bmp(int32_t width, int32_t height, uint16_t bits, size_t pixel_bytes) {
    std::vector<uint8_t> b = {'B', 'M'};
    const uint32_t palette = bits <= 8 ? (4u << bits) : 0;
    put(b, static_cast<uint32_t>(54 + palette + pixel_bytes), 4);
    put(b, 0, 4);
    put(b, 54 + palette, 4);
    put(b, 40, 4);
    put(b, static_cast<uint32_t>(width), 4);
    put(b, static_cast<uint32_t>(height), 4);
    put(b, 1, 2);
    put(b, bits, 2);
    put(b, 0, 4);  // no compression
    put(b, static_cast<uint32_t>(pixel_bytes), 4);
    put(b, 2835, 4);
    put(b, 2835, 4);
    put(b, 0, 4);
    put(b, 0, 4);
    b.resize(b.size() + palette + pixel_bytes, 0x40);
    return b;
}

TEST(BmpFaults, PixelRowsMissingFromTheFileAreRefused) {
    struct Case {
        int32_t width, height;
        uint16_t bits;
        size_t pixel_bytes;
        bool decodes;
    };
    const Case cases[] = {
        {4, 2, 24, 2 * 12, true},   // complete: rows of 12 bytes
        {4, -2, 24, 2 * 12, true},  // top-down, complete
        {4204, -11718, 24, 0, false},  {1000, 1000, 24, 500 * 3000, false},  // half of the rows
        {1000, 1000, 32, 4000, false},                                       // one row
        {1000, 1000, 8, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bits);
        const std::vector<uint8_t> file = bmp(c.width, c.height, c.bits, c.pixel_bytes);
        const auto bitmap = platform::decode_bmp(file.data(), file.size());
        EXPECT_EQ(bitmap.has_value(), c.decodes);
    }
    // Run-length headers: a few bytes of runs cannot make a huge picture, and the pixel size must
    // be the one the runs are for.
    std::vector<uint8_t> rle = bmp(16384, 16384, 8, 2);
    rle[30] = 1;     // BI_RLE8
    rle.back() = 1;  // end of bitmap: 00 01
    rle[rle.size() - 2] = 0;
    EXPECT_FALSE(platform::decode_bmp(rle.data(), rle.size()).has_value());
    std::vector<uint8_t> small_rle = bmp(16, 16, 8, 2);
    small_rle[30] = 1;
    small_rle.back() = 1;
    small_rle[small_rle.size() - 2] = 0;
    EXPECT_TRUE(platform::decode_bmp(small_rle.data(), small_rle.size()).has_value());
    std::vector<uint8_t> rle_wrong_bits = bmp(16, 16, 24, 2);
    rle_wrong_bits[30] = 1;
    EXPECT_FALSE(platform::decode_bmp(rle_wrong_bits.data(), rle_wrong_bits.size()).has_value());

    // The fuzzer's own find: a header of absurd size, 16 bits per pixel, and no pixels at all.
    const uint8_t found[] = {0x42, 0x4d, 0x0b, 0x00, 0x00, 0x01, 0x03, 0x00, 0x3d, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x56, 0x3b, 0xfa, 0x6c, 0x10, 0x00, 0x00,
                             0x3a, 0xd2, 0xff, 0xff, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00,
                             0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6e,
                             0x02, 0x00, 0x00, 0x6e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_FALSE(platform::decode_bmp(found, sizeof found).has_value());
}

}  // namespace
