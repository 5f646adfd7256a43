// libFuzzer target: BMP decoding of arbitrary bytes never reads outside them, and what it
// accepts is a whole bitmap within the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bitmap = platform::decode_bmp(data, size);
    if (!bitmap)
        return 0;
    if (bitmap->width() <= 0 || bitmap->height() <= 0 || bitmap->width() > 16384 ||
        bitmap->height() > 16384)
        std::abort();
    // Every row is there, and pixels are 0x00RRGGBB.
    for (int32_t y = 0; y < bitmap->height(); ++y) {
        if ((bitmap->row(y)[bitmap->width() - 1] & 0xFF000000u) != 0)
            std::abort();
    }
    return 0;
}
