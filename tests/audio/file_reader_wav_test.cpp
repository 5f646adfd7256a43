/*
 * Checks the WAV reader on files built byte by byte in memory and written to a folder of the
 * test's own. The tests cover parsing of the header, refusal of files it does not support, data
 * cut short, positioning, and blocks pulled with get_data or pushed to a consumer. Sample values
 * follow a known ramp, so a wrong offset shows up as a wrong number. One distinction runs through
 * the tests: an empty block with the channel count set means the end of the data, while one with 0
 * channels means a failed read.
 */
#include "audio/file_reader_wav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/audio/wav_fixture.h"

namespace {

using namespace wav_fixture;
using audio::FileReaderWAVPCM;
using audio::PCMData;

// Gives 1, 4, 7 and so on, so a sample tells its own index: number 49 is 148. Values fit in 16
// bits up to index 10922 (32767) and wrap beyond it, so longer ramps serve only for counting
// frames.
std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(i * 3 + 1);
    return v;
}

// Keeps the blocks in order of arrival, so a test can look at how send_bytes split the data after
// it returns.
class RecordingConsumer : public audio::Consumer<PCMData> {
public:
    void on_data(const PCMData& block) override { received.push_back(block); }
    std::vector<PCMData> received;
};

class FileReaderWAVTest : public ::testing::Test {
protected:
    // A folder named after the test keeps file names used by several tests, such as a.wav, apart.
    void SetUp() override {
        dir = fresh_dir(std::string("wav_reader_") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Loops write the same name again for each case. The reader of the previous case is already
    // destroyed by then, as it lives inside the loop body.
    std::wstring put(const std::string& name, const Bytes& bytes) {
        write_file(dir / name, bytes);
        return (dir / name).wstring();
    }
    std::filesystem::path dir;
};

// Builds a file in the order "fmt ", extra chunks, "data". The pad flag applies to the extra
// chunks only.
Bytes with_chunks_before_data(const Bytes& fmt,
                              const std::vector<std::pair<std::string, Bytes>>& extra,
                              const Bytes& data, bool pad = true) {
    Bytes chunks;
    put_chunk(chunks, "fmt ", fmt);
    for (const auto& [id, body] : extra)
        put_chunk(chunks, id.c_str(), body, pad);
    put_chunk(chunks, "data", data);
    return riff(chunks);
}

TEST_F(FileReaderWAVTest, ReadsTheHeaderOfAPlainFile) {
    FileReaderWAVPCM reader(put("a.wav", simple_wav(1, 44100, 16, pcm16(ramp(100)))));
    ASSERT_TRUE(reader.is_valid());
    EXPECT_EQ(reader.get_channels(), 1);
    EXPECT_EQ(reader.get_bits_per_sample(), 16);
    EXPECT_EQ(reader.get_samples_per_sec(), 44100);
    // Bits, not bytes: 705600 for one channel. The length below is in bytes: 100 samples of 2
    // bytes.
    EXPECT_EQ(reader.get_bits_per_sec(), 44100 * 16);
    EXPECT_EQ(reader.get_length_bytes(), 200);
    EXPECT_EQ(reader.get_position_bytes(), 0);
    // 12 bytes of RIFF header, 8 + 16 of the format chunk and 8 of the data chunk's header make
    // 44.
    EXPECT_EQ(reader.get_info().data_offset, 44);
    EXPECT_EQ(reader.get_info().format_tag, 1);
    EXPECT_DOUBLE_EQ(reader.get_length(), 100.0 / 44100);
    EXPECT_FALSE(reader.is_end());
}

TEST_F(FileReaderWAVTest, AcceptsTheFilesRealToolsWrite) {
    const Bytes data = pcm16(ramp(50));
    // RIFF chunks start at even offsets, so an odd body is followed by a pad byte that its size
    // does not count. A reader that skipped just the 13 bytes of the LIST chunk would look for
    // "data" one byte early. The last argument of fmt_body adds bytes to the 16 of a plain PCM
    // format chunk.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"even chunk",
         with_chunks_before_data(fmt_body(1, 1, 44100, 16), {{"fact", Bytes(4, 9)}}, data)},
        {"odd chunk with pad",
         with_chunks_before_data(fmt_body(1, 1, 44100, 16), {{"LIST", Bytes(13, 'x')}}, data)},
        {"LIST INFO and an odd chunk",
         with_chunks_before_data(fmt_body(1, 1, 44100, 16),
                                 {{"LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0,
                                                 's', 'o', 'x', '!', 0, 0}},
                                  {"junk", Bytes(1, 0)}},
                                 data)},
        {"format chunk of 18", with_chunks_before_data(fmt_body(1, 1, 44100, 16, 2), {}, data)},
        {"format chunk of 19 with pad",
         with_chunks_before_data(fmt_body(1, 1, 44100, 16, 3), {}, data)},
    };
    for (const auto& c : cases) {
        FileReaderWAVPCM reader(put("file.wav", c.file));
        ASSERT_TRUE(reader.is_valid()) << c.name;
        // Asks for 100 frames where the file has 50, and gets 100 bytes. The first and last
        // samples show that the data starts at the right byte.
        const PCMData block = reader.get_data(100);
        ASSERT_EQ(block.data.length(), 100) << c.name;
        EXPECT_EQ(reinterpret_cast<const int16_t*>(block.data.bytes())[0], 1) << c.name;
        EXPECT_EQ(reinterpret_cast<const int16_t*>(block.data.bytes())[49], 148) << c.name;
    }
}

