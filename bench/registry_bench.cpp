// Reading a settings store of 100,000 values: the first read of a file parses it whole; later
// reads of the unchanged file and writes of one value.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/registry_store.h"

namespace {

using platform::RegistryRoot;
using platform::RegistryValue;

// Values in one key (the worst case for the look-up of a name among its key's values) and in
// many keys of 100 values each.
std::string store_text(int values, int per_key) {
    std::string text = "REGEDIT4\n";
    for (int i = 0; i < values; ++i) {
        if (i % per_key == 0)
            text +=
                "\n[HKEY_CURRENT_USER\\Software\\Bench\\Key" + std::to_string(i / per_key) + "]\n";
        text += "\"Value" + std::to_string(i) + "\"=" +
                (i % 2 == 0 ? "dword:" + std::to_string(10000000 + i)
                            : "\"Caf\xC3\xA9 number " + std::to_string(i) + "\"") +
                "\n";
    }
    return text;
}

// A store folder of its own, named in METRONOME_REGISTRY_DIR.
std::string make_store(int values, int per_key) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("metronome_registry_bench." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("METRONOME_REGISTRY_DIR", dir.c_str(), 1);
    const std::string file = platform::registry_file(RegistryRoot::kCurrentUser);
    std::ofstream(file, std::ios::binary) << store_text(values, per_key);
    return file;
}

std::wstring last_key(int values, int per_key) {
    return L"Software\\Bench\\Key" + std::to_wstring((values - 1) / per_key);
}

// Each read finds a file changed since the last (its time stamp moved), so it parses the file.
void BM_ParseStore(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    const int per_key = static_cast<int>(state.range(1));
    const std::string file = make_store(values, per_key);
    const std::wstring key = last_key(values, per_key);
    const std::wstring name = L"Value" + std::to_wstring(values - 1);
    long stamp = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const timespec times[2] = {{1000000000 + ++stamp, 0}, {1000000000 + stamp, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        state.ResumeTiming();
        std::optional<RegistryValue> value;
        platform::registry_read(RegistryRoot::kCurrentUser, key, name, false, value);
        if (!value)
            state.SkipWithError("the value was not read");
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * values);
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_ParseStore)
    ->Args({100000, 100000})
    ->Args({100000, 100})
    ->Args({10000, 10000})
    ->Unit(benchmark::kMillisecond);

// The file has not changed: no parse, only a look at its identity.
void BM_ReadUnchangedStore(benchmark::State& state) {
    const std::string file = make_store(100000, 100000);
    const std::wstring key = last_key(100000, 100000);
    for (auto _ : state) {
        std::optional<RegistryValue> value;
        platform::registry_read(RegistryRoot::kCurrentUser, key, L"Value99999", false, value);
        benchmark::DoNotOptimize(value);
    }
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_ReadUnchangedStore);

// One value changed in a 100,000-value store: the file is written anew and fsync'ed.
void BM_WriteOneValue(benchmark::State& state) {
    const std::string file = make_store(100000, 100);
    uint32_t n = 0;
    for (auto _ : state) {
        RegistryValue value;
        value.type = RegistryValue::Type::kDword;
        value.dword = ++n;
        platform::registry_write(RegistryRoot::kCurrentUser, L"Software\\Bench\\Key7", L"Value701",
                                 value);
    }
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_WriteOneValue)->Unit(benchmark::kMillisecond);

}  // namespace
