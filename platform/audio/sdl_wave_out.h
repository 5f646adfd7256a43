#pragma once
// The desktop's sound output through SDL audio. The sound card's callback takes frames from the
// queue, so the position counts the frames the card has taken. A paused device is closed on the
// card (SDL's thread would go on playing silence), in the background, and opened again by
// restart.
#include "platform/audio/wave_out.h"

namespace platform {

// nullptr when SDL audio or a device for the format cannot be opened.
WaveOut* open_sdl_wave_out(const WaveFormat& format, ThreadId callback_thread);

}  // namespace platform
