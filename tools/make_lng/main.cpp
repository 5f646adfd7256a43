// make_lng SOURCE.txt OUTPUT: writes a UTF-8 text file as UTF-16LE with the FF FE mark, the
// form the program reads language files in. The sources stay readable UTF-8 in the repository.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/text_encoding.h"

namespace {

// Decodes UTF-8; false on a malformed sequence, so a damaged source fails the build instead of
// shipping a garbled language.
bool decode_utf8(const std::string& in, std::wstring& out) {
    size_t i = 0;
    while (i < in.size()) {
        const std::optional<wchar_t> c = platform::utf8_char(in, i);
        if (!c)
            return false;
        out.push_back(*c);
    }
    return true;
}

bool read_file(const char* path, std::string& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_lng SOURCE.txt OUTPUT\n");
        return 2;
    }
    std::string text;
    if (!read_file(argv[1], text)) {
        std::fprintf(stderr, "make_lng: cannot read %s\n", argv[1]);
        return 1;
    }
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::wstring wide;
    if (!decode_utf8(text, wide)) {
        std::fprintf(stderr, "make_lng: %s is not valid UTF-8\n", argv[1]);
        return 1;
    }
    std::string bytes = "\xFF\xFE";
    platform::wide_to_utf16le(wide, bytes);
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_lng: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "make_lng: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
