#pragma once
// Loads a beat sample: the first BeatStream::sound_length frames of a WAV file into block,
// declared 1 channel, 16 bits, 44100 Hz. The file's data bytes are taken as such samples
// whatever its own format; a shorter file is padded with silence, a longer one cut. A file
// that does not load leaves an all-zero block (its beats are silent).
#include <string>

#include "audio/pcm_data.h"

// True when the file gave at least one byte.
bool load_sample(audio::PCMData& block, const std::wstring& path);
