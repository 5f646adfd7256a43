// The SDL output losing its card and finding one again. SDL's "disk" driver stands in for the
// card: writing into /dev/full fails, which SDL treats as the card going away; pointed at a
// file again, the next open succeeds.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/wave_out.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;
using platform::WaveHeader;
using platform::WaveOut;

struct Buffer {
    explicit Buffer(int32_t frames) : bytes(static_cast<size_t>(frames) * 2, 0x11) {
        header.data = bytes.data();
        header.buffer_length = static_cast<int32_t>(bytes.size());
    }
    std::vector<uint8_t> bytes;
    WaveHeader header;
};

// Waits for one buffer to come back.
bool wait_done() {
    platform::Message m;
    while (platform::get_message(m)) {
        if (m.message == platform::MM_WOM_DONE)
            return true;
    }
    return false;
}

TEST(SdlLostDevice, TheDefaultOutputIsOpenedAgainWhenTheCardReturns) {
    platform::clock_use_real();
    const fs::path dir = fs::path(METRONOME_TEST_TMP) / "sdl_lost_device";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "card.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
    platform::ensure_message_queue();
    testing::internal::CaptureStderr();
    WaveOut* device =
        platform::wave_out_open_kind("sdl", {1, 16, 44100}, platform::current_thread_id());
    if (device == nullptr) {
        testing::internal::GetCapturedStderr();
        GTEST_SKIP() << "SDL has no disk audio driver: " << SDL_GetError();
    }
    // The card is lost at its first write; buffers still come back at its pace.
    std::vector<std::unique_ptr<Buffer>> buffers;
    auto play = [&] {
        buffers.push_back(std::make_unique<Buffer>(441));
        ASSERT_TRUE(device->prepare_header(buffers.back()->header));
        ASSERT_TRUE(device->write(buffers.back()->header));
        ASSERT_TRUE(wait_done());
    };
    for (int i = 0; i < 5; ++i)
        play();
    EXPECT_FALSE(fs::exists(file));

    // A card again: the next write opens it, and the sound goes there.
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    auto has_sound = [&] { return fs::exists(file) && fs::file_size(file) > 0; };
    for (int i = 0; i < 500 && !has_sound(); ++i)
        play();
    EXPECT_TRUE(has_sound());
    device->reset();
    for (auto& b : buffers)
        device->unprepare_header(b->header);
    EXPECT_TRUE(device->close());
    const std::string err = testing::internal::GetCapturedStderr();
    size_t said = 0;
    for (size_t at = err.find("sound output was lost"); at != std::string::npos;
         at = err.find("sound output was lost", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << err;
}

// SDL chooses its sound driver when its audio starts. Started while no sound server runs, it
// finds no driver, or keeps one that opens nothing; once a sound system is there, the next open
// of the output must find it. SDL's dummy driver stands in for the sound server that came back.
struct NoSoundYet {
    std::string name;
    const char* driver;  // what SDL is told to use before
    const char* file;    // where the disk driver writes, if it is that one
};

void PrintTo(const NoSoundYet& c, std::ostream* os) {
    *os << c.name;
}

class SdlNoSoundYet : public testing::TestWithParam<NoSoundYet> {};

TEST_P(SdlNoSoundYet, TheOutputIsFoundOnceASoundSystemIsThere) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // as at the program's start
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    setenv("SDL_DISKAUDIOFILE", GetParam().file, 1);
    platform::ensure_message_queue();
    const platform::WaveFormat format{1, 16, 44100};
    EXPECT_EQ(platform::wave_out_open_kind("sdl", format, platform::current_thread_id()), nullptr);

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WaveOut* device = platform::wave_out_open_kind("sdl", format, platform::current_thread_id());
    ASSERT_NE(device, nullptr) << SDL_GetError();
    EXPECT_TRUE(device->close());
}

INSTANTIATE_TEST_SUITE_P(Start, SdlNoSoundYet,
                         testing::Values(NoSoundYet{"NoDriver", "no-such-driver", ""},
                                         NoSoundYet{"ADriverThatOpensNothing", "disk",
                                                    "/no-such-folder/card.raw"}),
                         [](const testing::TestParamInfo<NoSoundYet>& p) { return p.param.name; });

}  // namespace
