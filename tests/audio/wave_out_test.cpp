#include "platform/audio/wave_out.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/file_reader_wav.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/audio/wav_fixture.h"

namespace {

using platform::Message;
using platform::WaveFormat;
using platform::WaveHeader;
using platform::WaveOut;

std::vector<Message> take_messages() {
    std::vector<Message> out;
    Message m;
    while (platform::peek_message(m))
        out.push_back(m);
    return out;
}

struct Buffer {
    explicit Buffer(std::vector<uint8_t> b) : bytes(std::move(b)) {
        header.data = bytes.data();
        header.buffer_length = static_cast<int32_t>(bytes.size());
    }
    std::vector<uint8_t> bytes;
    WaveHeader header;
};

std::vector<uint8_t> pcm16(size_t frames, int16_t first) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(first + static_cast<int16_t>(i)));
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    return b;
}

// The test thread receives the device's notifications; the clock is virtual.
class WaveOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ensure_message_queue();
        take_messages();
        platform::clock_use_virtual(1000);
        unsetenv("METRONOME_AUDIO");
    }
    void TearDown() override {
        platform::clock_use_real();
        unsetenv("METRONOME_AUDIO");
    }
    WaveOut* open(const std::string& kind, const WaveFormat& format) {
        setenv("METRONOME_AUDIO", kind.c_str(), 1);
        WaveOut* device = platform::wave_out_open(format, platform::current_thread_id());
        EXPECT_NE(device, nullptr) << kind;
        const std::vector<Message> opened = take_messages();
        EXPECT_EQ(opened.size(), 1u);
        if (!opened.empty()) {
            EXPECT_EQ(opened[0].message, platform::MM_WOM_OPEN);
            EXPECT_EQ(opened[0].wparam, reinterpret_cast<uintptr_t>(device));
        }
        return device;
    }
    void queue(WaveOut* device, Buffer& b) {
        ASSERT_TRUE(device->prepare_header(b.header));
        ASSERT_TRUE(device->write(b.header));
    }
    static uint32_t position(WaveOut* device) {
        uint32_t p = 0;
        EXPECT_TRUE(device->get_position_samples(p));
        return p;
    }
    static std::vector<const WaveHeader*> done_headers(const std::vector<Message>& messages) {
        std::vector<const WaveHeader*> out;
        for (const Message& m : messages) {
            if (m.message == platform::MM_WOM_DONE)
                out.push_back(reinterpret_cast<WaveHeader*>(m.lparam));
        }
        return out;
    }
};

TEST_F(WaveOutTest, NullDevicePlaysAtThePaceOfTheClock) {
    WaveOut* device = open("null", {1, 16, 44100});
    Buffer a(pcm16(2205, 0)), b(pcm16(2205, 0)), c(pcm16(441, 0));
    queue(device, a);
    queue(device, b);

    platform::clock_advance(49);
    EXPECT_EQ(position(device), 2160u) << "49 ms at 44.1 frames per ms, whole frames";
    EXPECT_TRUE(take_messages().empty());
    platform::clock_advance(1);
    EXPECT_EQ(done_headers(take_messages()), std::vector<const WaveHeader*>{&a.header});
    EXPECT_TRUE(a.header.flags & WaveHeader::done);
    EXPECT_FALSE(device->unprepare_header(b.header)) << "still queued";

    device->pause();
    platform::clock_advance(500);
    EXPECT_EQ(position(device), 2205u) << "paused time plays nothing";
    device->restart();
    platform::clock_advance(50);
    EXPECT_EQ(done_headers(take_messages()), std::vector<const WaveHeader*>{&b.header});

    platform::clock_advance(1000);  // nothing queued: that time is gone
    EXPECT_EQ(position(device), 4410u);
    queue(device, c);
    platform::clock_advance(5);
    EXPECT_EQ(position(device), 4410u + 220u);
    platform::clock_advance(5);
    EXPECT_EQ(done_headers(take_messages()), std::vector<const WaveHeader*>{&c.header});

    for (Buffer* buf : {&a, &b, &c})
        EXPECT_TRUE(device->unprepare_header(buf->header));
    EXPECT_FALSE(device->write(a.header)) << "an unprepared header is refused";
    EXPECT_TRUE(device->close());
    const std::vector<Message> closed = take_messages();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].message, platform::MM_WOM_CLOSE);
}

TEST_F(WaveOutTest, ResetReturnsQueuedBuffersInOrderAndCloseWaitsForThem) {
    WaveOut* device = open("null", {2, 8, 8000});
    Buffer a(std::vector<uint8_t>(800, 128)), b(std::vector<uint8_t>(800, 128));
    queue(device, a);
    queue(device, b);
    platform::clock_advance(10);
    EXPECT_EQ(position(device), 80u);
    EXPECT_FALSE(device->close()) << "buffers are still queued";
    EXPECT_TRUE(device->reset());
    EXPECT_EQ(done_headers(take_messages()),
              (std::vector<const WaveHeader*>{&a.header, &b.header}));
    EXPECT_EQ(position(device), 0u);
    EXPECT_TRUE(device->close());
    EXPECT_EQ(take_messages().size(), 1u);
}

