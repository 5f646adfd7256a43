// The player when its sound output goes away under it: the device hands its buffers back and
// refuses more, as a sound card that is unplugged does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/pcm_chain.h"
#include "audio/player_pcm.h"
#include "platform/audio/wave_out.h"
#include "platform/audio/wave_queue.h"
#include "platform/messages.h"
#include "platform/settle.h"
#include "tests/support/text_count.h"

namespace {

using audio::PCMData;

// Healthy until die(): then every queued buffer comes back and writes are refused.
class DyingWaveOut : public platform::WaveOut {
public:
    DyingWaveOut(const platform::WaveFormat& format, platform::ThreadId thread)
        : queue_(format, thread, this) {}

    int32_t play_frames(int32_t frames) {
        std::lock_guard guard(busy_);
        return queue_.consume(nullptr, frames);
    }
    void die() {
        std::lock_guard guard(busy_);
        dead_ = true;
        queue_.reset();
    }

    bool prepare_header(platform::WaveHeader& h) override { return queue_.prepare(h); }
    bool unprepare_header(platform::WaveHeader& h) override { return queue_.unprepare(h); }
    bool write(platform::WaveHeader& h) override {
        std::lock_guard guard(busy_);
        return !dead_ && queue_.write(h);
    }
    bool pause() override { return queue_.pause(); }
    bool restart() override { return queue_.restart() && !refuse_restart; }
    bool reset() override { return queue_.reset(); }
    bool close() override {
        {
            std::lock_guard guard(busy_);
            if (queue_.has_queued())
                return false;
            closed = true;
            platform::post_thread_message(queue_.callback_thread(), platform::MM_WOM_CLOSE,
                                          reinterpret_cast<uintptr_t>(this));
        }
        return true;  // kept by the factory, so the test can still look at it
    }
    bool set_volume(uint32_t v) override {
        queue_.set_volume(v);
        return true;
    }
    uint32_t get_volume() const override { return queue_.volume(); }
    bool get_position_samples(uint32_t& samples) const override {
        samples = queue_.position();
        return true;
    }
    ~DyingWaveOut() override = default;

    bool closed = false;
    bool refuse_restart = false;  // its card could not be opened again after a pause

private:
    platform::WaveQueue queue_;
    std::mutex busy_;
    bool dead_ = false;
};

class DyingFactory : public platform::WaveOutFactory {
public:
    DyingFactory() { platform::set_wave_out_factory(this); }
    ~DyingFactory() override { platform::set_wave_out_factory(nullptr); }
    platform::WaveOut* open(const platform::WaveFormat& format,
                            platform::ThreadId thread) override {
        ++open_calls;
        if (refuse)
            return nullptr;
        if (missing)
            return platform::open_stand_in_wave_out(format, thread);
        devices.push_back(std::make_unique<DyingWaveOut>(format, thread));
        if (born_dead)
            devices.back()->die();
        return devices.back().get();
    }
    DyingWaveOut& last() { return *devices.back(); }

    int open_calls = 0;
    bool refuse = false;
    bool born_dead = false;
    bool missing = false;  // the silent stand-in instead of a device
    std::vector<std::unique_ptr<DyingWaveOut>> devices;
};

class Silence : public audio::Provider<PCMData> {
public:
    PCMData get_data(int32_t frames) override {
        ++pulls;
        return PCMData(liba::SharedBuffer(frames * 2), 1, 16, 44100);
    }
    int pulls = 0;
};

using test_support::count;

// A player fed silence whose owner counts the times it hears there is no sound output.
struct ListenedPlayer {
    ListenedPlayer() {
        player.set_no_sound_output_listener([this] { ++told; });
        provider.set_consumer(&player);
    }
    ~ListenedPlayer() { provider.set_consumer(nullptr); }

