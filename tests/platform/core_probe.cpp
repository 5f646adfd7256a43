// A helper program for the platform tests: reports what it sees as its own path, and writes
// settings, in a process of its own.
//   core_probe exe                     prints the program's path and %app_path%
//   core_probe write PREFIX COUNT      writes COUNT DWORD values PREFIX0.. to one key
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host_paths.h"
#include "platform/registry_store.h"
#include "platform/text_encoding.h"

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "exe") {
        std::printf("%s\n", platform::wide_to_utf8(platform::executable_path()).c_str());
        return 0;
    }
    if (command == "write" && argc == 4) {
        const std::wstring prefix = platform::utf8_to_wide(argv[2]);
        const int count = std::atoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            platform::RegistryValue value;
            value.type = platform::RegistryValue::Type::kDword;
            value.dword = static_cast<uint32_t>(i);
            if (!platform::registry_write(platform::RegistryRoot::kCurrentUser, L"Software\\Race",
                                          prefix + std::to_wstring(i), value)) {
                return 1;
            }
        }
        return 0;
    }
    std::fprintf(stderr, "usage: core_probe exe | write PREFIX COUNT\n");
    return 2;
}
