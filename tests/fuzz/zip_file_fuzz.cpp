// libFuzzer target: the archive reader over any file lists and reads entries without reading
// outside them or looping.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/strings.h"
#include "skin/zip_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/zip_file_fuzz." + std::to_string(getpid()) + ".zip";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    liba::ZipFile zip(liba::narrow_to_wide(path));
    char buffer[256];
    for (int i = 0; i < 1000 && !zip.next_entry().empty(); ++i) {
        zip.skip(3);
        while (zip.read(buffer, sizeof buffer) > 0) {
        }
        zip.seek(zip.get_size() / 2);
        zip.read(buffer, sizeof buffer);
    }
    return 0;
}
