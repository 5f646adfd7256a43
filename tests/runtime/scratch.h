#pragma once
// A fresh scratch folder per test case (METRONOME_TEST_TMP/<suite>.<test>) and a registry of
// its own inside it, so that no test sees another's files or the user's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace scratch {

inline std::filesystem::path fresh_dir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    const std::filesystem::path dir = std::filesystem::path(METRONOME_TEST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Empty when the file is missing.
inline std::string read_bytes(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Reads until the writer closes: for fifos that another process fills.
inline std::string read_bytes_blocking(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
    }
    return bytes;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A test case with its own folder and registry.
class Test : public testing::Test {
protected:
    void SetUp() override {
        dir = fresh_dir();
        registry = dir / "registry";
        ::setenv("METRONOME_REGISTRY_DIR", registry.c_str(), 1);
    }

    std::wstring wpath(const std::string& name) const { return (dir / name).wstring(); }

    std::filesystem::path dir;
    std::filesystem::path registry;
};

}  // namespace scratch
