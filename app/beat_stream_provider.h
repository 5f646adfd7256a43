#pragma once
// A BeatStream as the head of an audio chain, for programs without the main form (the
// command-line click, tests). get_data runs on the pulling thread under the consumer's lock.
#include "app/beat_stream.h"
#include "audio/pcm_chain.h"

class BeatStreamProvider : public audio::Provider<audio::PCMData> {
public:
    explicit BeatStreamProvider(BeatStream& stream) : stream_(stream) {}

    audio::PCMData get_data(int32_t frames) override { return stream_.get_data(block_, frames); }

private:
    BeatStream& stream_;
    audio::PCMData block_;
};
