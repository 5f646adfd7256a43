// WAV files whose data chunk does not hold whole frames: found by fuzzing the reader.
#include <gtest/gtest.h>

#include <string>

#include "audio/file_reader_wav.h"
#include "tests/audio/wav_fixture.h"

namespace {

using namespace wav_fixture;

TEST(WavReaderFaults, ADataChunkEndingInsideAFrameServesOnlyWholeFrames) {
    struct Case {
        uint16_t channels;
        uint16_t bits;
        size_t data_bytes;
        int32_t frames_asked;
    };
    // The last frame of each data chunk is torn by one or more bytes.
    const Case cases[] = {
        {1, 16, 49, 4096},  // odd size, one big pull
        {1, 16, 49, 5},     // odd size, pulls that reach the torn frame at the end
        {2, 16, 4003, 7},   // stereo, three stray bytes
        {2, 8, 9, 1},
    };
    const auto dir = fresh_dir("wav_reader_torn_frame");
    int n = 0;
    for (const Case& c : cases) {
        const Bytes data(c.data_bytes, 0x11);
        const auto path = dir / ("torn" + std::to_string(n++) + ".wav");
        write_file(path, simple_wav(c.channels, 8000, c.bits, data));
        audio::FileReaderWAVPCM reader(path.wstring());
        ASSERT_TRUE(reader.is_valid());
        const int32_t align = c.channels * c.bits / 8;
        size_t total = 0;
        for (int i = 0; i < 10000; ++i) {
            const audio::PCMData block = reader.get_data(c.frames_asked);
            if (block.data.length() == 0)
                break;
            EXPECT_EQ(block.data.length() % align, 0) << "after " << total << " bytes";
            total += static_cast<size_t>(block.data.length());
        }
        EXPECT_EQ(total, c.data_bytes - c.data_bytes % static_cast<size_t>(align));
    }
}

}  // namespace
