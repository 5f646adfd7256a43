#pragma once
// Runs the real metronome program headless with a script, a fresh registry folder and a fresh
// runtime folder, and reads back what it left: the user settings, stderr, screenshots and the
// captured sound.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace program_test {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

struct RunResult {
    int status = -1;
    std::string err;
    std::string out;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = fs::path(METRONOME_BIN_DIR) / "metronome";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        test_dir = fs::path(METRONOME_TEST_TMP) / "app_program" /
                   (std::string(info->test_suite_name()) + "." + info->name());
        make_folders(test_dir);
    }

    // Folders of their own for the next case of a test's table: the case's name (anything
    // that streams; what is no letter or digit becomes '_') under the test's folder, where the
    // earlier cases' files stay for a look after a failure, and a new runtime folder.
    template <class Name>
    void fresh_folder(const Name& case_name) {
        std::ostringstream text;
        text << case_name;
        std::string name = std::to_string(case_count++) + "_" + text.str().substr(0, 60);
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                c = '_';
        }
        fs::remove_all(runtime_dir);
        make_folders(test_dir / name);
    }
    void make_folders(const fs::path& folder) {
        dir = folder;
        fs::remove_all(dir);
        fs::create_directories(dir / "registry");
        fs::create_directories(dir / "windows");
        // Short: the instance socket lives here, and socket paths are limited to 108 bytes.
        runtime_dir =
            fs::temp_directory_path() /
            ("metronome-" + std::to_string(std::hash<std::string>{}(dir.string()) % 100000000));
        fs::remove_all(runtime_dir);
        fs::create_directories(runtime_dir);
        fs::permissions(runtime_dir, fs::perms::owner_all, fs::perm_options::replace);
    }

    void TearDown() override {
        if (!runtime_dir.empty())
            fs::remove_all(runtime_dir);
    }

    // Stores values under the settings key before the run, in the registry's text form
    // (numbers as DWORDs, anything else as strings).
    void store_settings(const std::map<std::string, std::string>& dwords,
                        const std::map<std::string, std::string>& strings) {
        std::ofstream out(dir / "registry" / "HKEY_CURRENT_USER.reg");
        out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome]\n";
        for (const auto& [name, hex] : dwords)
            out << '"' << name << "\"=dword:" << hex << '\n';
        for (const auto& [name, text] : strings)
            out << '"' << name << "\"=\"" << text << "\"\n";
    }

    // Runs the program with the script lines; device, audio, more environment and the
    // program's arguments (shell words) as given.
    RunResult run(const std::vector<std::string>& script, const std::string& device = "",
                  const std::string& audio = "null", const std::string& extra_env = "",
                  const std::string& args = "") {
        const fs::path script_path = dir / ("script" + std::to_string(runs) + ".txt");
        const fs::path err_path = dir / ("stderr" + std::to_string(runs) + ".txt");
        const fs::path out_path = dir / ("stdout" + std::to_string(runs) + ".txt");
        ++runs;
        {
            std::ofstream s(script_path);
            for (const auto& line : script)
                s << line << '\n';
        }
        // No locale of the machine's own: the first start's language follows it.
        std::string cmd = "LC_ALL= LC_MESSAGES= LANG=C METRONOME_BACKEND=headless";
        cmd += " METRONOME_SCRIPT=" + shell_quote(script_path.string());
        cmd += " METRONOME_REGISTRY_DIR=" + shell_quote((dir / "registry").string());
        cmd += " METRONOME_WINDOWS_DIR=" + shell_quote((dir / "windows").string());
        cmd += " XDG_RUNTIME_DIR=" + shell_quote(runtime_dir.string());
        cmd += " METRONOME_AUDIO=" + shell_quote(audio);
        if (!device.empty())
            cmd += " METRONOME_DEVICE=" + shell_quote(device);
        cmd += " " + extra_env;
        // A run that never ends (a start that went wrong) fails its test instead of the suite.
        cmd += " timeout 120 " + shell_quote(program.string()) + " " + args;
        cmd += " 2>" + shell_quote(err_path.string()) + " >" + shell_quote(out_path.string());
        const int raw = std::system(cmd.c_str());
        RunResult r;
        r.status = raw == -1 ? -1 : (raw >> 8) & 0xFF;
        r.err = read_bytes(err_path);
        r.out = read_bytes(out_path);
        return r;
    }

    // The values under one key of the current user's registry file, as text: DWORDs in
    // decimal, strings as stored.
    std::map<std::string, std::string> registry(
        const std::string& key = "HKEY_CURRENT_USER\\Software\\Zorquin\\Metronome") const {
        std::map<std::string, std::string> values;
        std::istringstream in(read_bytes(dir / "registry" / "HKEY_CURRENT_USER.reg"));
        std::string line;
        bool inside = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                inside = line == "[" + key + "]";
                continue;
            }
            if (!inside || line.size() < 3 || line[0] != '"')
                continue;
            const size_t close = line.find("\"=");
            if (close == std::string::npos)
                continue;
            const std::string name = line.substr(1, close - 1);
            std::string data = line.substr(close + 2);
            if (data.rfind("dword:", 0) == 0) {
                values[name] = std::to_string(std::stoul(data.substr(6), nullptr, 16));
            } else if (data.size() >= 2 && data.front() == '"' && data.back() == '"') {
                std::string text;
                for (size_t i = 1; i + 1 < data.size(); ++i) {
                    if (data[i] == '\\' && i + 2 < data.size())
                        ++i;
                    text += data[i];
                }
                values[name] = text;
            }
        }
        return values;
    }

    // A copy of the program folder that a test may change (files missing, damaged, branded);
    // later runs start the copy.
    fs::path copy_program() {
        const fs::path bin(METRONOME_BIN_DIR), to = dir / "program";
        fs::create_directories(to);
        for (const auto& e : fs::directory_iterator(bin)) {
            const fs::path& p = e.path();
            const std::string ext = p.extension().string();
            if (p.filename() == "metronome" || ext == ".lng" || ext == ".wav" || ext == ".bmp" ||
                p.filename() == "portal.txt") {
                fs::copy_file(p, to / p.filename());
            }
        }
        fs::copy(bin / "skins", to / "skins", fs::copy_options::recursive);
        program = to / "metronome";
        return to;
    }

    // This test's folder, and the current case's (the test's own until fresh_folder).
    fs::path test_dir;
    fs::path dir;
    fs::path program = fs::path(METRONOME_BIN_DIR) / "metronome";
    fs::path runtime_dir;
    int runs = 0;
    int case_count = 0;
};

