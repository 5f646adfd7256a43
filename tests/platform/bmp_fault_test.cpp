// BMP files whose header promises more pixels than the file holds: found by fuzzing the decoder
// (a 54-byte file decoded to a 200 MB bitmap of nothing) and by trying files from outside (a
// 54-byte file cost 1 GiB before it was refused).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/bmp.h"

namespace {

// The largest single block SDL is asked for while one of these is alive: the decoder makes its
// surfaces through SDL.
class LargestSdlAllocation {
public:
    LargestSdlAllocation() {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        largest_ = 0;
        SDL_SetMemoryFunctions(counted_malloc, counted_calloc, counted_realloc, free_);
    }
    ~LargestSdlAllocation() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    size_t bytes() const { return largest_.load(); }

private:
    static void note(size_t n) {
        size_t seen = largest_.load();
        while (n > seen && !largest_.compare_exchange_weak(seen, n)) {
        }
    }
    static void* counted_malloc(size_t n) {
        note(n);
        return malloc_(n);
    }
    static void* counted_calloc(size_t count, size_t n) {
        note(count * n);
        return calloc_(count, n);
    }
    static void* counted_realloc(void* p, size_t n) {
        note(n);
        return realloc_(p, n);
    }

    static inline SDL_malloc_func malloc_ = nullptr;
    static inline SDL_calloc_func calloc_ = nullptr;
    static inline SDL_realloc_func realloc_ = nullptr;
    static inline SDL_free_func free_ = nullptr;
    static inline std::atomic<size_t> largest_{0};
};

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

// A file whose rows cannot all be in it is refused before any bitmap of its claimed size is made.
TEST(BmpFaults, NoBitmapIsMadeForPixelsTheFileCannotHold) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool decodes;
    };
    const auto with = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    std::vector<uint8_t> core = {'B', 'M'};  // a 12-byte header: 16-bit sides
    put(core, 26, 4);
    put(core, 0, 4);
    put(core, 26, 4);
    put(core, 12, 4);
    put(core, 16384, 2);
    put(core, 16384, 2);
    put(core, 1, 2);
    put(core, 24, 2);
    const Case cases[] = {
        {"16384 x 16384 at 32 bits in 54 bytes", bmp(16384, 16384, 32, 0), false},
        {"16384 x 16384 at 24 bits, top-down", bmp(16384, -16384, 24, 0), false},
        {"16384 x 16384 at 16 bits", bmp(16384, 16384, 16, 0), false},
        {"16384 x 16384 at 8 bits", bmp(16384, 16384, 8, 0), false},
        {"16384 x 16384 at 4 bits", bmp(16384, 16384, 4, 0), false},
        {"16384 x 16384 at 1 bit", bmp(16384, 16384, 1, 0), false},
        {"16384 x 16384 bit fields",
         with(with(with(with(bmp(16384, 16384, 32, 12), 30, 3), 54, 0xFF0000), 58, 0xFF00), 62,
              0xFF),
         false},
        {"16384 x 16384 in a 12-byte header", core, false},
        {"pixel offset past the end", with(bmp(4, 2, 24, 2 * 12), 10, 1000), false},
        {"1000 x 1000 at 24 bits, half the rows", bmp(1000, 1000, 24, 500 * 3000), false},
        {"1000 x 1000 at 24 bits, one byte short", bmp(1000, 1000, 24, 1000 * 3000 - 1), false},
        // What is there must still decode: the last row needs no padding after its pixels.
        {"4 x 2 at 24 bits", bmp(4, 2, 24, 2 * 12), true},
        {"20 x 3 at 1 bit, last row unpadded", bmp(20, 3, 1, 2 * 4 + 3), true},
        {"5 x 2 at 4 bits, last row unpadded", bmp(5, 2, 4, 4 + 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LargestSdlAllocation largest;
        const auto bitmap = platform::decode_bmp(c.file.data(), c.file.size());
        EXPECT_EQ(bitmap.has_value(), c.decodes);
        if (!c.decodes) {
            EXPECT_LE(largest.bytes(), std::max<size_t>(c.file.size(), 4096))
                << "a refused file costs no block larger than itself";
        }
    }
}

}  // namespace