TEST_F(FileReaderWAVTest, RejectsBrokenOrUnsupportedFiles) {
    const Bytes data = pcm16(ramp(10));
    Bytes data_first;  // "data" before "fmt "
    put_chunk(data_first, "data", data);
    put_chunk(data_first, "fmt ", fmt_body(1, 1, 44100, 16));
    Bytes no_data;
    put_chunk(no_data, "fmt ", fmt_body(1, 1, 44100, 16));
    put_chunk(no_data, "LIST", Bytes(8, 1));
    Bytes huge_chunk;  // a chunk size pointing far past the end
    put_chunk(huge_chunk, "fmt ", fmt_body(1, 1, 44100, 16));
    put_id(huge_chunk, "LIST");
    // Taken as a signed number this size is -16, and added to a 32-bit offset it wraps around.
    // Either way a careless skip would move backwards instead of past the end.
    put32(huge_chunk, 0xFFFFFFF0u);
    Bytes short_fmt;
    // 8 bytes cannot hold the 16 bytes of PCM format fields.
    put_chunk(short_fmt, "fmt ", Bytes(8, 1));
    put_chunk(short_fmt, "data", data);
    Bytes not_riff = simple_wav(1, 44100, 16, data);
    not_riff[0] = 'X';
    Bytes not_wave = simple_wav(1, 44100, 16, data);
    not_wave[8] = 'A';

    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", not_riff},
        {"not WAVE", not_wave},
        {"fmt not right after WAVE",
         [&] {
             // The same LIST chunk is accepted after the format chunk; only its place in front of
             // it makes the file invalid.
             Bytes c;
             put_chunk(c, "LIST", Bytes(4, 0));
             put_chunk(c, "fmt ", fmt_body(1, 1, 44100, 16));
             put_chunk(c, "data", data);
             return riff(c);
         }()},
        {"data before fmt", riff(data_first)},
        {"float format", with_chunks_before_data(fmt_body(3, 1, 44100, 32), {}, data)},
        {"extensible format",
         with_chunks_before_data(fmt_body(0xFFFE, 1, 44100, 16, 24), {}, data)},
        {"no data chunk", riff(no_data)},
        {"chunk size past the end", riff(huge_chunk)},
        {"format chunk too short", riff(short_fmt)},
    };
    // A refused file must still leave a reader whose methods can be called: they report zeros, the
    // end and failure. The 0 channels of the block mark a failed read, unlike the end of good
    // data.
    for (const auto& c : cases) {
        FileReaderWAVPCM reader(put("bad.wav", c.file));
        EXPECT_FALSE(reader.is_valid()) << c.name;
        EXPECT_TRUE(reader.is_end()) << c.name;
        EXPECT_EQ(reader.get_channels(), 0) << c.name;
        EXPECT_EQ(reader.get_length_bytes(), 0) << c.name;
        const PCMData block = reader.get_data(100);
        EXPECT_EQ(block.data.length(), 0) << c.name;
        EXPECT_EQ(block.channels, 0) << c.name;
        EXPECT_FALSE(reader.send_bytes(100)) << c.name;
    }
    // A file that cannot be opened is reported through is_valid() too.
    FileReaderWAVPCM missing((dir / "missing.wav").wstring());
    EXPECT_FALSE(missing.is_valid());
}

