/*
 * Runs the null, wav and sdl wave-out devices picked through METRONOME_AUDIO, then drives the WAV
 * capture sink directly. A device test opens a device bound to the test thread, hands it prepared
 * buffers and lets time pass. Finished buffers come back as MM_WOM_DONE messages that carry the
 * header's address. Most device tests step a virtual clock, so their frame counts are exact; those
 * that need a device to run by itself switch to the real clock first. Buffers must be finished or
 * reset before close succeeds. The environment, the clock and the message queue outlive a single
 * test, so the fixture resets them around each one.
 */
#include "platform/audio/wave_out.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "audio/file_reader_wav.h"
#include "platform/audio/wav_file_sink.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/text_count.h"

namespace {

using platform::Message;
using platform::WaveFormat;
using platform::WaveHeader;
using platform::WaveOut;

// Empties the queue without blocking and keeps the order of posting. Callers also use it just to
// discard messages, so that the next check sees only what happened since.
std::vector<Message> take_messages() {
    std::vector<Message> out;
    Message m;
    while (platform::peek_message(m))
        out.push_back(m);
    return out;
}

// The header points into the vector's own storage, so a Buffer has to stay in place and alive
// while a device holds its header. A copy would carry a header that still points at the first
// vector's bytes.
struct Buffer {
    explicit Buffer(std::vector<uint8_t> b) : bytes(std::move(b)) {
        // Taken from the member, not from the parameter, whose storage has just been moved away.
        header.data = bytes.data();
        header.buffer_length = static_cast<int32_t>(bytes.size());
    }
    std::vector<uint8_t> bytes;
    WaveHeader header;
};

// Mono 16-bit little-endian samples counting up from first. The sum is cut to 16 bits, so long
// runs wrap: pcm16(4, -2) gives -2, -1, 0, 1, and 40000 frames from 0 pass from 32767 to -32768.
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
        // Drops whatever an earlier test left behind; open() expects its own message to be the
        // only one.
        take_messages();
        platform::clock_use_virtual(1000);
        unsetenv("METRONOME_AUDIO");
    }
    void TearDown() override {
        platform::clock_use_real();
        unsetenv("METRONOME_AUDIO");
    }
    WaveOut* open(const std::string& kind, const WaveFormat& format) {
        // Has to come before the open call, which picks the output by this variable.
        setenv("METRONOME_AUDIO", kind.c_str(), 1);
        WaveOut* device = platform::wave_out_open(format, platform::current_thread_id());
        EXPECT_NE(device, nullptr) << kind;
        // Swallows the open notification, so later calls of take_messages see only done and close
        // messages. The checks are EXPECT because gtest's ASSERT macros can't be used in a
        // function that returns a value.
        const std::vector<Message> opened = take_messages();
        EXPECT_EQ(opened.size(), 1u);
        if (!opened.empty()) {
            EXPECT_EQ(opened[0].message, platform::MM_WOM_OPEN);
            EXPECT_EQ(opened[0].wparam, reinterpret_cast<uintptr_t>(device));
        }
        return device;
    }
    // A header must be prepared before it is written. A failed ASSERT here leaves only this
    // helper, and the calling test runs on.
    void queue(WaveOut* device, Buffer& b) {
        ASSERT_TRUE(device->prepare_header(b.header));
        ASSERT_TRUE(device->write(b.header));
    }
    static uint32_t position(WaveOut* device) {
        uint32_t p = 0;
        EXPECT_TRUE(device->get_position_samples(p));
        return p;
    }
    // Keeps the order in which the messages arrived, so comparing the result also checks that
    // buffers finish in the order they were queued.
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
    // At 44100 frames per second, 2205 frames last exactly 50 ms and 441 frames exactly 10 ms, so
    // each buffer ends on a whole tick of the clock.
    Buffer a(pcm16(2205, 0)), b(pcm16(2205, 0)), c(pcm16(441, 0));
    queue(device, a);
    queue(device, b);

    platform::clock_advance(49);
    EXPECT_EQ(position(device), 2160u) << "49 ms at 44.1 frames per ms, whole frames";
    EXPECT_TRUE(take_messages().empty());
    // The 50th millisecond brings the count to 2205 frames, the whole of a, and its notification
    // is there at once, with no real waiting.
    platform::clock_advance(1);
    EXPECT_EQ(done_headers(take_messages()), std::vector<const WaveHeader*>{&a.header});
    EXPECT_TRUE(a.header.flags & WaveHeader::done);
    EXPECT_FALSE(device->unprepare_header(b.header)) << "still queued";

    device->pause();
    platform::clock_advance(500);
    EXPECT_EQ(position(device), 2205u) << "paused time plays nothing";
    device->restart();
    // Only the 50 ms after the restart count for b; the 500 paused ones must not finish it early.
    platform::clock_advance(50);
    EXPECT_EQ(done_headers(take_messages()), std::vector<const WaveHeader*>{&b.header});

    platform::clock_advance(1000);  // nothing queued: that time is gone
    EXPECT_EQ(position(device), 4410u);
    queue(device, c);
    platform::clock_advance(5);
    // 5 ms are 220.5 frames, rounded down to 220 and counted from the 4410 already played, not
    // from the moment c was queued.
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
    // A stereo 8-bit frame is 2 bytes, so each buffer holds 400 frames, or 50 ms at 8000 per
    // second. The value 128 is silence in unsigned 8-bit sound.
    Buffer a(std::vector<uint8_t>(800, 128)), b(std::vector<uint8_t>(800, 128));
    queue(device, a);
    queue(device, b);
    platform::clock_advance(10);
    EXPECT_EQ(position(device), 80u);
    EXPECT_FALSE(device->close()) << "buffers are still queued";
    // Reset gives back both buffers as done, the half-played a as well as the untouched b, and
    // sets the position back to 0. After that, close is no longer refused.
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
    // The low 16 bits of the volume scale the left channel and the high 16 bits the right. At
    // 0x8000, sample 16384 becomes 8192, 1 and -1 both become 0, and -32768 becomes -16384.
    // Samples of 8 bits are scaled around 128, so a left channel at volume 0 turns into 128, not
    // 0.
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
        // Far longer than the 4 frames at most need at 1000 per second, so the buffer is finished
        // and can be unprepared before the close.
        platform::clock_advance(1000);
        take_messages();
        device->unprepare_header(buf.header);
        ASSERT_TRUE(device->close());
        take_messages();

        // Widens the path one char at a time, which is right only for ASCII paths.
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
        // Steps of 7 pass through all 256 byte values before the pattern repeats, so lost or
        // shifted bytes show up in the comparison.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(first + i * 7);
        Buffer buf(bytes);
        queue(device, buf);
        // The division drops a part of a millisecond and the extra 10 ms make up for it: 200000
        // frames take 4535.1 ms, and the clock moves 4545.
        platform::clock_advance(frames * 1000 / static_cast<uint64_t>(format.samples_per_sec) + 10);
        take_messages();
        device->unprepare_header(buf.header);
        EXPECT_TRUE(device->close());
        take_messages();
        return bytes;
    };
    // Called between plays, so the file must be complete and readable after every close, even if a
    // later device goes on appending to it. The request for 1048576 frames is more than any of
    // these files holds.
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
    // 200000 plus 150000 frames of 2 bytes each.
    EXPECT_EQ(contents().size(), 700000u);
    const std::vector<uint8_t> other = play({1, 8, 44100}, 300000, 5);
    EXPECT_EQ(contents(), other) << "another format starts anew";
}

