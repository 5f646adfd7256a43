// metronome-click as a user runs it: a headless render into a WAV file must hold exactly the
// beat stream, worked out here from the beat grid and the sample files themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/audio/wav_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(METRONOME_BIN_DIR) + "/metronome-click";

struct Wav {
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<uint8_t> read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::vector<uint8_t> b(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return b;
}

// A small reader of our own, so the check does not lean on the program's WAV code.
bool read_wav(const fs::path& path, Wav& out) {
    const std::vector<uint8_t> b = read_all(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = u32(b, at + 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            out.channels = static_cast<uint16_t>(b[at + 10] | (b[at + 11] << 8));
            out.rate = u32(b, at + 12);
            out.bits = static_cast<uint16_t>(b[at + 22] | (b[at + 23] << 8));
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (at + 8 + size > b.size())
                return false;
            out.samples.resize(size / 2);
            std::memcpy(out.samples.data(), b.data() + at + 8, out.samples.size() * 2);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The first 4410 frames of a sample file, padded with silence.
std::vector<int16_t> sample(const fs::path& path) {
    Wav w;
    EXPECT_TRUE(read_wav(path, w)) << path;
    w.samples.resize(4410, 0);
    return w.samples;
}

int run(const std::string& env, const std::string& args, const fs::path& dir) {
    const fs::path rc = dir / "rc.txt";
    const std::string command = env + " '" + kProgram + "' " + args + " > '" +
                                (dir / "out.txt").string() + "' 2>&1; echo $? > '" + rc.string() +
                                "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(rc);
    int status = -1;
    in >> status;
    return status;
}

struct Measure {
    const char* name;
    int beats, mask;
};

std::vector<int16_t> expected_stream(int tempo, const Measure& m, double volume, size_t frames,
                                     const std::vector<int16_t>& accent,
                                     const std::vector<int16_t>& click) {
    const int64_t period = 2646000 / tempo;
    const int32_t level = static_cast<int32_t>(volume * 65535.0);
    std::vector<int16_t> out(frames);
    for (size_t f = 0; f < frames; ++f) {
        const int64_t in_beat = static_cast<int64_t>(f) % period;
        const int64_t beat = (static_cast<int64_t>(f) / period) % m.beats;
        int32_t s = 0;
        if (in_beat < 4410)
            s = ((m.mask >> beat) & 1 ? accent : click)[static_cast<size_t>(in_beat)];
        out[f] = static_cast<int16_t>(s * level / 0xFFFF);
    }
    return out;
}

class ClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            wav_fixture::fresh_dir(std::string("click_") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    fs::path dir;
};

TEST_F(ClickTest, HeadlessRenderHoldsExactlyTheBeatStream) {
    const std::vector<int16_t> ding = sample(fs::path(METRONOME_BIN_DIR) / "ding.wav");
    const std::vector<int16_t> chpok = sample(fs::path(METRONOME_BIN_DIR) / "chpok.wav");
    const struct {
        int tempo;
        Measure measure;
        const char* volume;
        double level;
        const char* seconds;
        size_t frames;
    } cases[] = {
        {97, {"3+2", 5, 5}, nullptr, 1.0, "10", 441000},
        {240, {"-1-", 1, 1}, "0.5", 0.5, "1.5", 66150},
        {30, {"7/8", 7, 1}, "1", 1.0, "16", 705600},
    };
    for (const auto& c : cases) {
        const fs::path out = dir / "out.wav";
        std::string args = std::string("--tempo ") + std::to_string(c.tempo) + " --measure '" +
                           c.measure.name + "' --seconds " + c.seconds;
        if (c.volume)
            args += std::string(" --volume ") + c.volume;
        ASSERT_EQ(
            run("METRONOME_BACKEND=headless METRONOME_AUDIO='wav:" + out.string() + "'", args, dir),
            0)
            << args;
        Wav w;
        ASSERT_TRUE(read_wav(out, w)) << args;
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, 44100u);
        ASSERT_EQ(w.samples.size(), c.frames) << args;
        const std::vector<int16_t> want =
            expected_stream(c.tempo, c.measure, c.level, c.frames, ding, chpok);
        for (size_t f = 0; f < c.frames; ++f) {
            ASSERT_EQ(w.samples[f], want[f]) << args << ": frame " << f;
        }
        fs::remove(out);
    }
}

TEST_F(ClickTest, UsesTheSamplesGivenOnTheCommandLine) {
    std::vector<int16_t> accent(6000), click(100);
    for (size_t i = 0; i < accent.size(); ++i)
        accent[i] = static_cast<int16_t>(i + 1);
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = static_cast<int16_t>(-1000 - static_cast<int>(i));
    wav_fixture::write_file(dir / "a.wav",
                            wav_fixture::simple_wav(1, 44100, 16, wav_fixture::pcm16(accent)));
    wav_fixture::write_file(dir / "c.wav",
                            wav_fixture::simple_wav(1, 44100, 16, wav_fixture::pcm16(click)));
    const fs::path out = dir / "out.wav";
    ASSERT_EQ(run("METRONOME_BACKEND=headless METRONOME_AUDIO='wav:" + out.string() + "'",
                  "--seconds 2 --accent '" + (dir / "a.wav").string() + "' --click '" +
                      (dir / "c.wav").string() + "'",
                  dir),
              0);
    Wav w;
    ASSERT_TRUE(read_wav(out, w));
    accent.resize(4410);
    click.resize(4410, 0);
    const std::vector<int16_t> want =
        expected_stream(120, {"4/4", 4, 1}, 1.0, 88200, accent, click);
    ASSERT_EQ(w.samples.size(), want.size());
    EXPECT_TRUE(w.samples == want);
}

// A disk that fills up (a file size limit, its signal ignored as a full disk sends none): the
// render says so, ends with status 1, and the file is valid and holds the beats that fit.
TEST_F(ClickTest, ARenderOntoAFullDiskKeepsWhatFitAndFails) {
    const std::vector<int16_t> ding = sample(fs::path(METRONOME_BIN_DIR) / "ding.wav");
    const std::vector<int16_t> chpok = sample(fs::path(METRONOME_BIN_DIR) / "chpok.wav");
    const fs::path out = dir / "out.wav";
    ASSERT_EQ(run("trap '' XFSZ; ulimit -f 200; METRONOME_BACKEND=headless METRONOME_AUDIO='wav:" +
                      out.string() + "'",
                  "--seconds 10", dir),
              1);
    const std::vector<uint8_t> text = read_all(dir / "out.txt");
    const std::string said(text.begin(), text.end());
    EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
    Wav w;
    ASSERT_TRUE(read_wav(out, w)) << "the header counts no more than the file holds";
    EXPECT_EQ(44 + w.samples.size() * 2, fs::file_size(out));
    EXPECT_GT(w.samples.size(), 40000u);
    const std::vector<int16_t> want =
        expected_stream(120, {"4/4", 4, 1}, 1.0, w.samples.size(), ding, chpok);
    EXPECT_TRUE(w.samples == want);
}

// A render without the sound card must not map SDL and the fifty libraries it pulls in (that
// was a third of a short render's time), nor the font libraries the screen draws with. The
// loader lists what the program needs, and stops.
TEST_F(ClickTest, ARenderMapsNoDesktopLibraries) {
    ASSERT_EQ(run("LD_TRACE_LOADED_OBJECTS=1", "--seconds 1", dir), 0);
    const std::vector<uint8_t> text = read_all(dir / "out.txt");
    const std::string said(text.begin(), text.end());
    ASSERT_NE(said.find("libc.so"), std::string::npos) << said;
    for (const char* library : {"libSDL2", "libfreetype", "libharfbuzz", "libfontconfig"})
        EXPECT_EQ(said.find(library), std::string::npos) << library << " in\n" << said;
}

TEST_F(ClickTest, BadOptionValuesAreClearErrors) {
    const char* bad[] = {"--tempo 29",    "--tempo 241",  "--tempo abc",  "--tempo 120x",
                         "--measure 9/8", "--measure ''", "--volume 1.5", "--volume -0.1",
                         "--volume x",    "--seconds 0",  "--seconds -1", "--seconds soon",
                         "--bogus 1",     "--tempo",      "stray"};
    for (const char* args : bad) {
        EXPECT_EQ(run("METRONOME_BACKEND=headless METRONOME_AUDIO=null", args, dir), 2) << args;
        const std::vector<uint8_t> text = read_all(dir / "out.txt");
        const std::string said(text.begin(), text.end());
        EXPECT_NE(said.find("metronome-click: "), std::string::npos) << args << ": " << said;
    }
    EXPECT_EQ(run("", "--help", dir), 0);
    EXPECT_EQ(run("METRONOME_BACKEND=headless METRONOME_AUDIO=null",
                  "--seconds 1 --accent '" + (dir / "missing.wav").string() + "'", dir),
              1)
        << "a sample named on the command line must load";
}

// A tool that is there to be heard ends with an error when nothing can hear it; asked for
// silence (null) or a capture, it plays as usual.
TEST_F(ClickTest, NoSoundOutputIsAnErrorUnlessSilenceOrACaptureWasAskedFor) {
    struct Case {
        std::string env;
        int status;
    };
    const std::vector<Case> cases = {
        {"METRONOME_AUDIO=sdl SDL_AUDIODRIVER=no-such-driver", 1},
        {"METRONOME_AUDIO= SDL_AUDIODRIVER=no-such-driver", 1},  // sdl by default
        {"METRONOME_AUDIO=null SDL_AUDIODRIVER=no-such-driver", 0},
        {"METRONOME_AUDIO=wav:" + (dir / "out.wav").string() + " SDL_AUDIODRIVER=no-such-driver",
         0},
    };
    // SDL keeps a few blocks of its failed start to the end; not ours.
    const std::string sdl_leaks = "LSAN_OPTIONS=suppressions='" +
                                  std::string(METRONOME_SOURCE_DIR) +
                                  "/tests/platform/sdl_leaks.supp' ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        EXPECT_EQ(run(sdl_leaks + c.env, "--seconds 0.5", dir), c.status);
        const std::vector<uint8_t> text = read_all(dir / "out.txt");
        const std::string said(text.begin(), text.end());
        EXPECT_EQ(
            said.find("metronome-click: no sound output could be opened") != std::string::npos,
            c.status != 0)
            << said;
    }
}

}  // namespace

namespace {

// On a terminal the click draws the bar on one line, redrawn in place at every beat heard and
// shortened to fit the terminal's width (never its last column) rather than wrapped; into a
// file it writes nothing. The terminal is a pseudo-terminal from script(1), sized by stty.
TEST_F(ClickTest, ShowsTheHeardBeatOnATerminalOnly) {
    const std::string env = "METRONOME_BACKEND=headless METRONOME_AUDIO=null";
    ASSERT_EQ(run(env, "--tempo 120 --measure 3+2 --seconds 3", dir), 0);
    EXPECT_TRUE(read_all(dir / "out.txt").empty()) << "nothing but a terminal gets the beat";

    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs script(1) for a terminal";
    struct Case {
        int columns;  // 0: a terminal that does not tell its width
        std::vector<std::string> bar;
    };
    const Case cases[] = {
        {0,
         {"[>1]  2  >3   4   5 ", " >1 [ 2] >3   4   5 ", " >1   2 [>3]  4   5 ",
          " >1   2  >3 [ 4]  5 ", " >1   2  >3   4 [ 5]"}},
        {21,
         {"[>1]  2  >3   4   5 ", " >1 [ 2] >3   4   5 ", " >1   2 [>3]  4   5 ",
          " >1   2  >3 [ 4]  5 ", " >1   2  >3   4 [ 5]"}},
        {20, {"[>1] 2>3 4 5", ">1[ 2]>3 4 5", ">1 2[>3] 4 5", ">1 2>3[ 4] 5", ">1 2>3 4[ 5]"}},
        {8, {"[>].>..", ">[.]>..", ">.[>]..", ">.>[.].", ">.>.[.]"}},
        {4, {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns");
        const std::string inner = "stty cols " + std::to_string(c.columns) + " rows 10; " + env +
                                  " '" + kProgram + "' --tempo 120 --measure 3+2 --seconds 3";
        const std::string command =
            "script -qec \"" + inner + "\" /dev/null > '" + (dir / "tty.txt").string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<uint8_t> bytes = read_all(dir / "tty.txt");
        std::string text(bytes.begin(), bytes.end());
        // Redraws begin with a carriage return; the terminal turns the last line end into \r\n.
        std::vector<std::string> lines;
        for (size_t at = text.find('\r'); at != std::string::npos;) {
            const size_t end = text.find('\r', at + 1);
            std::string line = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
            if (!line.empty() && line != "\n")
                lines.push_back(line);
            at = end;
        }
        // Beats at 0, 0.5, ... 2.5 s, and the one at 3 s when it is heard before the end.
        ASSERT_GE(lines.size(), 6u) << text;
        ASSERT_LE(lines.size(), 7u) << text;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.bar[i % c.bar.size()]) << "redraw " << i;
    }
}

}  // namespace
