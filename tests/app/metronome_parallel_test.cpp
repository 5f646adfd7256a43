// The same script run by many copies of the program at once gives byte-identical sound and
// screens. The
// copies load the machine, so the player thread, the program's set-up and the script's clock
// steps get scheduled differently in each; none of that may reach the captured WAV.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/program_fixture.h"

namespace program_test {
namespace {

constexpr int kCopies = 12;

class ParallelRuns : public ProgramTest {
protected:
    // Starts every copy in the background with its own folders, each in its own working folder
    // (where a script's relative screenshot lands), and waits for all; returns the WAV files
    // they wrote (in copy order).
    std::vector<fs::path> run_copies(const std::vector<std::string>& script) {
        const fs::path script_path = dir / "script.txt";
        {
            std::ofstream s(script_path);
            for (const auto& line : script)
                s << line << '\n';
        }
        std::string cmd;
        std::vector<fs::path> wavs;
        for (int i = 0; i < kCopies; ++i) {
            const fs::path copy = dir / ("copy" + std::to_string(i));
            const fs::path rt = runtime_dir / std::to_string(i);
            fs::create_directories(copy / "registry");
            fs::create_directories(copy / "windows");
            fs::create_directories(rt);
            fs::permissions(rt, fs::perms::owner_all, fs::perm_options::replace);
            fs::copy_file(dir / "registry" / "HKEY_CURRENT_USER.reg",
                          copy / "registry" / "HKEY_CURRENT_USER.reg");
            wavs.push_back(copy / "out.wav");
            cmd += "(cd " + shell_quote(copy.string()) + " && METRONOME_BACKEND=headless";
            cmd += " METRONOME_SCRIPT=" + shell_quote(script_path.string());
            cmd += " METRONOME_REGISTRY_DIR=" + shell_quote((copy / "registry").string());
            cmd += " METRONOME_WINDOWS_DIR=" + shell_quote((copy / "windows").string());
            cmd += " XDG_RUNTIME_DIR=" + shell_quote(rt.string());
            cmd += " METRONOME_AUDIO=" + shell_quote("wav:" + wavs.back().string());
            cmd += " " + shell_quote(program.string());
            cmd += " 2>" + shell_quote((copy / "stderr.txt").string()) + " >/dev/null; echo $? >" +
                   shell_quote((copy / "status.txt").string()) + ") & ";
        }
        cmd += "wait";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        for (int i = 0; i < kCopies; ++i) {
            const fs::path copy = dir / ("copy" + std::to_string(i));
            EXPECT_EQ(read_bytes(copy / "status.txt"), "0\n")
                << "copy " << i << ": " << read_bytes(copy / "stderr.txt");
        }
        return wavs;
    }
};

TEST_F(ParallelRuns, EveryCopyCapturesTheSameSoundAndScreens) {
    struct Case {
        const char* what;
        std::vector<std::string> script;
        std::vector<std::string> shots;  // screenshots the script takes, beside each copy's WAV
    };
    // The volume panel is the fourth stop of the focus; Up and Down step the tempo elsewhere.
    const std::vector<Case> cases = {
        {"playing at the stored tempo", {"wait 2000"}, {}},
        {"volume held down and up, tempo stepped",
         {"wait 100", "key Down", "key Down", "key Down", "keydown Left", "wait 1500", "keyup Left",
          "wait 300", "keydown Right", "wait 1200", "keyup Right", "key Up", "key Up", "wait 700"},
         {}},
        {"the beat shown while playing, the menu open, a turn",
         {"wait 1130", "screenshot beat.bmp", "key SoftRight", "wait 200", "screenshot menu.bmp",
          "key Back", "rotate", "wait 650", "screenshot turned.bmp", "wait 300"},
         {"beat.bmp", "menu.bmp", "turned.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_folder(c.what);
        store_settings({{"TempoBPM", "f0"}}, {});
        const std::vector<fs::path> wavs = run_copies(c.script);
        const std::string first = read_bytes(wavs[0]);
        ASSERT_GT(wav_samples(wavs[0]).size(), 44100u) << "no sound captured";
        for (size_t i = 1; i < wavs.size(); ++i)
            EXPECT_TRUE(read_bytes(wavs[i]) == first) << "copy " << i << " differs";
        for (const std::string& shot : c.shots) {
            const std::string shown = read_bytes(wavs[0].parent_path() / shot);
            ASSERT_FALSE(shown.empty()) << shot << " was not taken";
            for (size_t i = 1; i < wavs.size(); ++i)
                EXPECT_TRUE(read_bytes(wavs[i].parent_path() / shot) == shown)
                    << shot << " of copy " << i << " differs";
        }
    }
}

// The stored tempo holds from the first beats on: the player must not pull ahead at the form's
// initial tempo while the program is still applying its settings.
TEST_F(ParallelRuns, EveryBeatAtTheStoredTempoSounds) {
    store_settings({{"TempoBPM", "f0"}}, {});
    constexpr size_t kPeriod = 11025;  // 240 per minute
    for (const fs::path& wav : run_copies({"wait 2000"})) {
        SCOPED_TRACE(wav.string());
        const std::vector<int16_t> got = wav_samples(wav);
        ASSERT_GE(got.size(), 8 * kPeriod);
        for (size_t beat = 0; beat < 8; ++beat) {
            size_t loud = 0;
            for (size_t i = beat * kPeriod; i < beat * kPeriod + 1000; ++i)
                loud += got[i] != 0;
            EXPECT_GT(loud, 500u) << "beat " << beat;
        }
    }
}

}  // namespace
}  // namespace program_test
