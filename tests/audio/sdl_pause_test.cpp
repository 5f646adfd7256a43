// Pausing the SDL output and playing on. SDL's "disk" driver stands in for the card: it writes
// what the device plays into a file, which it starts again each time the device opens.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/pcm_chain.h"
#include "audio/player_pcm.h"
#include "platform/audio/wave_out.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;
using platform::WaveHeader;
using platform::WaveOut;

constexpr int32_t kBufferFrames = 2205;
constexpr int32_t kBuffers = 14;  // 30870 frames: each frame's sample is its index
constexpr int32_t kFrames = kBufferFrames * kBuffers;

struct Buffer {
    explicit Buffer(int32_t first) : bytes(static_cast<size_t>(kBufferFrames) * 2) {
        for (int32_t i = 0; i < kBufferFrames; ++i) {
            bytes[2 * i] = static_cast<uint8_t>((first + i) & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>((first + i) >> 8);
        }
        header.data = bytes.data();
        header.buffer_length = static_cast<int32_t>(bytes.size());
    }
    std::vector<uint8_t> bytes;
    WaveHeader header;
};

int sdl_sound_threads() {
    int n = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("SDLAudio", 0) == 0)
            ++n;
    }
    return n;
}

std::vector<int16_t> samples_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    // A device opens paused, and SDL's thread may hand the card silence before the device is
    // started: that is not the stream. Every frame's sample is its index, so only frame 0 is 0.
    const auto sound = std::find_if(out.begin(), out.end(), [](int16_t x) { return x != 0; });
    const auto from = sound != out.begin() && sound != out.end() && *sound == 1 ? sound - 1 : sound;
    out.erase(out.begin(), from);
    return out;
}

