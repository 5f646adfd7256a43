/*
 * Checks the BMP reader and writer with files made by ImageMagick, byte streams built by Writer,
 * and the output of encode_bmp24, both intact and patched. Decoded pictures go through
 * expect_same, against the netpbm sources or the four pixels of two_by_two(). The save tests empty
 * their own directory under METRONOME_TEST_TMP first, then look at what is left on disk as well as
 * at the result. Pixels are written as 0xRRGGBB, while the files store blue first.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bmp.h"

namespace {

using platform::Bitmap;

// Ends in a slash, so file names can be appended directly.
const std::string kData = std::string(METRONOME_SOURCE_DIR) + "/tests/platform/data/bmp/";

// The ImageMagick sources of the fixtures: plain PPM (P3) or PGM (P2) text.
Bitmap read_netpbm(const std::string& path) {
    std::ifstream in(path);
    std::string magic;
    // The maximum is read only to get past it; samples are used unscaled, which suits a maximum of
    // 255. A file that cannot be opened leaves the width and height at zero, so no pixel is read.
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, bl = 0;
            if (magic == "P3") {
                in >> r >> g >> bl;
            } else {
                in >> r;
                // A PGM has one sample per pixel, which serves as all three channels.
                g = bl = r;
            }
            b.set(x, y,
                  platform::rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                static_cast<uint8_t>(bl)));
        }
    }
    return b;
}

// The sizes are compared first so that at() stays inside both bitmaps. A failed ASSERT leaves only
// this function, at the first wrong pixel, and the calling test goes on.
void expect_same(const Bitmap& expected, const Bitmap& actual, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int32_t y = 0; y < expected.height(); ++y)
        for (int32_t x = 0; x < expected.width(); ++x)
            ASSERT_EQ(actual.at(x, y), expected.at(x, y)) << what << " at " << x << "," << y;
}

// The comparison is exact even for the 16-bit files, so colours.ppm can only hold colours that
// survive the loss of low bits and are expanded back to the same value.
TEST(BmpDecode, ReadsEveryVariantImageMagickWrites) {
    const Bitmap colours = read_netpbm(kData + "colours.ppm");
    const Bitmap levels = read_netpbm(kData + "levels.pgm");
    struct Case {
        const char* file;
        const Bitmap* expected;
    };
    const Case cases[] = {
        {"rgb24_v5.bmp", &colours},  {"rgb24_v3.bmp", &colours},   {"argb32_v5.bmp", &colours},
        {"pal4_v5.bmp", &colours},   {"pal4_v3.bmp", &colours},    {"rgb565_v5.bmp", &colours},
        {"rgb555_v5.bmp", &colours}, {"levels8_rle.bmp", &levels}, {"levels8_v5.bmp", &levels},
    };
    for (const Case& c : cases) {
        const auto decoded = platform::load_bmp_file(kData + c.file);
        ASSERT_TRUE(decoded.has_value()) << c.file;
        expect_same(*c.expected, *decoded, c.file);
    }
}

TEST(BmpDecode, ReadsAOneBitMask) {
    const auto mono = platform::load_bmp_file(kData + "mono_v4.bmp");
    ASSERT_TRUE(mono.has_value());
    ASSERT_EQ(mono->size(), (platform::Size{5, 3}));
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            // Black lies at (0,0), (2,1) and (4,2). Reversed bits or upside-down rows would each
            // move the corner pixels. Five pixels do not fill a byte, so the leftover bits must
            // not count as pixels.
            const bool black = (x == 0 && y == 0) || (x == 2 && y == 1) || (x == 4 && y == 2);
            EXPECT_EQ(mono->at(x, y), black ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    }
}

// Encodings no fixture above has, written by hand.
struct Writer {
    std::vector<uint8_t> bytes;
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    // Low byte first: u16(0x1234) appends 34 12. The cast in u8 drops the higher bits, so callers
    // need not mask them.
    void u16(uint32_t v) { u8(v), u8(v >> 8); }
    void u32(uint32_t v) { u16(v), u16(v >> 16); }
    // Fills a row up to a multiple of four bytes, as BMP requires. Six bytes get two zeros, eight
    // get none.
    void pad_row(size_t row_bytes) {
        for (size_t i = row_bytes; i % 4 != 0; ++i)
            u8(0);
    }
    // Fourteen bytes. The file size field stays zero, and the tests expect such files to decode.
    void file_header(uint32_t pixel_offset) { u8('B'), u8('M'), u32(0), u32(0), u32(pixel_offset); }
    // Forty bytes, so without a palette the pixels start at 14 + 40 = 54, the offset the callers
    // pass. The first zero after the bit count is the compression, BI_RGB.
    void info_header(int32_t w, int32_t h, uint32_t bits) {
        u32(40), u32(static_cast<uint32_t>(w)), u32(static_cast<uint32_t>(h)), u16(1), u16(bits);
        u32(0), u32(0), u32(0), u32(0), u32(0), u32(0);
    }
};

const Bitmap& two_by_two() {
    // The four colours differ, so exchanged rows, columns or channels show up. Each channel is 0
    // or FF, which five bits can hold if the decoder expands 1F to FF.
    static const Bitmap b = [] {
        Bitmap r(2, 2);
        r.set(0, 0, 0xFF0000);
        r.set(1, 0, 0x00FF00);
        r.set(0, 1, 0x0000FF);
        r.set(1, 1, 0xFFFFFF);
        return r;
    }();
    return b;
}

TEST(BmpDecode, ReadsHandWrittenEncodings) {
    const Bitmap& expected = two_by_two();
    // Gives the bitmap rows in the order the file stores them: 0, 1 for top-down and 1, 0 for the
    // usual bottom-up.
    auto rows = [&](bool top_down) {
        std::vector<int32_t> order{0, 1};
        if (!top_down)
            order = {1, 0};
        return order;
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    {  // 24 bit, top-down (negative height)
        Writer w;
        w.file_header(54);
        // The height is written as 0xFFFFFFFE, which a reader must take as signed.
        w.info_header(2, -2, 24);
        for (int32_t y : rows(true)) {
            for (int32_t x = 0; x < 2; ++x) {
                const uint32_t p = expected.at(x, y);
                // Blue, green, red: 0xFF0000 becomes 00 00 FF.
                w.u8(p), w.u8(p >> 8), w.u8(p >> 16);
            }
            w.pad_row(6);
        }
        files.emplace_back("24-bit top-down", w.bytes);
    }
    {  // 16 bit BI_RGB is 5-5-5
        Writer w;
        w.file_header(54);
        w.info_header(2, 2, 16);
        for (int32_t y : rows(false)) {
            for (int32_t x = 0; x < 2; ++x) {
                const uint32_t p = expected.at(x, y);
                // Keeps the top five bits of each channel, with red at bits 10 to 14, so 0xFF0000
                // becomes 0x7C00. Two pixels make four bytes and need no padding.
                w.u16(((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F));
            }
        }
        files.emplace_back("16-bit 555", w.bytes);
    }
    {  // 32 bit BI_RGB with a zero fourth byte
        Writer w;
        w.file_header(54);
        w.info_header(2, 2, 32);
        // Little-endian order turns 0xRRGGBB into blue, green, red and a zero, and a row of eight
        // bytes needs no padding.
        for (int32_t y : rows(false))
            for (int32_t x = 0; x < 2; ++x)
                w.u32(expected.at(x, y));
        files.emplace_back("32-bit BI_RGB", w.bytes);
    }
    {  // 12-byte core header, 24 bit
        Writer w;
        // 14 + 12, since the core header is shorter and has no compression field.
        w.file_header(26);
        // Width and height are 16-bit fields here.
        w.u32(12), w.u16(2), w.u16(2), w.u16(1), w.u16(24);
        for (int32_t y : rows(false)) {
            for (int32_t x = 0; x < 2; ++x) {
                const uint32_t p = expected.at(x, y);
                w.u8(p), w.u8(p >> 8), w.u8(p >> 16);
            }
            w.pad_row(6);
        }
        files.emplace_back("core header", w.bytes);
    }
    for (const auto& [what, bytes] : files) {
        const auto decoded = platform::decode_bmp(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded.has_value()) << what;
        expect_same(expected, *decoded, what);
    }
}

TEST(BmpDecode, RefusesDamagedInput) {
    // A 54-byte header and two rows of 6 bytes padded to 8, 70 bytes in all.
    const std::vector<uint8_t> good = platform::encode_bmp24(two_by_two());
    // Patches a copy, so each case has a single defect. The patch has to fit within the 70 bytes.
    auto with = [&](size_t offset, std::vector<uint8_t> patch) {
        std::vector<uint8_t> b = good;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<ptrdiff_t>(offset));
        return b;
    };
    // The offsets are 14 for the header size, 18 for the width, 22 for the height and 28 for the
    // bit count, all little-endian. The huge height is 0x40000000; times 8 bytes a row that is
    // 2^33, which would wrap to 0 in 32 bits and slip past a length check. The huge width is
    // 65536, with only 16 bytes of pixels present.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"bad magic", with(0, {'M', 'B'})},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 54)},
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 4)},
        {"huge width", with(18, {0x00, 0x00, 0x01, 0x00})},
        {"huge height", with(22, {0x00, 0x00, 0x00, 0x40})},
        {"zero width", with(18, {0, 0, 0, 0})},
        {"header size below 40", with(14, {30, 0, 0, 0})},
        {"unsupported bit count", with(28, {7, 0})},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(platform::decode_bmp(bytes.data(), bytes.size()).has_value())
            << what << " was accepted";
    }
    // Null must be refused even when the length claims there is data.
    EXPECT_FALSE(platform::decode_bmp(nullptr, 100).has_value());
    EXPECT_FALSE(platform::load_bmp_file(kData + "no_such_file.bmp").has_value());
}

TEST(BmpEncode, WritesA24BitFileThatReadsBack) {
    Bitmap b(3, 2);  // 9 bytes a row: padding needed
    // The multipliers run from 1 to 6, so all pixels differ, and within the first, 0x102030, so do
    // the channels.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            b.set(x, y, static_cast<uint32_t>(0x102030 * (x + 3 * y + 1)) & 0xFFFFFF);
    const std::vector<uint8_t> bytes = platform::encode_bmp24(b);
    // Each row of 9 bytes is padded to 12.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(bytes[28], 24);  // bits per pixel
    EXPECT_EQ(bytes[14], 40);  // header size
    // Bottom-up: the file's first pixel is the bitmap's bottom-left one, stored B, G, R.
    const uint32_t bottom_left = b.at(0, 1);
    // The multiplier here is 4, so the pixel is 0x4080C0 and the file holds C0 80 40.
    EXPECT_EQ(bytes[54], platform::blue_of(bottom_left));
    EXPECT_EQ(bytes[56], platform::red_of(bottom_left));
    const auto decoded = platform::decode_bmp(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    expect_same(b, *decoded, "round trip");
}

TEST(BmpEncode, SaveReplacesTheFileWholeOrFailsCleanly) {
    const std::filesystem::path dir = std::filesystem::path(METRONOME_TEST_TMP) / "bmp_save";
    // Leftovers of an earlier run would spoil the count of entries below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "shot.bmp").string();
    ASSERT_TRUE(platform::save_bmp24(path, two_by_two()));
    const auto decoded = platform::load_bmp_file(path);
    ASSERT_TRUE(decoded.has_value());
    expect_same(two_by_two(), *decoded, "saved");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file left behind";
    EXPECT_FALSE(platform::save_bmp24((dir / "missing" / "shot.bmp").string(), two_by_two()));
}

// What the path names decides how a screenshot lands: a link is written through, a device or
// a fifo is written into (never replaced by a plain file), and a link planted at a temporary
// name is never followed.
std::vector<uint8_t> read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

TEST(BmpEncode, SaveWritesThroughLinksAndIntoDevicesAndFifos) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(METRONOME_TEST_TMP) / "bmp_save_nodes";
    const std::vector<uint8_t> expected = platform::encode_bmp24(two_by_two());
    const std::vector<uint8_t> precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // makes dir / "shot.bmp"
        bool saved;
        // Whether the path must still be a symbolic link after the save.
        bool stays_link;
    };
    // Writes to /dev/full fail for lack of space, so the save has to report failure and keep the
    // link. Opening a fifo for writing normally waits for a reader, so the case without one also
    // checks that the save does not hang.
    const Case cases[] = {
        {"a link to a file",
         [&](const fs::path& p) {
             // The link is relative and resolves against its own folder, not the working
             // directory.
             std::ofstream(dir / "target.bmp") << "OLD";
             fs::create_symlink("target.bmp", p);
         },
         true, true},
        {"a link to a device that takes everything",
         [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, true, true},
        {"a link to a device that is full",
         [](const fs::path& p) { fs::create_symlink("/dev/full", p); }, false, true},
        {"a fifo without a reader",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false, false},
        {"a link planted at the temporary name",
         [&](const fs::path& p) {
             std::ofstream(dir / "victim") << "precious";
             // The link is in the way only if the temporary name is the path, .tmp and the process
             // id; under another scheme the case would pass without testing anything. The path
             // itself is not created.
             fs::create_symlink(dir / "victim", p.string() + ".tmp" + std::to_string(::getpid()));
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty folder for each case also lets the checks below tell by target.bmp and victim
        // which case they are in.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path shot = dir / "shot.bmp";
        c.make(shot);
        // symlink_status looks at the link itself, where status would report its target.
        const auto before = fs::symlink_status(shot).type();
        EXPECT_EQ(platform::save_bmp24(shot.string(), two_by_two()), c.saved);
        // A path that named nothing becomes a regular file; otherwise the kind of node must not
        // change.
        EXPECT_EQ(fs::symlink_status(shot).type(),
                  before == fs::file_type::not_found ? fs::file_type::regular : before);
        EXPECT_EQ(fs::is_symlink(shot), c.stays_link);
        if (fs::exists(dir / "target.bmp")) {
            // The new bytes must have replaced OLD in the file behind the link.
            EXPECT_EQ(read_all(dir / "target.bmp"), expected);
        }
        if (fs::exists(dir / "victim")) {
            EXPECT_EQ(read_all(dir / "victim"), precious);
        }
    }
    // A fifo with a reader gets the whole file.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fifo = dir / "shot.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Must come before the save, which needs a reader. O_NONBLOCK lets the open succeed with no
    // writer yet; without it this single thread would wait forever.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The 70 bytes fit into the pipe's buffer, so the save can finish before anything is read.
    EXPECT_TRUE(platform::save_bmp24(fifo.string(), two_by_two()));
    // One byte more than expected, so that surplus output would show in the count.
    std::vector<uint8_t> got(expected.size() + 1);
    EXPECT_EQ(::read(reader, got.data(), got.size()), static_cast<ssize_t>(expected.size()));
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
    ::close(reader);
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

}  // namespace