// A data chunk that claims more bytes than the file holds: a WAV streamed to a pipe (whose
// writer could not go back to fill in the size) or a file cut short by a copy.
TEST_F(FileReaderWAVTest, DataCutShortIsServedUpToTheLastWholeFrame) {
    const struct {
        const char* name;
        uint16_t channels;
        uint32_t claimed;
        size_t present;  // bytes of sample data in the file
    } cases[] = {
        {"streamed to a pipe", 1, 0x7ffff000u, 200},
        {"size unknown", 1, 0xFFFFFFFFu, 200},
        {"copy cut short", 1, 1000, 20},
        {"cut inside a frame", 1, 1000, 21},
        {"stereo cut inside a frame", 2, 4000, 403},
        {"no sample data at all", 1, 0x7ffff000u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One sample more than present / 2 covers an odd count: for 21 bytes, 11 samples give 22,
        // of which 21 are written.
        const Bytes samples = pcm16(ramp(c.present / 2 + 1));
        Bytes chunks;
        put_chunk(chunks, "fmt ", fmt_body(1, c.channels, 44100, 16));
        put_id(chunks, "data");
        // The header carries the claimed size, while only the bytes present follow it.
        put32(chunks, c.claimed);
        chunks.insert(chunks.end(), samples.begin(),
                      samples.begin() + static_cast<long>(c.present));
        FileReaderWAVPCM reader(put("streamed.wav", riff(chunks)));
        ASSERT_TRUE(reader.is_valid());
        // The length is what the file holds, including a partial frame at the end: 403 stays 403,
        // though only 400 bytes are served below.
        EXPECT_EQ(reader.get_length_bytes(), static_cast<int32_t>(c.present));

        const size_t align = 2u * c.channels;
        Bytes served;
        // The bound stops a reader that never reports the end. The longest case has 100 frames, so
        // 15 reads of 7 frames drain it.
        for (int i = 0; i < 100; ++i) {
            const PCMData block = reader.get_data(7);
            // Checked before the break, so the final empty block must carry the channel count as
            // well.
            EXPECT_EQ(block.channels, c.channels) << "no read may fail";
            if (block.data.length() == 0)
                break;
            served.insert(served.end(), block.data.bytes(),
                          block.data.bytes() + block.data.length());
        }
        // Rounds down to whole frames: in stereo 403 / 4 * 4 = 400, in mono 21 / 2 * 2 = 20.
        EXPECT_EQ(served, Bytes(samples.begin(),
                                samples.begin() + static_cast<long>(c.present / align * align)));
    }
}

TEST_F(FileReaderWAVTest, AHeaderCutShortIsRefusedAndDataCutShortServedUpToTheCut) {
    const Bytes data = pcm16(ramp(20));
    const Bytes whole =
        with_chunks_before_data(fmt_body(1, 1, 44100, 16, 2), {{"LIST", Bytes(7, 'y')}}, data);
    // The data chunk comes last and has an even size, so no pad follows and the difference is its
    // offset: 102 - 40 = 62.
    const size_t data_offset = whole.size() - data.size();
    // Tries each possible cut, from an empty file to one that lacks only the last byte.
    for (size_t n = 0; n < whole.size(); ++n) {
        FileReaderWAVPCM reader(
            put("cut.wav", Bytes(whole.begin(), whole.begin() + static_cast<long>(n))));
        if (n < data_offset) {
            EXPECT_FALSE(reader.is_valid()) << "header cut after " << n << " bytes";
            EXPECT_EQ(reader.get_data(10).data.length(), 0) << n;
            continue;
        }
        ASSERT_TRUE(reader.is_valid()) << "data cut after " << n << " bytes";
        // A cut at 65 leaves 3 bytes of data, which is one whole frame. A cut at 62 leaves none,
        // yet the file is valid because its header is complete.
        const size_t whole_frames = (n - data_offset) / 2;
        const PCMData block = reader.get_data(100);
        ASSERT_EQ(block.data.length(), static_cast<int32_t>(2 * whole_frames)) << n;
        EXPECT_EQ(Bytes(block.data.bytes(), block.data.bytes() + block.data.length()),
                  Bytes(data.begin(), data.begin() + static_cast<long>(2 * whole_frames)));
        const PCMData end = reader.get_data(100);
        EXPECT_EQ(end.data.length(), 0) << n;
        EXPECT_EQ(end.channels, 1) << "the end of the data, not a failed read: " << n;
    }
}

TEST_F(FileReaderWAVTest, ServesBlocksUntilTheEndOfTheData) {
    FileReaderWAVPCM reader(put("a.wav", simple_wav(1, 44100, 16, pcm16(ramp(10000)))));
    PCMData block = reader.get_data(4410);
    EXPECT_EQ(block.data.length(), 8820);
    // Compared with a block that has no data, so only channels, bits and rate count.
    EXPECT_TRUE(block.same_format(PCMData(liba::SharedBuffer(), 1, 16, 44100)));
    EXPECT_EQ(reader.get_data(4410).data.length(), 8820);
    block = reader.get_data(4410);
    EXPECT_EQ(block.data.length(), 2 * (10000 - 8820));
    // The third block starts at sample 8820, whose ramp value is 26461. A frame lost or repeated
    // between blocks would change it.
    EXPECT_EQ(reinterpret_cast<const int16_t*>(block.data.bytes())[0], 8820 * 3 + 1);
    // The end is known as soon as the last short block is out, without another read.
    EXPECT_TRUE(reader.is_end());
    block = reader.get_data(4410);
    EXPECT_EQ(block.data.length(), 0);
    EXPECT_EQ(block.channels, 1) << "the end of the data is a block of length 0, not a failure";
}

TEST_F(FileReaderWAVTest, PositionsOnWholeFramesWithinTheFile) {
    FileReaderWAVPCM reader(put("stereo.wav", simple_wav(2, 44100, 16, pcm16(ramp(200)))));
    ASSERT_TRUE(reader.is_valid());
    const struct {
        int32_t set, position;
    } cases[] = {{7, 4}, {8, 8}, {-5, 0}, {399, 396}, {100000, 444}};
    // Frames are 4 bytes, so 7 goes down to 4 and 399 to 396. Negative positions become 0.
    for (const auto& c : cases) {
        reader.set_position_bytes(c.set);
        EXPECT_EQ(reader.get_position_bytes(), c.position) << c.set;
    }
    reader.set_position_bytes(100000);  // limited to the file's size (444), past the data
    // The data is only 400 bytes long, so position 444 lies behind it and a read there gives an
    // empty block.
    EXPECT_TRUE(reader.is_end());
    EXPECT_EQ(reader.get_data(10).data.length(), 0);

    // 0.001 s is 44.1 frames, rounded down to 44. Reading the position back therefore gives 44 /
    // 44100, not the 0.001 that was set.
    reader.set_position(0.001);  // 44 frames of 4 bytes
    EXPECT_EQ(reader.get_position_bytes(), 176);
    EXPECT_DOUBLE_EQ(reader.get_position(), 44.0 / 44100);
    EXPECT_EQ(reader.seconds_to_bytes(0.5), 88200);
    EXPECT_DOUBLE_EQ(reader.bytes_to_seconds(176400), 1.0);
}

TEST_F(FileReaderWAVTest, SendsTheAskedAmountInBlocksToTheConsumer) {
    FileReaderWAVPCM reader(put("a.wav", simple_wav(1, 8000, 16, pcm16(ramp(12000)))));
    RecordingConsumer consumer;
    // These two calls run before a consumer is set. A request of less than one frame succeeds too
    // and leaves the position alone.
    EXPECT_TRUE(reader.send_bytes(0)) << "nothing asked: nothing pulled";
    EXPECT_EQ(reader.get_position_bytes(), 0);
    EXPECT_TRUE(reader.send_bytes(1)) << "less than a frame";
    EXPECT_EQ(reader.get_position_bytes(), 0);

    reader.set_consumer(&consumer);
    // 11000 frames arrive as blocks of 5000, 5000 and 1000, which leaves 1000 of the 12000.
    EXPECT_TRUE(reader.send_bytes(2 * 11000));
    ASSERT_EQ(consumer.received.size(), 3u);
    EXPECT_EQ(consumer.received[0].frame_count(), 5000);
    EXPECT_EQ(consumer.received[2].frame_count(), 1000);
    // One second is 8000 frames. The 1000 that remain are still delivered, and the result is false
    // because the request was not met in full.
    EXPECT_FALSE(reader.send_seconds(1.0)) << "only 1000 frames were left";
    EXPECT_EQ(consumer.received.back().frame_count(), 1000);
    // The consumer is declared after the reader and so destroyed before it; this keeps the reader
    // from holding a pointer to a dead object.
    reader.set_consumer(nullptr);
}

TEST_F(FileReaderWAVTest, LoadsFilesWrittenBySox) {
    if (std::system("sox --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    // The expected frames are a tenth of the rate, as the tone lasts 0.1 s. They count frames, not
    // bytes, so the sample size and channels do not change them.
    const struct {
        const char* args;
        int32_t channels, bits, rate, frames;
    } cases[] = {
        {"-r 44100 -b 16 -c 1", 1, 16, 44100, 4410},
        {"-r 22050 -b 8 -c 2 -e unsigned-integer", 2, 8, 22050, 2205},
        {"-r 8000 -b 16 -c 2", 2, 16, 8000, 800},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / "sox.wav").string();
        const std::string command = std::string("sox -n ") + c.args +
                                    " --comment \"made by sox\" " + path +
                                    " synth 0.1 sine 440 2> /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        FileReaderWAVPCM reader((dir / "sox.wav").wstring());
        ASSERT_TRUE(reader.is_valid()) << c.args;
        EXPECT_EQ(reader.get_channels(), c.channels) << c.args;
        EXPECT_EQ(reader.get_bits_per_sample(), c.bits) << c.args;
        EXPECT_EQ(reader.get_samples_per_sec(), c.rate) << c.args;
        // Asks for far more frames than any of these files has, so the count is the whole of its
        // data.
        EXPECT_EQ(reader.get_data(100000).frame_count(), c.frames) << c.args;
    }
}

}  // namespace