TEST_F(WaveOutTest, WavDeviceWritesWhatItPlayedWithItsVolume) {
    const auto dir = wav_fixture::fresh_dir("wave_out_wav");
    int n = 0;
    const struct {
        WaveFormat format;
        uint32_t volume;
        std::vector<uint8_t> input;
        std::vector<uint8_t> output;
    } cases[] = {
        {{1, 16, 1000}, WaveOut::full_volume, pcm16(4, -2), pcm16(4, -2)},
        // 0x8000 of 0xFFFF: half level, truncated toward zero.
        {{1, 16, 1000},
         0x80008000u,
         {0x00, 0x40, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80},
         {0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0}},
        // 8-bit stereo: left at 0, right unchanged.
        {{2, 8, 1000}, 0xFFFF0000u, {0, 255, 200, 10}, {128, 255, 128, 10}},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / ("out" + std::to_string(n++) + ".wav")).string();
        WaveOut* device = open("wav:" + path, c.format);
        device->set_volume(c.volume);
        EXPECT_EQ(device->get_volume(), c.volume);
        Buffer buf(c.input);
        queue(device, buf);
        platform::clock_advance(1000);
        take_messages();
        device->unprepare_header(buf.header);
        ASSERT_TRUE(device->close());
        take_messages();

        audio::FileReaderWAVPCM reader(std::wstring(path.begin(), path.end()));
        ASSERT_TRUE(reader.is_valid());
        EXPECT_EQ(reader.get_channels(), c.format.channels);
        EXPECT_EQ(reader.get_bits_per_sample(), c.format.bits_per_sample);
        EXPECT_EQ(reader.get_samples_per_sec(), c.format.samples_per_sec);
        const audio::PCMData data = reader.get_data(1000);
        const std::vector<uint8_t> got(data.data.bytes(), data.data.bytes() + data.data.length());
        EXPECT_EQ(got, c.output);
    }
}

TEST_F(WaveOutTest, WavFileContinuesAcrossReopensOfOneFormatAndRestartsForAnother) {
    const auto dir = wav_fixture::fresh_dir("wave_out_reopen");
    const std::string path = (dir / "out.wav").string();
    // Plays frames of a byte ramp starting at first; long enough to pass through the file's
    // block writer more than once.
    auto play = [&](const WaveFormat& format, size_t frames, uint8_t first) {
        WaveOut* device = open("wav:" + path, format);
        std::vector<uint8_t> bytes(frames * static_cast<size_t>(format.block_align()));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(first + i * 7);
        Buffer buf(bytes);
        queue(device, buf);
        platform::clock_advance(frames * 1000 / static_cast<uint64_t>(format.samples_per_sec) + 10);
        take_messages();
        device->unprepare_header(buf.header);
        EXPECT_TRUE(device->close());
        take_messages();
        return bytes;
    };
    auto contents = [&] {
        audio::FileReaderWAVPCM reader(std::wstring(path.begin(), path.end()));
        EXPECT_TRUE(reader.is_valid());
        const audio::PCMData data = reader.get_data(1 << 20);
        return std::vector<uint8_t>(data.data.bytes(), data.data.bytes() + data.data.length());
    };
    std::vector<uint8_t> expected = play({1, 16, 44100}, 200000, 0);
    EXPECT_EQ(contents(), expected);
    const std::vector<uint8_t> more = play({1, 16, 44100}, 150000, 3);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(contents(), expected) << "the same format goes on appending";
    EXPECT_EQ(contents().size(), 700000u);
    const std::vector<uint8_t> other = play({1, 8, 44100}, 300000, 5);
    EXPECT_EQ(contents(), other) << "another format starts anew";
}

TEST_F(WaveOutTest, UnknownOutputFallsBackToSilence) {
    ::testing::internal::CaptureStderr();
    WaveOut* device = open("no-such-output", {1, 16, 44100});
    WaveOut* again = open("no-such-output", {1, 16, 44100});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no sound output"), std::string::npos) << said;
    EXPECT_EQ(said.find("no sound output"), said.rfind("no sound output")) << "said once: " << said;
    Buffer buf(pcm16(441, 0));
    queue(device, buf);
    platform::clock_advance(10);
    EXPECT_EQ(done_headers(take_messages()).size(), 1u);
    EXPECT_TRUE(device->close());
    EXPECT_TRUE(again->close());
}

TEST_F(WaveOutTest, UnusableFormatsOpenNothing) {
    setenv("METRONOME_AUDIO", "null", 1);
    for (const WaveFormat& f : {WaveFormat{0, 16, 44100}, WaveFormat{1, 12, 44100},
                                WaveFormat{1, 16, 0}, WaveFormat{1, 16, -5}}) {
        EXPECT_EQ(platform::wave_out_open(f, platform::current_thread_id()), nullptr);
    }
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(WaveOutTest, NullDeviceOnTheRealClockFinishesBuffersByItself) {
    platform::clock_use_real();
    WaveOut* device = open("null", {1, 16, 44100});
    Buffer buf(pcm16(441, 0));  // 10 ms
    queue(device, buf);
    Message m;
    do {
        ASSERT_TRUE(platform::get_message(m));  // blocks until the device is done
    } while (m.message != platform::MM_WOM_DONE);
    EXPECT_EQ(reinterpret_cast<WaveHeader*>(m.lparam), &buf.header);
    EXPECT_EQ(position(device), 441u);
    EXPECT_TRUE(device->close());
}

// SDL's silent "dummy" driver runs the same sound-card callback path as a real card.
TEST_F(WaveOutTest, SdlDeviceCountsTheFramesTheCardTook) {
    platform::clock_use_real();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WaveOut* device = open("sdl", {1, 16, 44100});
    ASSERT_NE(device, nullptr);
    Buffer a(pcm16(2205, 1)), b(pcm16(441, 1));
    queue(device, a);
    queue(device, b);
    std::vector<const WaveHeader*> done;
    Message m;
    while (done.size() < 2 && platform::get_message(m)) {
        if (m.message == platform::MM_WOM_DONE)
            done.push_back(reinterpret_cast<WaveHeader*>(m.lparam));
    }
    EXPECT_EQ(done, (std::vector<const WaveHeader*>{&a.header, &b.header}));
    EXPECT_EQ(position(device), 2646u);
    EXPECT_TRUE(device->close());
}

}  // namespace
