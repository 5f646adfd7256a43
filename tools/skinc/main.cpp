// skinc: compiles a skin source into a skin file, or prints the source of a skin file.
//   skinc SOURCE -o OUTPUT.skin
//   skinc --dump FILE.skin
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/skinc/skin_source.h"

namespace {

// Reads the whole file in binary mode, so the bytes arrive unchanged. The old content of out is
// dropped once the file is open; after a read error the result is false and out holds what was
// read so far.
bool read_file(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    // A zero from fread means either the end of the file or an error. ferror tells them apart, and
    // must be asked before fclose ends the stream.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Returns 2 for a wrong command line, so a caller can tell it from the 1 that main returns for a
// failed read, parse, compile or write.
int usage() {
    std::cerr << "usage: skinc SOURCE -o OUTPUT.skin\n       skinc --dump FILE.skin\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--dump") {
        std::string bytes;
        if (!read_file(args[1], bytes)) {
            std::cerr << args[1] << ": cannot read the file\n";
            return 1;
        }
        skinc::Skin skin;
        std::string error;
        if (!skinc::read_skin(std::vector<uint8_t>(bytes.begin(), bytes.end()), skin, error)) {
            std::cerr << args[1] << ": " << error << "\n";
            return 1;
        }
        std::cout << skinc::format_source(skin);
        return std::cout.good() ? 0 : 1;
    }
    if (args.size() != 3 || args[1] != "-o")
        return usage();
    const std::string& source = args[0];
    const std::string& output = args[2];
    std::string text;
    if (!read_file(source, text)) {
        std::cerr << source << ": cannot read the file\n";
        return 1;
    }
    skinc::Skin skin;
    skinc::Error error;
    std::vector<uint8_t> bytes;
    if (!skinc::parse_source(text, source, skin, error)) {
        std::cerr << error.text() << "\n";
        return 1;
    }
    // Warnings are printed but do not change the exit status, and the compile goes on. They need
    // the parsed skin, since each one is reported at the line stored in its node.
    for (const skinc::Error& warning : skinc::unknown_auto_kinds(skin, source))
        std::cerr << warning.text() << "\n";
    if (!skinc::compile_skin(skin, bytes, error)) {
        std::cerr << source << ": " << error.message << "\n";
        return 1;
    }
    // Written beside the target and renamed, so a failed run never leaves half a skin.
    std::string temporary = output + ".tmp";
    {
        // The stream lives in its own block, so its destructor has flushed and closed the
        // temporary file before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            std::cerr << output << ": cannot write the file\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << output << ": cannot write the file\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
