#include "platform/bmp.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"

namespace platform {

namespace {

constexpr int32_t kMaxExtent = 16384;

uint32_t read_u32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t read_u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The decoder allocates before it reads the pixels, so a header claiming more pixels than the
// file can hold must be refused before it gets there.
bool header_is_plausible(const uint8_t* data, size_t size) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t header_size = read_u32(data + 14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    if (header_size == 12) {
        width = read_u16(data + 18);
        height = read_u16(data + 20);
        bits = read_u16(data + 24);
    } else if (header_size >= 40 && header_size <= 124 && size >= 14 + 40) {
        width = static_cast<int32_t>(read_u32(data + 18));
        height = static_cast<int32_t>(read_u32(data + 22));
        bits = read_u16(data + 28);
        compression = read_u32(data + 30);
    } else {
        return false;
    }
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxExtent || height > kMaxExtent)
        return false;
    // Run-length data: only with its own pixel size, and no more pixels than its runs can
    // hold (a few bytes must not become a picture of hundreds of megabytes).
    constexpr uint32_t kRle8 = 1, kRle4 = 2;
    if (compression == kRle8 || compression == kRle4) {
        if (bits != (compression == kRle8 ? 8u : 4u))
            return false;
        const uint32_t offset = read_u32(data + 10);
        const int64_t packed = offset < size ? static_cast<int64_t>(size - offset) : 0;
        return width * height <= std::max<int64_t>(65536, packed * 256);
    }
    // Uncompressed rows are read from the pixel offset; every row but the last has its padding
    // to four bytes, and the last at least its pixels. A file too short for them is refused
    // here, not after a bitmap of the claimed size has been made.
    const uint32_t offset = read_u32(data + 10);
    const int64_t row_bits = width * bits;
    const int64_t stride = (row_bits + 31) / 32 * 4;
    const int64_t pixel_bytes = (height - 1) * stride + (row_bits + 7) / 8;
    return offset <= size && pixel_bytes <= static_cast<int64_t>(size - offset);
}

// Widens an n-bit channel so that its largest value becomes 255 (SDL's own conversion of 16-bit
// pixels ends 6-bit green at 254).
uint32_t expand_channel(uint32_t pixel, uint32_t mask, uint8_t shift, uint8_t loss) {
    const uint32_t max = 0xFFu >> loss;
    if (mask == 0 || max == 0)
        return 0;
    const uint32_t v = (pixel & mask) >> shift;
    return (v * 255 + max / 2) / max;
}

std::optional<Bitmap> from_16_bit(SDL_Surface* s) {
    if (SDL_LockSurface(s) != 0)
        return std::nullopt;
    const SDL_PixelFormat* f = s->format;
    Bitmap b(s->w, s->h);
    const auto* base = static_cast<const uint8_t*>(s->pixels);
    for (int32_t y = 0; y < s->h; ++y) {
        const uint8_t* src = base + static_cast<ptrdiff_t>(y) * s->pitch;
        Pixel* dst = b.row(y);
        for (int32_t x = 0; x < s->w; ++x) {
            const uint32_t p = uint32_t{src[2 * x]} | (uint32_t{src[2 * x + 1]} << 8);
            dst[x] = (expand_channel(p, f->Rmask, f->Rshift, f->Rloss) << 16) |
                     (expand_channel(p, f->Gmask, f->Gshift, f->Gloss) << 8) |
                     expand_channel(p, f->Bmask, f->Bshift, f->Bloss);
        }
    }
    SDL_UnlockSurface(s);
    return b;
}

}  // namespace

std::optional<Bitmap> decode_bmp(const uint8_t* data, size_t size) {
    if (data == nullptr || !header_is_plausible(data, size))
        return std::nullopt;
    if (size > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (rw == nullptr)
        return std::nullopt;
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (loaded == nullptr)
        return std::nullopt;
    if (loaded->format->BytesPerPixel == 2 && loaded->format->palette == nullptr) {
        std::optional<Bitmap> result = from_16_bit(loaded);
        SDL_FreeSurface(loaded);
        return result;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_XRGB8888, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr)
        return std::nullopt;

    std::optional<Bitmap> result;
    if (SDL_LockSurface(rgb) == 0) {
        result.emplace(rgb->w, rgb->h);
        const auto* base = static_cast<const uint8_t*>(rgb->pixels);
        for (int32_t y = 0; y < rgb->h; ++y) {
            const auto* src =
                reinterpret_cast<const uint32_t*>(base + static_cast<ptrdiff_t>(y) * rgb->pitch);
            Pixel* dst = result->row(y);
            for (int32_t x = 0; x < rgb->w; ++x)
                dst[x] = src[x] & 0x00FFFFFFu;
        }
        SDL_UnlockSurface(rgb);
    }
    SDL_FreeSurface(rgb);
    return result;
}

std::optional<Bitmap> load_bmp_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return decode_bmp(bytes.data(), bytes.size());
}

std::vector<uint8_t> encode_bmp24(const Bitmap& bitmap) {
    const uint32_t w = static_cast<uint32_t>(bitmap.width());
    const uint32_t h = static_cast<uint32_t>(bitmap.height());
    const uint32_t stride = (w * 3 + 3) & ~3u;
    const uint32_t image_size = stride * h;
    std::vector<uint8_t> out;
    out.reserve(54 + image_size);
    out.push_back('B');
    out.push_back('M');
    put_u32(out, 54 + image_size);
    put_u32(out, 0);
    put_u32(out, 54);
    put_u32(out, 40);
    put_u32(out, w);
    put_u32(out, h);
    put_u16(out, 1);
    put_u16(out, 24);
    put_u32(out, 0);  // BI_RGB
    put_u32(out, image_size);
    put_u32(out, 3780);  // 96 dpi in pixels per metre
    put_u32(out, 3780);
    put_u32(out, 0);
    put_u32(out, 0);
    for (uint32_t row = h; row-- > 0;) {
        const Pixel* p = bitmap.row(static_cast<int32_t>(row));
        for (uint32_t x = 0; x < w; ++x) {
            out.push_back(blue_of(p[x]));
            out.push_back(green_of(p[x]));
            out.push_back(red_of(p[x]));
        }
        for (uint32_t pad = w * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

namespace {

// A device or a fifo named as the screenshot takes the bytes as they are: replacing it would
// put a plain file where the node was. A fifo without a reader fails rather than waits.
bool write_into(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool save_bmp24(const std::string& path, const Bitmap& bitmap) {
    const std::vector<uint8_t> bytes = encode_bmp24(bitmap);
    const std::string target = resolve_links(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return write_into(target, bytes);
    return write_atomically(
               target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        .empty();
}

}  // namespace platform
