// libFuzzer target: any .reg file is read or moved aside, never crashes the store, and a value
// written afterwards can be read back from the file the store wrote.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/registry_store.h"

namespace {

using platform::RegistryRoot;
using platform::RegistryValue;

const std::string& store_dir() {
    static const std::string dir = [] {
        std::string d = "/tmp/registry_fuzz." + std::to_string(getpid());
        std::filesystem::create_directories(d);
        setenv("METRONOME_REGISTRY_DIR", d.c_str(), 1);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = store_dir();
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::remove(entry.path());
    const std::string file = platform::registry_file(RegistryRoot::kCurrentUser);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const std::wstring key = L"Software\\Zorquin\\Metronome";
    std::optional<RegistryValue> value;
    platform::registry_read(RegistryRoot::kCurrentUser, key, L"TempoBPM", false, value);
    platform::registry_subkeys(RegistryRoot::kCurrentUser, L"Software");
    platform::registry_subkeys(RegistryRoot::kCurrentUser, L"");

    RegistryValue tempo;
    tempo.type = RegistryValue::Type::kDword;
    tempo.dword = 0x12345678;
    if (!platform::registry_write(RegistryRoot::kCurrentUser, key, L"TempoBPM", tempo))
        std::abort();
    // What the store wrote must read back, whatever else the file held.
    if (!platform::registry_read(RegistryRoot::kCurrentUser, key, L"TempoBPM", false, value) ||
        !value || value->type != RegistryValue::Type::kDword || value->dword != tempo.dword)
        std::abort();
    if (std::filesystem::exists(file + ".damaged") && std::filesystem::exists(file + ".damaged.1"))
        std::abort();  // its own file was refused
    return 0;
}
