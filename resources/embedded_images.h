#pragma once
// The pictures built into the program as BMP files, made at build time by tools/make_resources.
// Read-only data: any thread.
#include <cstddef>
#include <cstdint>
#include <span>

namespace resources {

enum class ImageKind : uint32_t {
    Bitmap,  // a bitmap resource; id is its resource number
    Icon,    // one image of the application icon; id is its size in pixels
};

struct EmbeddedImage {
    ImageKind kind;
    uint32_t id;
    const uint8_t* data;
    size_t size;
};

std::span<const EmbeddedImage> embedded_images();

}  // namespace resources
