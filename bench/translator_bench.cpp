// Loading a language file of 2,000 lines and translating with it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/string_translator.h"

namespace {

// Also the item count per iteration in BM_LoadLanguageFile, so the rate it reports is lines per
// second.
constexpr int kLines = 2000;

std::wstring key(int i) {
    return L"Key_" + std::to_wstring(i);
}

// A UTF-16LE file with a mark, as the shipped language files are.
const std::string& language_file() {
    // The static's initialiser runs once, on the first call. Both benchmarks call this before
    // their loops, so writing the file is never timed.
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / "metronome_translator_bench";
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "bench.lng").string();
        std::string bytes = "\xFF\xFE";
        std::wstring text = L"// generated for the benchmark\r\n";
        for (int i = 0; i < kLines; ++i) {
            text += key(i) + L"\tTranslated text number " + std::to_wstring(i) + L" \u00FC\r\n";
        }
        for (wchar_t c : text) {
            // Low byte first, to match the mark. Two bytes per character are enough up to U+FFFF;
            // the U+00FC ending each entry becomes FC 00.
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
        }
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is handed out.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }();
    return path;
}

void BM_LoadLanguageFile(benchmark::State& state) {
    const std::wstring path(language_file().begin(), language_file().end());
    for (auto _ : state) {
        liba::StringTranslator translator;
        benchmark::DoNotOptimize(translator.load(path));
        benchmark::DoNotOptimize(translator.get_table().size());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LoadLanguageFile);

void BM_Translate(benchmark::State& state) {
    liba::StringTranslator translator(std::wstring(language_file().begin(), language_file().end()));
    std::vector<std::wstring> keys;
    // Takes keys 0, 7, 14 up to 1995, which is 286 keys. With the missing one added, one lookup in
    // 287 takes the path for an absent key.
    for (int i = 0; i < kLines; i += 7)
        keys.push_back(key(i));
    keys.push_back(L"Missing key");
    size_t i = 0;
    for (auto _ : state) {
        const std::wstring& k = keys[i++ % keys.size()];
        benchmark::DoNotOptimize(&translator.translate(k, k));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Translate);

}  // namespace
