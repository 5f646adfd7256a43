// libFuzzer target: any language or branding file loads into a table without a crash, and every
// key in it translates to its entry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/string_translator.h"
#include "runtime/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/language_fuzz." + std::to_string(getpid()) + ".lng";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    liba::StringTranslator table;
    if (!table.load(liba::narrow_to_wide(path)))
        std::abort();  // the file is there, so it opens
    for (const auto& [key, text] : table.get_table()) {
        if (key.empty() || table.translate(key, L"") != text)
            std::abort();
    }
    table.translate(L"Portal", L"Zorquin");
    return 0;
}