    DyingFactory factory;
    Silence provider;
    std::atomic<int> told{0};
    audio::PlayerPCM player;
};

TEST(PlayerFaults, ALostDeviceIsOpenedAgainOnceAndSaidOnce) {
    testing::internal::CaptureStderr();
    DyingFactory factory;
    Silence provider;
    {
        audio::PlayerPCM player;
        provider.set_consumer(&player);
        player.play();
        platform::settle();
        ASSERT_EQ(factory.devices.size(), 1u);
        factory.last().play_frames(4410);
        platform::settle();

        // Unplugged while playing: the player closes it and opens the output again.
        factory.last().die();
        platform::settle();
        ASSERT_EQ(factory.devices.size(), 2u);
        EXPECT_TRUE(factory.devices[0]->closed);
        const int pulls = provider.pulls;
        EXPECT_EQ(factory.last().play_frames(4410), 4410) << "the new device plays";
        platform::settle();
        EXPECT_GT(provider.pulls, pulls);

        // Unplugged again, and no output will open: the player waits, it does not spin.
        factory.refuse = true;
        factory.last().die();
        platform::settle();
        const int opens = factory.open_calls;
        EXPECT_EQ(player.get_buffered_samples(), 0);
        player.set_volume(0.5);
        platform::settle();
        EXPECT_EQ(factory.open_calls, opens);

        // An output that fails at once after opening is not retried in a loop either.
        factory.refuse = false;
        factory.born_dead = true;
        player.play();
        platform::settle();
        EXPECT_LE(factory.open_calls, opens + 2);

        // Once one works again, play opens it.
        factory.born_dead = false;
        player.play();
        platform::settle();
        EXPECT_EQ(factory.last().play_frames(4410), 4410);
        platform::settle();
        provider.set_consumer(nullptr);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(err, "sound output stopped"), 1u) << err;
}

// No sound output at start: the beat goes to the silent stand-in and the owner hears of it; a
// play tries the output again, and once it is back the beat reaches it.
TEST(PlayerFaults, TheSilentStandInIsToldOfAndGivenUpOnPlay) {
    ListenedPlayer t;
    t.factory.missing = true;
    t.player.play();
    platform::settle();
    EXPECT_EQ(t.told.load(), 1);
    EXPECT_EQ(t.factory.open_calls, 1);

    // Paused and played again, still missing: tried again, told again.
    t.player.pause();
    platform::settle();
    t.player.play();
    platform::settle();
    EXPECT_EQ(t.factory.open_calls, 2);
    EXPECT_EQ(t.told.load(), 2);

    // A pause or a volume change alone tries nothing.
    t.player.pause();
    t.player.set_volume(0.5);
    platform::settle();
    EXPECT_EQ(t.factory.open_calls, 2);

    t.factory.missing = false;
    t.player.play();
    platform::settle();
    ASSERT_EQ(t.factory.devices.size(), 1u);
    EXPECT_EQ(t.factory.last().play_frames(4410), 4410) << "the output that came back plays";
    platform::settle();
    EXPECT_EQ(t.told.load(), 2);
    // Playing on a real device does not reopen it.
    t.player.play();
    platform::settle();
    EXPECT_EQ(t.factory.open_calls, 3);
}

// A device whose card cannot start again after a pause (its sound server went away meanwhile)
// is one lost: the player closes it and opens the output again, which falls back to the silent
// stand-in the owner is told of, so the beat goes on instead of waiting for the card.
TEST(PlayerFaults, ADeviceThatCannotStartAgainAfterAPauseIsOpenedAgain) {
    ListenedPlayer t;
    t.player.play();
    platform::settle();
    ASSERT_EQ(t.factory.devices.size(), 1u);
    t.factory.last().play_frames(4410);
    t.player.pause();
    platform::settle();

    t.factory.last().refuse_restart = true;
    t.factory.missing = true;
    t.player.play();
    platform::settle();
    EXPECT_TRUE(t.factory.devices[0]->closed);
    EXPECT_EQ(t.factory.open_calls, 2);
    EXPECT_EQ(t.told.load(), 1);
}

}  // namespace
