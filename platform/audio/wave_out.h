#pragma once
// The phone's wave output, in our own terms. A device is opened with a format and a callback
// thread; every notification is posted, in order, to that thread's message queue:
//   MM_WOM_OPEN  (wparam: the WaveOut*) once the device is open,
//   MM_WOM_DONE  (wparam: the WaveOut*, lparam: the WaveHeader*) per buffer as it finishes
//                playing (or is returned by reset),
//   MM_WOM_CLOSE (wparam: the WaveOut*, only for comparison: it is gone) after close.
//
// METRONOME_AUDIO picks the device: "sdl" (the desktop's sound output; when none opens, a line
// on stderr once and the silent stand-in instead), "null" (plays nothing at the pace of the
// platform clock) or "wav:PATH" (as "null", and writes what it plays, with its volume applied, to
// PATH as a RIFF/WAVE PCM file, valid whenever a device has closed and at normal program end). The
// default is default_sound_output() (platform/sound_choice.h): the device's backend's, "null" for
// the headless one.
//
// Threads: a device is driven from one thread (its owner) except set_volume and
// get_position_samples, which any thread may call.
#include <cstdint>
#include <string>

#include "platform/thread_id.h"

namespace platform {

constexpr uint32_t MM_WOM_OPEN = 0x3BB;
constexpr uint32_t MM_WOM_CLOSE = 0x3BC;
constexpr uint32_t MM_WOM_DONE = 0x3BD;

struct WaveFormat {
    int32_t channels = 0;
    int32_t bits_per_sample = 0;  // 8 (unsigned) or 16 (signed)
    int32_t samples_per_sec = 0;

    int32_t block_align() const { return channels * bits_per_sample / 8; }
    bool operator==(const WaveFormat&) const = default;
};

// One buffer of sample bytes. The caller owns the header and its bytes; from write() until its
// MM_WOM_DONE they belong to the device and must stay alive and unchanged.
struct WaveHeader {
    static constexpr uint32_t prepared = 1;
    static constexpr uint32_t done = 2;
    static constexpr uint32_t in_queue = 4;

    uint8_t* data = nullptr;
    int32_t buffer_length = 0;  // bytes to play
    uintptr_t user = 0;         // the caller's
    uint32_t flags = 0;
    WaveHeader* next = nullptr;  // the device's, while queued
};

class WaveOut {
public:
    // Both words of a volume: low 16 bits left, high 16 bits right; 0xFFFF is unchanged level.
    static constexpr uint32_t full_volume = 0xFFFFFFFFu;

    virtual bool prepare_header(WaveHeader& header) = 0;
    // False while the header is still queued.
    virtual bool unprepare_header(WaveHeader& header) = 0;
    // Queues a prepared header; false when it is not prepared or already queued.
    virtual bool write(WaveHeader& header) = 0;
    virtual bool pause() = 0;
    virtual bool restart() = 0;
    // Stops playing, returns every queued buffer (MM_WOM_DONE, in order), position back to 0.
    virtual bool reset() = 0;
    // False while buffers are queued. Otherwise posts MM_WOM_CLOSE and destroys the device:
    // the pointer must not be used afterwards.
    virtual bool close() = 0;
    virtual bool set_volume(uint32_t volume) = 0;
    virtual uint32_t get_volume() const = 0;
    // Sample frames played since the device opened (or since the last reset).
    virtual bool get_position_samples(uint32_t& samples) const = 0;

protected:
    WaveOut() = default;
    virtual ~WaveOut() = default;
};

// Opens the device METRONOME_AUDIO selects for format, posting MM_WOM_OPEN to callback_thread.
// nullptr (and no notification) when the format is unusable or no device can be made.
WaveOut* wave_out_open(const WaveFormat& format, ThreadId callback_thread);

// A seam for tests: while set, wave_out_open asks this factory instead of METRONOME_AUDIO.
class WaveOutFactory {
public:
    virtual ~WaveOutFactory() = default;
    virtual WaveOut* open(const WaveFormat& format, ThreadId callback_thread) = 0;
};
// Pass nullptr to go back to METRONOME_AUDIO. Not to be changed while a device opens.
void set_wave_out_factory(WaveOutFactory* factory);

// The devices METRONOME_AUDIO names, for factories that wrap them. kind: "null", "sdl" or
// "wav:PATH". nullptr when kind is unknown or the device cannot open.
WaveOut* wave_out_open_kind(const std::string& kind, const WaveFormat& format,
                            ThreadId callback_thread);

// A paused output may close its sound card in the background (SDL takes a third of a second
// to): this returns once every such card is closed. An output's close and restart wait for them
// themselves; a caller that must not wait under a lock others take waits here first.
void wait_for_closing_sound_cards();

// The silent stand-in for a sound output that cannot be opened: plays nothing at the pace of
// the clock, as "null" does. wave_out_open falls back to it; a factory may return it too.
WaveOut* open_stand_in_wave_out(const WaveFormat& format, ThreadId callback_thread);
// Whether device is the stand-in that the last wave_out_open gave (any thread that owns the
// device may ask; it is only compared, never used).
bool is_stand_in_wave_out(const WaveOut* device);

}  // namespace platform
