/*
 * Writes small WAV files into a fresh folder, loads them with load_sample and checks the block
 * that comes back. The block has one fixed size, 8820 bytes or 4410 mono 16-bit frames, whatever
 * the file holds. A failed load is told by the return value, and the block is then all zeros.
 */
#include "app/load_sample.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/beat_stream.h"
#include "tests/audio/wav_fixture.h"

namespace {

using namespace wav_fixture;

// Counts from 1, so no written frame is 0 and padding can be told from data; n must stay within
// 32767 for the values to fit.
std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(i + 1);
    return v;
}

std::vector<int16_t> frames_of(const audio::PCMData& block) {
    std::vector<int16_t> out(static_cast<size_t>(block.data.length() / 2));
    std::memcpy(out.data(), block.data.bytes(), out.size() * 2);
    return out;
}

TEST(LoadSample, TakesTheFirstTenthOfASecondPaddingOrCutting) {
    const auto dir = fresh_dir("load_sample");
    const struct {
        const char* name;
        size_t frames;
    } cases[] = {{"short.wav", 1000}, {"exact.wav", 4410}, {"long.wav", 20000}};
    for (const auto& c : cases) {
        write_file(dir / c.name, simple_wav(1, 44100, 16, pcm16(ramp(c.frames))));
        audio::PCMData block;
        EXPECT_TRUE(load_sample(block, (dir / c.name).wstring())) << c.name;
        EXPECT_EQ(block.data.length(), 8820) << c.name;
        EXPECT_EQ(block.channels, 1);
        EXPECT_EQ(block.bits_per_sample, 16);
        EXPECT_EQ(block.samples_per_sec, 44100);
        const std::vector<int16_t> got = frames_of(block);
        for (size_t i = 0; i < got.size(); ++i) {
            // For 1000 frames, index 999 holds 1000 and index 1000 onward is 0; for 20000, the
            // block ends at 4410.
            ASSERT_EQ(got[i], i < c.frames ? static_cast<int16_t>(i + 1) : 0) << c.name << " " << i;
        }
    }
}

TEST(LoadSample, TakesTheDataBytesWhateverTheFileFormat) {
    const auto dir = fresh_dir("load_sample_format");
    // Stereo 8 kHz: its bytes are read as mono 44.1 kHz samples, as the player expects them.
    write_file(dir / "stereo.wav", simple_wav(2, 8000, 16, pcm16(ramp(100))));
    audio::PCMData block;
    EXPECT_TRUE(load_sample(block, (dir / "stereo.wav").wstring()));
    // All 100 values come back in file order, neither mixed down nor resampled, and padding starts
    // right after.
    EXPECT_EQ(frames_of(block)[99], 100);
    EXPECT_EQ(frames_of(block)[100], 0);
}

TEST(LoadSample, AFileThatDoesNotLoadGivesSilence) {
    const auto dir = fresh_dir("load_sample_missing");
    write_file(dir / "junk.wav", Bytes{'R', 'I', 'F', 'F', 1, 2});
    for (const char* name : {"missing.wav", "junk.wav"}) {
        audio::PCMData block;
        EXPECT_FALSE(load_sample(block, (dir / name).wstring())) << name;
        // Checked first, since an empty block would pass the loop below unnoticed.
        ASSERT_EQ(block.data.length(), 8820);
        for (int16_t s : frames_of(block))
            ASSERT_EQ(s, 0) << name;
    }
}

}  // namespace