class SdlPause : public testing::Test {
protected:
    void SetUp() override {
        if (frozen_clock_)
            platform::clock_use_virtual();
        else
            platform::clock_use_real();
        // A folder per test: ctest runs the tests of this file side by side.
        dir_ = fs::path(METRONOME_TEST_TMP) /
               ("sdl_pause_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        card_ = dir_ / "card.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        // The card asks for its next callback a tenth of a second later: time enough to pause
        // between two of them.
        setenv("SDL_DISKAUDIODELAY", card_delay_ms_, 1);
        setenv("SDL_DISKAUDIOFILE", card_.c_str(), 1);
        platform::ensure_message_queue();
        device_ =
            platform::wave_out_open_kind("sdl", {1, 16, 44100}, platform::current_thread_id());
        if (device_ == nullptr)
            GTEST_SKIP() << "SDL has no disk audio driver: " << SDL_GetError();
        // Written while paused: an open card asks at once, and a slow run would hand it silence
        // before the first buffer.
        pause_and_close_card();
        for (int32_t b = 0; b < kBuffers; ++b) {
            buffers_.push_back(std::make_unique<Buffer>(b * kBufferFrames));
            ASSERT_TRUE(device_->prepare_header(buffers_.back()->header));
            if (b < written_at_start_) {
                ASSERT_TRUE(device_->write(buffers_.back()->header));
            }
        }
        ASSERT_TRUE(device_->restart());
    }
    void write_the_rest() {
        for (int32_t b = written_at_start_; b < kBuffers; ++b)
            ASSERT_TRUE(device_->write(buffers_[static_cast<size_t>(b)]->header));
    }
    void TearDown() override {
        if (device_ == nullptr)
            return;
        device_->reset();
        for (auto& b : buffers_)
            device_->unprepare_header(b->header);
        EXPECT_TRUE(device_->close());
        platform::clock_use_real();
    }
    // Pauses, and waits for the card's close, which SDL finishes in the background: the card's
    // file is complete after that.
    void pause_and_close_card() {
        ASSERT_TRUE(device_->pause());
        platform::wait_for_closing_sound_cards();
    }
    // Waits for one buffer to come back.
    void wait_done() {
        platform::Message m;
        while (platform::get_message(m)) {
            if (m.message == platform::MM_WOM_DONE) {
                ++done_;
                return;
            }
        }
    }

    const char* card_delay_ms_ = "100";
    bool frozen_clock_ = false;
    int32_t written_at_start_ = kBuffers;  // buffers written before the card starts
    fs::path dir_;
    fs::path card_;
    WaveOut* device_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    int done_ = 0;
};

TEST_F(SdlPause, NoThreadOfSdlRunsWhilePaused) {
    wait_done();
    EXPECT_EQ(sdl_sound_threads(), 1);
    pause_and_close_card();
    EXPECT_EQ(sdl_sound_threads(), 0);
    uint32_t paused_at = 0;
    ASSERT_TRUE(device_->get_position_samples(paused_at));
    ASSERT_TRUE(device_->restart());
    // SDL's thread names itself once it runs: wait for its first callback.
    for (uint32_t at = paused_at; at == paused_at && done_ < kBuffers;)
        wait_done(), device_->get_position_samples(at);
    EXPECT_EQ(sdl_sound_threads(), 1);
}

// SDL takes two of the card's blocks to close it (370 ms here): Stop must not wait for that.
TEST_F(SdlPause, PlayingOnStartsWhereThePauseLeftOff) {
    wait_done();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(device_->pause());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    uint32_t paused_at = 0;
    ASSERT_TRUE(device_->get_position_samples(paused_at));
    if (paused_at >= static_cast<uint32_t>(kFrames))
        GTEST_SKIP() << "the card took everything before the pause";

    const fs::path next_card = dir_ / "card2.raw";  // the closed card's file stays as it was
    setenv("SDL_DISKAUDIOFILE", next_card.c_str(), 1);
    ASSERT_TRUE(device_->restart());
    while (done_ < kBuffers)
        wait_done();
    pause_and_close_card();

    // The reopened card's first callback goes on with the very next frame, and plays every
    // frame after it once, in order; the closing card took nothing more.
    const std::vector<int16_t> took = samples_of(card_);
    ASSERT_LE(took.size(), static_cast<size_t>(paused_at) + 8192);  // one block past the pause
    for (size_t i = 0; i < took.size() && i < paused_at; ++i)
        ASSERT_EQ(took[i], static_cast<int16_t>(i)) << "frame " << i;
    const std::vector<int16_t> played = samples_of(next_card);
    const auto rest = static_cast<size_t>(kFrames) - paused_at;
    ASSERT_GE(played.size(), rest);
    for (size_t i = 0; i < rest; ++i)
        ASSERT_EQ(played[i], static_cast<int16_t>(paused_at + i)) << "frame " << i;
}

// Two cards at once would sound over each other: Play right after Stop opens the new card once
// the old one has closed.
TEST_F(SdlPause, PlayRightAfterStopOpensTheCardOnceTheOldOneHasClosed) {
    wait_done();
    ASSERT_TRUE(device_->pause());
    ASSERT_TRUE(device_->restart());
    EXPECT_LE(sdl_sound_threads(), 1);
    while (done_ < kBuffers)
        wait_done();
}

// The card starts when one buffer of the first block is written, and the player writes the rest
// later (at start, once the interface's loop runs): the card's first call waits for them and
// plays the whole block at once, rather than a gap, or a block of silence that would hold the
// first beat back until the card asks again (two seconds here).
class SdlPauseEarlyCard : public SdlPause {
protected:
    void SetUp() override {
        card_delay_ms_ = "2000";
        written_at_start_ = 1;
        SdlPause::SetUp();
    }
};

TEST_F(SdlPauseEarlyCard, TheFirstBlockIsPlayedWholeAndAtOnceWhenTheRestComesAMomentLater) {
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the card asked at its open
    write_the_rest();
    wait_done();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    pause_and_close_card();
    const std::vector<int16_t> played = samples_of(card_);
    ASSERT_GE(played.size(), static_cast<size_t>(kBufferFrames));
    for (size_t i = 0; i < played.size() && i < static_cast<size_t>(kFrames); ++i)
        ASSERT_EQ(played[i], static_cast<int16_t>(i)) << "frame " << i;
}

// Stop before the player has written anything: the card's first call, waiting up to a second
// for a block, does not hold up the close (SDL's own takes 470 ms here).
class SdlPauseEmptyCard : public SdlPause {
protected:
    void SetUp() override {
        written_at_start_ = 0;
        SdlPause::SetUp();
    }
};

TEST_F(SdlPauseEmptyCard, ThePauseDoesNotWaitForTheFirstBlock) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the card asked at its open
    const auto before = std::chrono::steady_clock::now();
    pause_and_close_card();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
}

// The card fed as the player feeds it: six buffers of 50 ms, each written again with the next
// frames as soon as it comes back. A card that asked for more than five of them at once would
// find the queue short every other time and play silence into the stream.
class SdlPauseFedLikeThePlayer : public SdlPause {
protected:
    static constexpr int32_t kPlayerBuffers = 6;
    void SetUp() override {
        written_at_start_ = kPlayerBuffers;
        SdlPause::SetUp();
    }
};