TEST_F(WaveOutTest, UnknownOutputFallsBackToSilence) {
    ::testing::internal::CaptureStderr();
    WaveOut* device = open("no-such-output", {1, 16, 44100});
    // Opened while the first device is still open: both calls must yield a usable device, but the
    // message may appear only once. Equal results from find and rfind prove that.
    WaveOut* again = open("no-such-output", {1, 16, 44100});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no sound output"), std::string::npos) << said;
    EXPECT_EQ(said.find("no sound output"), said.rfind("no sound output")) << "said once: " << said;
    Buffer buf(pcm16(441, 0));
    queue(device, buf);
    // The fallback still keeps time: 441 frames are done after 10 ms, as on the null device.
    platform::clock_advance(10);
    EXPECT_EQ(done_headers(take_messages()).size(), 1u);
    EXPECT_TRUE(device->close());
    EXPECT_TRUE(again->close());
}

TEST_F(WaveOutTest, UnusableFormatsOpenNothing) {
    // Names an output that works, so that a refusal can only come from the format. A refused open
    // must not post an open message either.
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
    // Blocks in real time, so here the device must finish the buffer without anyone moving a clock
    // or asking for its position.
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
    // Set before the device is opened, because SDL reads this variable when it starts its audio.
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
    // The card took both; they are heard at its pace, never more than it took and never
    // counted back.
    uint32_t heard = 0;
    // A buffer is done once the card has taken it, which can be before it is heard, so the
    // position is polled. 2646 frames last 60 ms; the loop gives up after about 2 seconds.
    for (int i = 0; i < 400 && heard < 2646u; ++i) {
        const uint32_t now = position(device);
        EXPECT_GE(now, heard);
        EXPECT_LE(now, 2646u);
        heard = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(heard, 2646u);
    EXPECT_TRUE(device->close());
}

// A callback hands the card a block ahead of what it plays (a fifth of a second): the
// position counts what was played, so it never runs ahead of the time the card has been
// playing, or a beat display and tap tempo following it would be early by the card's buffer.
TEST_F(WaveOutTest, SdlDevicePositionNeverRunsAheadOfThePlayingTime) {
    platform::clock_use_real();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WaveOut* device = open("sdl", {1, 16, 44100});
    ASSERT_NE(device, nullptr);
    Buffer a(pcm16(88200, 1));  // two seconds, many callbacks' worth
    // Taken before the buffer is queued, so the measured time can't be shorter than the real
    // playing time.
    const auto start = std::chrono::steady_clock::now();
    queue(device, a);
    uint32_t heard = 0;
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The position is read before the clock; a delay between the two only raises the limit, so
        // a slow machine can't fail the check.
        heard = position(device);
        const double played =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 44100;
        ASSERT_LE(heard, played) << "after " << i * 10 << " ms";
    }
    // Without this, a device that never plays at all would pass the loop.
    EXPECT_GT(heard, 0u);
    // The loop lasts about 0.6 of the 2 seconds, so the buffer is still queued and close would
    // refuse.
    ASSERT_TRUE(device->reset());
    EXPECT_TRUE(device->close());
}

