#pragma once
// BMP files: decoding the variants real tools write, and a 24-bit writer for screenshots.
// Thread-safe: no shared state.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace platform {

// Decodes a BMP image held in memory: 1, 4, 8, 16, 24 and 32 bits per pixel, BI_RGB,
// BI_BITFIELDS and RLE, bottom-up or top-down, with the 12-, 40-, 108- or 124-byte headers.
// Pixels come out as 0x00RRGGBB (any alpha channel of the file is dropped). Anything damaged,
// truncated or wider or taller than 16384 pixels gives nullopt.
std::optional<Bitmap> decode_bmp(const uint8_t* data, size_t size);

// Reads and decodes the file at path (UTF-8, as the file system takes it); nullopt when the
// file cannot be read or is not a usable BMP.
std::optional<Bitmap> load_bmp_file(const std::string& path);

// A bottom-up 24-bit BI_RGB file of the bitmap, 40-byte header, rows padded to 4 bytes.
std::vector<uint8_t> encode_bmp24(const Bitmap& bitmap);

// Writes encode_bmp24(bitmap) to path through a temporary file renamed into place (through a
// symbolic link, at its target); false when any step fails (no partial file is left behind).
// A device or a fifo at path is written into, not replaced.
bool save_bmp24(const std::string& path, const Bitmap& bitmap);

}  // namespace platform
