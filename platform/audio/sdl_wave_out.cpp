#include "platform/audio/sdl_wave_out.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/heard_count.h"
#include "platform/audio/wave_queue.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace platform {
namespace {

// SDL's sound calls, looked up in the SDL library when sound is first wanted. A program with a
// desktop window has SDL loaded already and gets that same library; one without (the click
// track, headless and null-sound runs) does not map SDL and the fifty libraries it needs, a
// third of a click render's time, unless it plays on the card.
struct SdlAudioCalls {
    decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
    decltype(&SDL_WasInit) was_init = nullptr;
    decltype(&SDL_OpenAudioDevice) open_device = nullptr;
    decltype(&SDL_PauseAudioDevice) pause_device = nullptr;
    decltype(&SDL_CloseAudioDevice) close_device = nullptr;
    decltype(&SDL_GetAudioDeviceStatus) device_status = nullptr;
};

template <typename Call>
bool look_up(void* library, const char* name, Call& call) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

// nullptr when SDL cannot be loaded.
const SdlAudioCalls* sdl_audio() {
    static const SdlAudioCalls* calls = []() -> const SdlAudioCalls* {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return nullptr;
        static SdlAudioCalls found;
        const bool all = look_up(library, "SDL_InitSubSystem", found.init_subsystem) &&
                         look_up(library, "SDL_QuitSubSystem", found.quit_subsystem) &&
                         look_up(library, "SDL_WasInit", found.was_init) &&
                         look_up(library, "SDL_OpenAudioDevice", found.open_device) &&
                         look_up(library, "SDL_PauseAudioDevice", found.pause_device) &&
                         look_up(library, "SDL_CloseAudioDevice", found.close_device) &&
                         look_up(library, "SDL_GetAudioDeviceStatus", found.device_status);
        return all ? &found : nullptr;
    }();
    return calls;
}

bool start_audio(const SdlAudioCalls& sdl) {
    return sdl.was_init(SDL_INIT_AUDIO) != 0 || sdl.init_subsystem(SDL_INIT_AUDIO) == 0;
}

std::atomic<int> g_open_cards{0};  // opened and not yet closed, lost ones too

void close_card(const SdlAudioCalls& sdl, SDL_AudioDeviceID id) {
    sdl.close_device(id);  // waits for a running callback, and two blocks for SDL's thread
    g_open_cards.fetch_sub(1, std::memory_order_relaxed);
}

class SdlWaveOut;

// An open device's callback context. A card being closed takes nothing more and leaves the
// heard count alone, though SDL may still call it once: it is told under the output's lock.
struct Card {
    explicit Card(SdlWaveOut& owner) : out(&owner) {}
    SdlWaveOut* out;
    SDL_AudioDeviceID id = 0;
    std::atomic<bool> started{false};  // has asked since it opened
    std::atomic<bool> closing{false};  // waits for no first block
};

// SDL's close waits two of the card's blocks for its thread to drain, a third of a second, and
// holds whoever calls it: here the player, under the lock the interface takes to read the beat.
// So a stopped card is closed on a thread of its own. Never destroyed: a close still under way
// when the program ends is cut short with it.
struct BackgroundClose {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};
std::mutex g_closes_mutex;
auto* g_closes = new std::vector<BackgroundClose>;

// The card, which its callback points to, is kept until SDL has closed it.
void close_in_background(const SdlAudioCalls& sdl, std::unique_ptr<Card> card) {
    std::lock_guard guard(g_closes_mutex);
    std::erase_if(*g_closes, [](BackgroundClose& c) {
        if (!c.done->load(std::memory_order_acquire))
            return false;
        c.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    g_closes->push_back({std::thread([&sdl, card = std::move(card), done]() mutable {
                             close_card(sdl, card->id);
                             card.reset();
                             done->store(true, std::memory_order_release);
                         }),
                         done});
}

class SdlWaveOut : public WaveOut {
public:
    SdlWaveOut(const SdlAudioCalls& sdl, const WaveFormat& format, ThreadId thread)
        : sdl_(&sdl),
          queue_(format, thread, this),
          block_align_(format.block_align()),
          silence_(format.bits_per_sample == 8 ? 0x80 : 0),
          heard_(format.samples_per_sec) {}

    static WaveOut* create(const SdlAudioCalls& sdl, const WaveFormat& format, ThreadId thread) {
        auto* device = new SdlWaveOut(sdl, format, thread);
        if (device->open())
            return device;
        delete device;
        return nullptr;
    }

private:
    bool open() {
        SDL_AudioSpec want{};
        want.freq = queue_.format().samples_per_sec;
        want.format = queue_.format().bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(queue_.format().channels);
        want.samples = callback_frames(want.freq);
        auto card = std::make_unique<Card>(*this);
        want.callback = &SdlWaveOut::callback;
        want.userdata = card.get();
        {
            // Sized once, so that the callback never allocates. SDL hands the callback blocks of
            // the size asked for, since it may change nothing.
            std::lock_guard guard(heard_mutex_);
            const size_t bytes = static_cast<size_t>(want.samples) * block_align_;
            last_block_.resize(std::max(last_block_.size(), bytes));
            replay_.resize(std::max(replay_.size(), bytes));
        }
        // SDL's thread plays a block of silence for a device still paused if it runs before the
        // device is started, which holds the first beat back by that block: all the first
        // callback needs is set before the open, and the device starts the moment it is open.
        all_taken_heard();  // a new card holds nothing yet
        card->id = sdl_->open_device(nullptr, 0, &want, nullptr, 0);
        if (card->id == 0)
            return false;
        g_open_cards.fetch_add(1, std::memory_order_relaxed);
        sdl_->pause_device(card->id, 0);
        card_ = std::move(card);
        return true;
    }

    void stop_calling(Card& card) {
        std::lock_guard guard(heard_mutex_);
        card.closing.store(true, std::memory_order_relaxed);
    }

    void close_later(std::unique_ptr<Card> card) {
        stop_calling(*card);
        close_in_background(*sdl_, std::move(card));
    }

    // About a fifth of a second, as a power of two (8192 frames at 44100 Hz). SDL's thread
    // wakes two or three times per callback whatever its size, so the fewer callbacks the
    // better, but not larger: the player keeps six buffers of 50 ms, and only five whole ones
    // are sure to be queued when the card asks again, so a card that asked for more would play
    // silence into the stream; and on PulseAudio a card of a quarter of a second (10240 frames
    // or more here) made the first beat after Play sound 400 ms late.
    static Uint16 callback_frames(int rate) {
        Uint16 frames = 256;
        while (frames < 16384 && frames * 2 <= rate / 4)
            frames = static_cast<Uint16>(frames * 2);
        return frames;
    }

public:
    bool prepare_header(WaveHeader& header) override { return queue_.prepare(header); }
    bool unprepare_header(WaveHeader& header) override { return queue_.unprepare(header); }
    bool write(WaveHeader& header) override {
        reopen_if_lost();
        return queue_.write(header);
    }
    // A paused SDL device still runs its thread, which plays silence at the card's pace. So
    // pausing closes it, and restarting opens it again. Closing drops what the card took and
    // had not sounded yet; that part of its last block is kept and played first after the
    // restart, and the queue's frames after it, so the sound goes on from where it stopped.
    bool pause() override {
        const bool ok = queue_.pause();
        if (card_) {
            const uint64_t closed_at = clock_now_ms();
            close_later(std::move(card_));
            keep_unsounded(sounded_by(closed_at));
        }
        all_taken_heard();
        return ok;
    }
    bool restart() override {
        const bool ok = queue_.restart();
        // The sound server plays a closed card's last sound out until SDL has closed it: a card
        // opened while the last one is still closing would sound over it. So a Play within a
        // third of a second of Stop waits for the rest of that close.
        wait_for_closing_sound_cards();
        if (!card_ && !open()) {
            next_reopen_ms_ = 0;
            return false;  // the card went away while paused: the player opens the output again
        }
        return ok;
    }
    bool reset() override {
        const bool ok = queue_.reset();
        {
            std::lock_guard guard(heard_mutex_);
            replay_left_ = 0;
        }
        all_taken_heard();
        return ok;
    }
    bool close() override {
        if (queue_.has_queued())
            return false;
        if (card_) {
            stop_calling(*card_);
            close_card(*sdl_, card_->id);
            card_.reset();
        }
        wait_for_closing_sound_cards();  // their callbacks still point here
        post_thread_message(queue_.callback_thread(), MM_WOM_CLOSE,
                            reinterpret_cast<uintptr_t>(this));
        delete this;
        return true;
    }
    bool set_volume(uint32_t volume) override {
        queue_.set_volume(volume);
        return true;
    }
    uint32_t get_volume() const override { return queue_.volume(); }
    // The frames heard, not the frames the card took: a callback hands the card a fifth of a
    // second ahead, which tap tempo and the beat display would otherwise count as heard.
    bool get_position_samples(uint32_t& samples) const override {
        std::lock_guard guard(heard_mutex_);
        samples = heard_.card_asked() ? heard_.heard(clock_now_ms()) : stream_position();
        return true;
    }

private:
    ~SdlWaveOut() override = default;

    // Until the card asks again, the position is all the stream handed out: after an open, a
    // close or a reset the card holds nothing that is still to be heard.
    void all_taken_heard() {
        std::lock_guard guard(heard_mutex_);
        heard_.reset(stream_position());
    }

    // Stream frames handed out: the queue's position less the kept frames still to replay.
    // With heard_mutex_ held.
    uint32_t stream_position() const {
        return queue_.position() - static_cast<uint32_t>(replay_left_);
    }

    // The stream frame at which a close at now_ms cuts the sound.
    uint32_t sounded_by(uint64_t now_ms) const {
        std::lock_guard guard(heard_mutex_);
        return heard_.card_asked() ? heard_.sounded_by(now_ms) : stream_position();
    }

    // After the close: the frames of the card's last block from sounded on, to play first.
    void keep_unsounded(uint32_t sounded) {
        std::lock_guard guard(heard_mutex_);
        const uint32_t end = heard_.last_start() + heard_.last_taken();
        if (!heard_.card_asked() || sounded >= end)
            return;
        const int32_t frames = static_cast<int32_t>(end - sounded);
        const size_t from = static_cast<size_t>(sounded - heard_.last_start()) * block_align_;
        std::memcpy(replay_.data(), last_block_.data() + from,
                    static_cast<size_t>(frames) * block_align_);
        replay_offset_ = 0;
        replay_left_ = frames;
    }

    // A card that goes away (unplugged, its server gone) leaves SDL's device stopped while our
    // callback still runs at the card's pace, so buffers keep coming back and the player never
    // notices. The default output is opened again, at most once a second of the clock, until
    // one answers; until then the lost device plays into nothing.
    void reopen_if_lost() {
        if (queue_.is_paused())
            return;  // closed on purpose
        if (card_ && sdl_->device_status(card_->id) != SDL_AUDIO_STOPPED)
            return;
        const uint64_t now = clock_now_ms();
        if (now < next_reopen_ms_)
            return;
        next_reopen_ms_ = now + 1000;
        std::unique_ptr<Card> lost = std::move(card_);
        if (!open()) {
            card_ = std::move(lost);
            return;
        }
        if (!lost)
            return;  // a restart that could not open it at once
        close_later(std::move(lost));
        static std::once_flag said;
        std::call_once(said, [] {
            std::fprintf(stderr,
                         "metronome: the sound output was lost; playing on the default one\n");
        });
    }

    // A card that opens while the player is still writing would take the first buffer or two
    // and play silence where the rest of the first beat belongs. Its first call waits for a
    // whole block, once, as long as a writer may take (at start the player's first write
    // waits for the interface's loop), or until the card is closed: one with less to give is
    // played as it is. Waiting in silence instead would hold the first beat back a block.
    void wait_for_first_block(Card& card, int32_t frames) {
        if (card.started.exchange(true, std::memory_order_relaxed))
            return;
        int32_t wanted = 0;
        {
            std::lock_guard guard(heard_mutex_);
            wanted = frames - replay_left_;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!queue_.holds(wanted) && !card.closing.load(std::memory_order_relaxed) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static void callback(void* card_ptr, Uint8* stream, int len) {
        Card& card = *static_cast<Card*>(card_ptr);
        SdlWaveOut* self = card.out;
        const int32_t frames = len / self->block_align_;
        const int32_t align = self->block_align_;
        self->wait_for_first_block(card, frames);
        std::lock_guard guard(self->heard_mutex_);
        if (card.closing.load(std::memory_order_relaxed)) {
            std::memset(stream, self->silence_, static_cast<size_t>(len));
            return;
        }
        const uint32_t start = self->stream_position();
        const int32_t replayed = std::min(frames, self->replay_left_);
        std::memcpy(stream,
                    self->replay_.data() + static_cast<size_t>(self->replay_offset_) * align,
                    static_cast<size_t>(replayed) * align);
        self->replay_offset_ += replayed;
        self->replay_left_ -= replayed;
        const int32_t taken =
            replayed +
            self->queue_.consume(stream + static_cast<size_t>(replayed) * align, frames - replayed);
        const size_t used = static_cast<size_t>(taken) * align;
        std::memcpy(self->last_block_.data(), stream, std::min(used, self->last_block_.size()));
        self->heard_.asked(start, static_cast<uint32_t>(taken), static_cast<uint32_t>(frames),
                           clock_now_ms());
        if (used < static_cast<size_t>(len))
            std::memset(stream + used, self->silence_, static_cast<size_t>(len) - used);
    }

    const SdlAudioCalls* sdl_;
    WaveQueue queue_;
    const int32_t block_align_;
    const int silence_;
    std::unique_ptr<Card> card_;   // none while paused
    uint64_t next_reopen_ms_ = 0;  // owner thread only

    mutable std::mutex heard_mutex_;
    mutable HeardCount heard_;
    std::vector<uint8_t> last_block_;  // the bytes of the card's last block, as handed
    std::vector<uint8_t> replay_;      // its unsounded rest after a close, played first
    int32_t replay_offset_ = 0;        // frames of replay_ already handed to the card
    int32_t replay_left_ = 0;
};

}  // namespace

void wait_for_closing_sound_cards() {
    std::vector<BackgroundClose> closes;
    {
        std::lock_guard guard(g_closes_mutex);
        closes.swap(*g_closes);
    }
    for (BackgroundClose& c : closes)
        c.thread.join();
}

WaveOut* open_sdl_wave_out(const WaveFormat& format, ThreadId callback_thread) {
    const SdlAudioCalls* sdl = sdl_audio();
    if (sdl == nullptr || !start_audio(*sdl))
        return nullptr;
    if (WaveOut* device = SdlWaveOut::create(*sdl, format, callback_thread))
        return device;
    // SDL chose its sound driver when its audio started, and one started while no sound server
    // ran (PulseAudio not up yet) keeps a driver that can open nothing. Started again, with no
    // card of ours open, it looks for one anew.
    wait_for_closing_sound_cards();
    if (g_open_cards.load(std::memory_order_relaxed) != 0)
        return nullptr;
    sdl->quit_subsystem(SDL_INIT_AUDIO);
    if (!start_audio(*sdl))
        return nullptr;
    return SdlWaveOut::create(*sdl, format, callback_thread);
}

}  // namespace platform