// What a capture file's header claims, and what the file holds.
struct WavFile {
    // Measured from the file itself; the other three fields are what the header claims, so the
    // tests can compare the two.
    uint64_t file_bytes = 0;
    uint32_t riff_size = 0;
    uint32_t data_size = 0;
    uint16_t block_align = 0;
};

// Expects the plain 44-byte layout, with a 16-byte format chunk and the data chunk right after it:
// RIFF size at 4, block align at 32, data size at 40. The array starts zeroed, so a file that is
// too short fails the tag checks.
WavFile read_header(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t h[44] = {};
    in.read(reinterpret_cast<char*>(h), 44);
    auto u32 = [&](int at) {
        // Little-endian. The top byte is widened to unsigned before its shift, since as an int a
        // value of 0x80 or more would reach the sign bit.
        return static_cast<uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16) |
               static_cast<uint32_t>(h[at + 3]) << 24;
    };
    WavFile w;
    in.seekg(0, std::ios::end);
    w.file_bytes = static_cast<uint64_t>(in.tellg());
    EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
    w.riff_size = u32(4);
    w.data_size = u32(40);
    w.block_align = static_cast<uint16_t>(h[32] | h[33] << 8);
    return w;
}

std::vector<uint8_t> ramp(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

using test_support::count;

// A disk that fills up, made by the file size limit of this process (the signal it raises is
// ignored, as nobody is there on a real full disk): the capture keeps what fits in whole
// frames, its header says exactly that, the failure is said once and the run fails.
TEST(WavCapture, AFullDiskLeavesAValidHeaderForWhatWasWrittenAndFailsTheRun) {
    const std::string path = (wav_fixture::fresh_dir("wav_full_disk") / "full.wav").string();
    constexpr rlim_t kFits = 100001;
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    ::testing::internal::CaptureStderr();
    // By default this signal ends the process. Once ignored, a write past the limit simply fails,
    // as on a full disk. It is ignored before the limit drops and restored only after the limit is
    // lifted.
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
    // again afterwards.
    limited.rlim_cur = kFits;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::vector<uint8_t> played = ramp(1000000);
    {
        auto sink = platform::WavFileSink::open(path, {2, 16, 44100});
        ASSERT_TRUE(sink);
        for (size_t at = 0; at < played.size(); at += 4410)
            sink->write(played.data() + at, 4410);
        sink->flush();
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(count(said, "cannot write"), 1u) << said;
    const WavFile w = read_header(path);
    // 100001 - 44 leaves 99957 bytes, which is 24989 frames of 4 bytes, or 99956. The file
    // therefore ends at 100000 bytes, and the odd byte that would still fit is not kept.
    const uint32_t whole_frames = (kFits - 44) / 4 * 4;
    EXPECT_EQ(w.data_size, whole_frames);
    EXPECT_EQ(w.riff_size, 36 + w.data_size);
    EXPECT_EQ(w.file_bytes, 44 + w.data_size);
    audio::FileReaderWAVPCM reader(std::wstring(path.begin(), path.end()));
    ASSERT_TRUE(reader.is_valid());
    const audio::PCMData data = reader.get_data(1 << 20);
    EXPECT_TRUE(
        std::equal(data.data.bytes(), data.data.bytes() + data.data.length(), played.begin()));
    EXPECT_EQ(data.data.length(), whole_frames);
    // Asked after the sink is gone, so the failure has to be remembered outside it.
    EXPECT_EQ(platform::stop_device(), 1) << "the run ends with an error";
}

// The RIFF sizes are 32-bit: the capture stops where they would wrap (said once), and the
// header counts exactly what the file holds. The 4 GiB are a hole in the file, not written.
TEST(WavCapture, ACaptureStopsAtThe4GiBAWaveHeaderCanCount) {
    const std::string path = (wav_fixture::fresh_dir("wav_limit") / "long.wav").string();
    // The largest whole number of 4-byte frames with 36 + size <= 0xFFFFFFFF.
    constexpr uint32_t kMax = 0xFFFFFFD8u;
    ::testing::internal::CaptureStderr();
    const std::vector<uint8_t> last = ramp(16);
    {
        auto sink = platform::WavFileSink::open(path, {2, 16, 44100});
        ASSERT_TRUE(sink);
        // Leaves room for exactly two more 4-byte frames.
        sink->skip_for_test(kMax - 8);
        sink->write(last.data(), 16);  // only 8 fit
        sink->write(last.data(), 16);  // nothing more is taken
        sink->flush();
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, "4 GiB"), 1u) << said;
    const WavFile w = read_header(path);
    EXPECT_EQ(w.data_size, kMax);
    // This gives 0xFFFFFFFC. One more frame would make it 0x100000000, which wraps to 0 in 32
    // bits.
    EXPECT_EQ(w.riff_size, 36 + kMax);
    // Needs 64 bits: with the 44 header bytes the file is 0x100000004 bytes long.
    EXPECT_EQ(w.file_bytes, 44 + uint64_t{kMax});
    std::ifstream in(path, std::ios::binary);
    in.seekg(-8, std::ios::end);
    std::vector<uint8_t> tail(8);
    in.read(reinterpret_cast<char*>(tail.data()), 8);
    // The write that crossed the limit is cut, not dropped: its first 8 bytes are the end of the
    // file, and the second write left nothing.
    EXPECT_EQ(tail, std::vector<uint8_t>(last.begin(), last.begin() + 8));
    in.close();
    std::filesystem::remove(path);
    EXPECT_EQ(platform::stop_device(), 1);
}

}  // namespace
