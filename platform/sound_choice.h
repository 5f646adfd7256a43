#pragma once
// Which sound output a program plays on when METRONOME_AUDIO names none. Kept apart from the
// backends so that a program which starts no device (metronome-click) does not link the window
// system, and with it the fonts, to choose one.
#include <string>

namespace platform {

// The sound output wave_out_open takes when METRONOME_AUDIO names none: start_device sets the
// backend's (Backend::default_sound_output); a program that starts no device may set its own.
// "sdl" before either. Any thread.
void set_default_sound_output(const std::string& kind);
std::string default_sound_output();

}  // namespace platform
