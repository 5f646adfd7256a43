#pragma once
// The "null" and "wav:PATH" devices: they play nothing (or into a WAV file) at the pace of the
// platform clock, frame-exact: after t ms of unpaused playing with data queued, t * rate / 1000
// frames have been consumed. Time that passes while paused or with nothing queued is not made up
// later.
//
// Virtual clock: buffers are completed from a clock listener on the advancing thread, so
// MM_WOM_DONE is queued before clock_advance returns and a settle step sees it. Real clock: a
// device thread sleeps on the clock until the first queued buffer is due. The device runs on
// the clock in use when it opens: put a virtual clock in use before opening.
#include <memory>
#include <string>

#include "platform/audio/wave_out.h"

namespace platform {

// wav_path empty: the null device.
WaveOut* open_paced_wave_out(const WaveFormat& format, ThreadId callback_thread,
                             const std::string& wav_path);

}  // namespace platform
