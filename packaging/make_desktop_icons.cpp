// Draws the desktop's icons of the metronome: PNG files with a transparent background at the
// icon theme's sizes, and the same drawing as a scalable SVG. Build time only: the deflate
// stream uses stored blocks, so no zlib is needed.
//   make_desktop_icons FOLDER SIZE...   (writes FOLDER/metronome_SIZE.png and metronome.svg)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/make_resources/pictures.h"
#include "tools/make_resources/raster.h"

namespace {

// The same sum as in bmp_to_png, which has its own copy of this and the next four functions: a
// change to the format must be made in both.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Eight steps, one for each bit of the index. For n = 128 seven shifts bring the bit
            // down to 1, and the eighth turns it into 0xEDB88320.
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

// Starts from a = 1, so that even zero bytes change the result with their number. For the bytes
// 255, 255 a goes 1, 256, 511 and b goes 0, 256, 767, giving 0x02FF01FF.
uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// High byte first, as PNG and the zlib trailer want: 256 is written 00 00 01 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// An empty body is valid: the end chunk is a zero length, the four letters and their checksum, 12
// bytes in all.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

// A 48 pixel icon has 48 * 193 = 9264 bytes of rows, 0x2430, which fit one block headed 01 30 24
// CF DB. The largest size allowed by main, 1024, takes 65 blocks.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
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
    put32(z, adler32(raw));
    return z;
}

std::vector<uint8_t> encode_png(const make_resources::TransparentPicture& picture) {
    const platform::Bitmap& bitmap = picture.colour;
    std::vector<uint8_t> raw;
    // Widened before multiplying, so the product is not computed in 32 bits.
    raw.reserve(static_cast<size_t>(bitmap.height()) *
                (1 + 4 * static_cast<size_t>(bitmap.width())));
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        raw.push_back(0);  // filter: none
        const platform::Pixel* row = bitmap.row(y);
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            raw.push_back(static_cast<uint8_t>(row[x] >> 16));
            raw.push_back(static_cast<uint8_t>(row[x] >> 8));
            raw.push_back(static_cast<uint8_t>(row[x]));
            // alpha must hold a value for each pixel, row after row without padding: at width 48
            // the pixel x 5, y 2 is entry 101. It follows the three colour bytes, which are
            // written as picture.colour has them, not scaled by it.
            raw.push_back(
                picture.alpha[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width()) +
                              static_cast<size_t>(x)]);
        }
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(bitmap.width()));
    put32(header, static_cast<uint32_t>(bitmap.height()));
    // Colour type 6 promises four bytes a pixel; it has to agree with the loop above and with the
    // order of its pushes.
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    chunk(png, "IHDR", header);
    // One data chunk holds the whole stream; it must stand between the header and the end chunk.
    chunk(png, "IDAT", zlib_stored(raw));
    chunk(png, "IEND", {});
    return png;
}

// The same shapes as the raster, in the design grid as the view box.
class SvgPainter : public make_resources::Painter {
public:
    // Takes two corners where SVG wants a corner and a size: 2, 3, 5, 9 gives width 3 and height
    // 6. The second corner must not be less than the first, as SVG has no negative sizes.
    void rect(double x0, double y0, double x1, double y1, platform::Pixel colour) override {
        body_ += "  <rect x=\"" + num(x0) + "\" y=\"" + num(y0) + "\" width=\"" + num(x1 - x0) +
                 "\" height=\"" + num(y1 - y0) + "\" fill=\"" + hex(colour) + "\"/>\n";
    }
    // Points become "0,0 4,0 4,4", with a space before each pair but the first. SVG closes the
    // outline itself, so the first point need not be repeated.
    void polygon(const std::vector<make_resources::Vec>& points, platform::Pixel colour) override {
        body_ += "  <polygon points=\"";
        for (size_t i = 0; i < points.size(); ++i)
            body_ += (i ? " " : "") + num(points[i].x) + "," + num(points[i].y);
        body_ += "\" fill=\"" + hex(colour) + "\"/>\n";
    }
    // The round caps reach half of w beyond both ends.
    void line(double x0, double y0, double x1, double y1, double w,
              platform::Pixel colour) override {
        body_ += "  <line x1=\"" + num(x0) + "\" y1=\"" + num(y0) + "\" x2=\"" + num(x1) +
                 "\" y2=\"" + num(y1) + "\" stroke=\"" + hex(colour) + "\" stroke-width=\"" +
                 num(w) + "\" stroke-linecap=\"round\"/>\n";
    }
    // Elements stand in the order they were painted, and SVG draws later ones over earlier ones.
    // One grid unit is 16 pixels at the nominal 256.
    std::string document() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
               "viewBox=\"0 0 16 16\">\n" +
               body_ + "</svg>\n";
    }

private:
    // Six significant digits without trailing zeros: 2.5 stays 2.5, a third becomes 0.333333. The
    // longest such text fits the buffer easily.
    static std::string num(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    static std::string hex(platform::Pixel colour) {
        char text[8];
        // The mask keeps the number to six digits, which with the # and the closing zero fill the
        // 8 bytes exactly.
        std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
        return text;
    }
    std::string body_;
};

// Reports its own failure, so main only has to turn the result into an exit code. The folder must
// exist already, as opening a stream does not make one.
bool write_file(const std::string& path, const void* data, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    file.close();
    if (!file)
        std::fprintf(stderr, "make_desktop_icons: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_desktop_icons FOLDER SIZE...\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        // Text that is not a number gives 0 and is refused below. A bad size ends the run there:
        // icons of the sizes before it are already written, the SVG is not.
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "make_desktop_icons: bad size %s\n", argv[i]);
            return 2;
        }
        // A new raster for each size, so the shapes are drawn afresh rather than scaled from
        // another icon.
        make_resources::Raster raster(size);
        make_resources::paint_metronome(raster);
        const std::vector<uint8_t> png = encode_png(raster.resolve_transparent());
        // The name takes the argument as typed, not the parsed number: 048 draws 48 pixels into
        // metronome_048.png.
        if (!write_file(folder + "/metronome_" + argv[i] + ".png", png.data(), png.size()))
            return 1;
    }
    SvgPainter svg;
    // The same call that paints the rasters, so a change to the drawing reaches both kinds of
    // file.
    make_resources::paint_metronome(svg);
    const std::string text = svg.document();
    return write_file(folder + "/metronome.svg", text.data(), text.size()) ? 0 : 1;
}
