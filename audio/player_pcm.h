#pragma once
// The end of the audio chain: a consumer that owns a player thread, which opens the wave output
// with the format of the first block it pulls, pulls 4096 frames at a time from the connected
// provider and keeps the device fed from six rotating 50 ms buffers. It always pulls: a pushed
// block is a broken rule and ends the process.
//
// Threads: construct, destroy and call every operation from one owner thread (the UI thread).
// The player thread pulls with this consumer's lock held, so the provider chain's get_data runs
// on the player thread under it (lock order: player first, then upstream).
#include <functional>
#include <memory>

#include "audio/pcm_chain.h"
#include "audio/pcm_data.h"
#include "runtime/nocopy.h"

namespace audio {

class PlayerPCMImpl;

class PlayerPCM : public Consumer<PCMData>, public liba::Nocopy {
public:
    // Starts the player thread at once; it stays idle until play().
    PlayerPCM();
    // Stops and joins the thread, which resets and closes an open device. Disconnect the
    // provider first (set_consumer(nullptr) on it).
    ~PlayerPCM() override;

    // Fatal: "on_data unexpected - player is active object" @ "PlayerPCM::on_data".
    void on_data(const PCMData& block) override;

    // Asks the thread to play (opening the device with the first pulled block's format if none
    // is open, restarting it if paused; a silent stand-in for a sound output that could not be
    // opened is closed and the output tried again). False when the request could not be posted.
    bool play();
    // Runs on the player thread each time the device it opened is the silent stand-in (the
    // beat goes on, unheard). Set before the first play.
    void set_no_sound_output_listener(std::function<void()> listener);
    // Asks the thread to pause the device (it stays open). False when not posted.
    bool pause();
    // Clamped to 0.0..1.0; applied to an open device at once and to every device opened later.
    void set_volume(double volume);
    double get_volume();
    // Frames pulled from the provider but not yet played: 0 when no device is open or its
    // position is unknown; never negative.
    int get_buffered_samples();

private:
    std::unique_ptr<PlayerPCMImpl> impl_;
};

}  // namespace audio
