#pragma once
// A fresh folder per test with the ImageMagick-written pictures copied in, skins compiled into
// it, and the log and registry kept inside the test's scratch space.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "runtime/strings.h"
#include "skin/properties.h"
#include "tests/skin/skin_source_fixture.h"

namespace skin_test {

namespace fs = std::filesystem;

inline std::wstring wide(const fs::path& p) {
    return liba::narrow_to_wide(p.string());
}

// A literal text as a POSIX extended regular expression (for death-test output).
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

class SkinFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(METRONOME_TEST_TMP) / "skin" /
               (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("METRONOME_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
    }

    // Copies the named test pictures (e.g. "play.bmp") into folder (relative to the test's).
    void pictures(std::initializer_list<const char*> names, const fs::path& folder = {}) {
        fs::create_directories(dir_ / folder);
        for (const char* n : names) {
            fs::copy_file(fs::path(SKIN_TEST_PICTURES) / n, dir_ / folder / n,
                          fs::copy_options::overwrite_existing);
        }
    }

    // Writes bytes to file (relative to the test's folder); returns its full path.
    std::wstring write(const fs::path& file, const std::vector<uint8_t>& bytes) {
        fs::create_directories((dir_ / file).parent_path());
        std::ofstream(dir_ / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return wide(dir_ / file);
    }
    std::wstring write_text(const fs::path& file, const std::string& text) {
        return write(file, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::wstring skin(const fs::path& file, const std::string& source) {
        return write(file, compile(source));
    }

    // A loaded skin for a device of the given work area and kind, installed in props_.
    skinner::PropertiesImpl& load(const std::wstring& path, platform::Size screen,
                                  platform::Size work_area, bool smartphone = true) {
        props_.install(std::make_unique<skinner::PropertiesImpl>(
            path, screen, skinner::DeviceInfo{work_area, smartphone}));
        return props_.impl();
    }

    fs::path dir_;
    skinner::Properties props_;
};

}  // namespace skin_test
