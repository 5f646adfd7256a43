// How fast the beat stream fills 4096-frame requests, against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/beat_stream.h"

namespace {

constexpr int32_t kFrames = 4096;

void fill_samples(BeatStream& stream) {
    std::vector<int16_t> frames(BeatStream::sound_length);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(i);
    stream.accent_sample = audio::PCMData(
        liba::SharedBuffer(frames.data(), BeatStream::sample_block_bytes), 1, 16, 44100);
    stream.click_sample = stream.accent_sample;
}

// The player keeps each block until it has copied it, so every request gets a fresh block.
void BM_BeatStreamGetData(benchmark::State& state) {
    BeatStream stream;
    fill_samples(stream);
    stream.tempo = static_cast<int32_t>(state.range(0));
    audio::PCMData out;
    for (auto _ : state) {
        audio::PCMData held = stream.get_data(out, kFrames);
        benchmark::DoNotOptimize(held.data.bytes());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * 2);
    state.SetLabel("items = frames");
}
BENCHMARK(BM_BeatStreamGetData)->Arg(60)->Arg(240);

// The same request when the block is not held elsewhere and its bytes can be reused.
void BM_BeatStreamGetDataReused(benchmark::State& state) {
    BeatStream stream;
    fill_samples(stream);
    stream.tempo = 240;
    audio::PCMData out;
    for (auto _ : state) {
        stream.get_data(out, kFrames);
        benchmark::DoNotOptimize(out.data.bytes());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * 2);
}
BENCHMARK(BM_BeatStreamGetDataReused);

// The yardstick: copying 4096 frames of 16-bit samples from one buffer to another.
void BM_MemcpySameBytes(benchmark::State& state) {
    std::vector<uint8_t> from(kFrames * 2, 1), to(kFrames * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * 2);
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace
