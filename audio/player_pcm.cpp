/*
 * Passes playback calls to a private implementation object that runs the player thread; play and
 * pause only post requests to it.
 */
#include "audio/player_pcm.h"

#include "audio/player_pcm_impl.h"
#include "runtime/fatal_error.h"

namespace audio {

PlayerPCM::PlayerPCM() : impl_(std::make_unique<PlayerPCMImpl>(*this)) {}

PlayerPCM::~PlayerPCM() {
    // The player thread takes this object's lock, so it must be joined here, before the Consumer
    // base is destroyed.
    impl_.reset();
}

void PlayerPCM::on_data(const PCMData& block) {
    (void)block;
    os::fatal_error(L"PlayerPCM::on_data", L"on_data unexpected - player is active object");
}

bool PlayerPCM::play() {
    return impl_->request_play();
}

void PlayerPCM::set_no_sound_output_listener(std::function<void()> listener) {
    impl_->set_no_sound_output_listener(std::move(listener));
}

bool PlayerPCM::pause() {
    return impl_->request_pause();
}

void PlayerPCM::set_volume(double volume) {
    impl_->set_volume(volume);
}

double PlayerPCM::get_volume() {
    return impl_->get_volume();
}

int PlayerPCM::get_buffered_samples() {
    return impl_->get_buffered_samples();
}

}  // namespace audio