TEST_F(SdlPauseFedLikeThePlayer, TheCardNeverAsksForMoreThanThePlayerKeepsQueued) {
    constexpr int32_t kRefills = 30;  // six of the card's callbacks
    int32_t next = kPlayerBuffers * kBufferFrames;
    for (int32_t n = 0; n < kRefills;) {
        platform::Message m;
        ASSERT_TRUE(platform::get_message(m));
        if (m.message != platform::MM_WOM_DONE)
            continue;
        auto* header = reinterpret_cast<WaveHeader*>(m.lparam);
        const auto buffer = std::find_if(buffers_.begin(), buffers_.end(),
                                         [&](const auto& b) { return &b->header == header; });
        ASSERT_NE(buffer, buffers_.end());
        **buffer = Buffer(next);  // the next frames, in the same buffer's place
        ASSERT_TRUE(device_->prepare_header((*buffer)->header));
        ASSERT_TRUE(device_->write((*buffer)->header));
        next += kBufferFrames;
        ++n;
    }
    pause_and_close_card();
    const std::vector<int16_t> played = samples_of(card_);
    ASSERT_GE(played.size(), static_cast<size_t>(kRefills * kBufferFrames));
    for (size_t i = 0; i < played.size() && i < static_cast<size_t>(next); ++i)
        ASSERT_EQ(played[i], static_cast<int16_t>(i)) << "frame " << i;
}

// The card asks once a second and the clock stands still: every pause comes while the card has
// sounded nothing of the block it took last, which a real sound server drops on the close.
class SdlPauseSlowCard : public SdlPause {
protected:
    void SetUp() override {
        card_delay_ms_ = "1000";
        frozen_clock_ = true;
        SdlPause::SetUp();
    }
};

TEST_F(SdlPauseSlowCard, WhatTheCardTookButHadNotSoundedIsPlayedAfterTheRestart) {
    wait_done();
    pause_and_close_card();
    uint32_t paused_at = 0;
    ASSERT_TRUE(device_->get_position_samples(paused_at));
    const std::vector<int16_t> took = samples_of(card_);
    for (size_t i = 0; i < took.size(); ++i)
        ASSERT_EQ(took[i], static_cast<int16_t>(i)) << "frame " << i;
    EXPECT_LT(paused_at, took.size());

    setenv("SDL_DISKAUDIODELAY", "10", 1);
    ASSERT_TRUE(device_->restart());
    while (done_ < kBuffers)
        wait_done();
    pause_and_close_card();

    // The restarted card goes on with the first frame not sounded, and plays every frame after
    // it once, in order: the ones the closed card took first, then the queue's.
    const std::vector<int16_t> played = samples_of(card_);
    const auto rest = static_cast<size_t>(kFrames) - paused_at;
    ASSERT_GE(played.size(), rest);
    for (size_t i = 0; i < rest; ++i)
        ASSERT_EQ(played[i], static_cast<int16_t>(paused_at + i)) << "frame " << i;
}

// The count runs on from the card's last ask; a callback that comes after the count has run
// through the block it starts must not take it back (the clock here has run 300 ms, a block and
// a half, before the card asks again).
TEST_F(SdlPauseSlowCard, ThePositionNeverGoesBackWhenTheCardAsksLate) {
    while (done_ < 3)  // the card's first block: three buffers and part of a fourth
        wait_done();
    // The buffers come back from inside the callback, before it notes when the card asked: a
    // first look waits for it to finish, so the clock moves on after that moment.
    uint32_t asked = 0;
    ASSERT_TRUE(device_->get_position_samples(asked));
    platform::clock_advance(300);
    uint32_t before = 0;
    ASSERT_TRUE(device_->get_position_samples(before));
    EXPECT_GT(before, 0u);
    while (done_ < 7)  // its second block
        wait_done();
    uint32_t after = 0;
    ASSERT_TRUE(device_->get_position_samples(after));
    EXPECT_GE(after, before);
    platform::clock_advance(300);
    uint32_t later = 0;
    ASSERT_TRUE(device_->get_position_samples(later));
    EXPECT_GT(later, after) << "the count goes on once the sound catches up";
}

class Silence : public audio::Provider<audio::PCMData> {
public:
    audio::PCMData get_data(int32_t frames) override {
        return audio::PCMData(liba::SharedBuffer(frames * 2), 1, 16, 44100);
    }
};

// The player on SDL's output: Play right after Stop waits for the old card's close (370 ms
// here), but not under the player's lock, which the interface takes to read the beat.
TEST(SdlPlayer, PlayRightAfterStopDoesNotHoldThePlayersLockForTheClose) {
    platform::clock_use_real();
    const fs::path dir = fs::path(METRONOME_TEST_TMP) / "sdl_player_lock";
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "100", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "card.raw").c_str(), 1);
    setenv("METRONOME_AUDIO", "sdl", 1);
    // SDL keeps the error text of a thread it did not start in storage it never frees: its
    // audio is started here, so that the player's thread, which ends first, holds none.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Silence provider;
    {
        audio::PlayerPCM player;
        provider.set_consumer(&player);
        player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        player.pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the player is at it now
        const auto before = std::chrono::steady_clock::now();
        { std::lock_guard guard(player.lock()); }
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
        provider.set_consumer(nullptr);
    }
    unsetenv("METRONOME_AUDIO");
}

}  // namespace