// Mono 16-bit samples of a RIFF/WAVE PCM file's data chunk; empty when it has none.
inline std::vector<int16_t> wav_samples(const fs::path& p) {
    const std::string b = read_bytes(p);
    std::vector<int16_t> out;
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
    };
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return out;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = u32(at + 4);
        if (b.compare(at, 4, "data") == 0) {
            const size_t end = std::min(b.size(), at + 8 + size);
            for (size_t i = at + 8; i + 1 < end; i += 2) {
                out.push_back(static_cast<int16_t>(static_cast<uint8_t>(b[i]) |
                                                   static_cast<uint8_t>(b[i + 1]) << 8));
            }
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

// The beat stream as the program must produce it, from the beat grid alone.

// The accent and click samples as the program loads them: the first 4410 frames of data.
inline std::array<std::vector<int16_t>, 2> samples() {
    std::array<std::vector<int16_t>, 2> s = {
        wav_samples(fs::path(METRONOME_BIN_DIR) / "ding.wav"),
        wav_samples(fs::path(METRONOME_BIN_DIR) / "chpok.wav")};
    for (auto& v : s)
        v.resize(4410, 0);
    return s;
}

// Frame n of the beat stream at a fixed tempo and measure, computed from the beat grid.
inline int16_t expected_frame(size_t n, int tempo, int row,
                              const std::array<std::vector<int16_t>, 2>& s) {
    static constexpr int kBeats[8] = {1, 2, 3, 4, 5, 5, 6, 7};
    static constexpr int kAccents[8] = {1, 1, 1, 1, 1, 5, 1, 1};
    const size_t period = 2646000 / static_cast<size_t>(tempo);
    const size_t beat = n / period, within = n % period;
    if (within >= 4410)
        return 0;
    const bool accent = (kAccents[row] >> (beat % static_cast<size_t>(kBeats[row]))) & 1;
    return s[accent ? 0 : 1][within];
}

// The captured frames are the beat stream from its first frame on, at the player's volume as
// the sound device applies it (a 16-bit level, each sample scaled and cut towards zero).
inline void expect_beat_stream(const std::vector<int16_t>& got, int tempo, int row,
                               double volume = 1.0) {
    const auto s = samples();
    const auto level = static_cast<int32_t>(volume * 65535.0);
    size_t mismatches = 0, first = 0;
    for (size_t n = 0; n < got.size(); ++n) {
        const int32_t want = int32_t{expected_frame(n, tempo, row, s)} * level / 0xFFFF;
        if (got[n] != want) {
            if (mismatches++ == 0)
                first = n;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first at frame " << first << " of " << got.size();
}

// One pixel (0xRRGGBB) of a 24-bit bottom-up BMP screenshot; -1 outside or unreadable.
inline int64_t bmp_pixel(const fs::path& p, int x, int y) {
    const std::string b = read_bytes(p);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return -1;
    auto u32 = [&](size_t at) {
        return static_cast<int64_t>(static_cast<uint8_t>(b[at]) |
                                    static_cast<uint8_t>(b[at + 1]) << 8 |
                                    static_cast<uint8_t>(b[at + 2]) << 16 |
                                    static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
    };
    const int64_t offset = u32(10), w = u32(18), h = u32(22);
    if (x < 0 || y < 0 || x >= w || y >= h)
        return -1;
    const int64_t row = (w * 3 + 3) / 4 * 4;
    const size_t at = static_cast<size_t>(offset + (h - 1 - y) * row + x * 3);
    if (at + 2 >= b.size())
        return -1;
    return static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at]);
}

// Whether two screenshots (24-bit BMPs of one size) differ anywhere in the rectangle.
inline bool screenshots_differ_in(const std::string& a, const std::string& b, int left, int top,
                                  int right, int bottom) {
    const auto u32 = [](const std::string& s, size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16;
    };
    if (a.size() != b.size() || a.size() < 54)
        return true;
    const uint32_t offset = u32(a, 10), w = u32(a, 18), h = u32(a, 22);
    const uint32_t row = (w * 3 + 3) / 4 * 4;
    for (int y = top; y < bottom; ++y) {
        const size_t at = offset + (h - 1 - static_cast<uint32_t>(y)) * row + left * 3u;
        const size_t n = static_cast<size_t>(right - left) * 3;
        if (at + n > a.size())
            return true;
        if (a.compare(at, n, b, at, n) != 0)
            return true;
    }
    return false;
}

}  // namespace program_test
