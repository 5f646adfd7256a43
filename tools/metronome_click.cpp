// The metronome's click stream on the sound output, without the user interface:
//
//   metronome-click [--tempo BPM] [--measure NAME] [--volume V] [--seconds S]
//                   [--accent WAV] [--click WAV]
//
// Defaults: 120, "4/4", 1.0, until interrupted (Ctrl-C stops cleanly, closing the device), and
// the samples ding.wav and chpok.wav beside the program. With METRONOME_BACKEND=headless the
// clock is virtual, so a render into METRONOME_AUDIO=wav:PATH takes only as long as computing it.
// On a terminal one line shows the bar, the beat being heard in brackets and accents marked ">",
// redrawn in place as the beats are heard and shortened to the terminal's width rather than
// wrapped; into a file or a pipe nothing is written.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/beat_stream.h"
#include "app/beat_stream_provider.h"
#include "app/heard_beat.h"
#include "app/load_sample.h"
#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "audio/player_pcm_impl.h"
#include "platform/clock.h"
#include "platform/run_status.h"
#include "platform/settle.h"
#include "platform/sound_choice.h"
#include "platform/terminal.h"
#include "platform/thread_priority.h"
#include "runtime/strings.h"

namespace {

std::atomic<bool> g_interrupted{false};
// A tool that exists to be heard must not play to nobody.
std::atomic<bool> g_no_sound_output{false};

extern "C" void on_signal(int) {
    g_interrupted.store(true);
}

struct Options {
    int tempo = 120;
    int pattern = 3;
    double volume = 1.0;
    std::optional<double> seconds;
    std::string accent;
    std::string click;
};

constexpr const char* kUsage =
    "usage: metronome-click [--tempo BPM] [--measure NAME] [--volume V] [--seconds S]\n"
    "                       [--accent WAV] [--click WAV]\n"
    "  --tempo    beats per minute, 30..240 (120)\n"
    "  --measure  -1- 2/4 3/4 4/4 5/8 3+2 6/8 7/8 (4/4)\n"
    "  --volume   0.0..1.0 (1.0)\n"
    "  --seconds  how long to play (until Ctrl-C)\n"
    "  --accent, --click  the beat samples (ding.wav, chpok.wav beside the program)\n";

[[noreturn]] void bad_usage(const std::string& message) {
    std::fprintf(stderr, "metronome-click: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

bool parse_whole_int(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool parse_number(const std::string& text, double& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc)
            bad_usage(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unknown argument " + arg);
        const std::string value = argv[++i];
        if (arg == "--tempo") {
            if (!parse_whole_int(value, o.tempo) || o.tempo < BeatStream::tempo_min ||
                o.tempo > BeatStream::tempo_max) {
                bad_usage("--tempo must be a whole number from 30 to 240, not \"" + value + "\"");
            }
        } else if (arg == "--measure") {
            o.pattern = BeatStream::find_measure(liba::narrow_to_wide(value));
            if (o.pattern < 0)
                bad_usage("unknown measure \"" + value + "\"");
        } else if (arg == "--volume") {
            if (!parse_number(value, o.volume) || o.volume < 0.0 || o.volume > 1.0) {
                bad_usage("--volume must be a number from 0.0 to 1.0, not \"" + value + "\"");
            }
        } else if (arg == "--seconds") {
            double s = 0.0;
            if (!parse_number(value, s) || s <= 0.0 || s > 86400.0 * 365) {
                bad_usage("--seconds must be a positive number, not \"" + value + "\"");
            }
            o.seconds = s;
        } else if (arg == "--accent") {
            o.accent = value;
        } else if (arg == "--click") {
            o.click = value;
        } else {
            bad_usage("unknown option " + arg);
        }
    }
    return o;
}

// A sample named on the command line must load; the default ones beside the program may be
// missing (their beats are then silent, as in the metronome).
void load(audio::PCMData& block, const std::string& given, const wchar_t* beside_program,
          const char* what) {
    if (!given.empty()) {
        if (!load_sample(block, liba::narrow_to_wide(given))) {
            std::fprintf(stderr, "metronome-click: can't load the %s sample %s\n", what,
                         given.c_str());
            std::exit(1);
        }
    } else if (!load_sample(block, beside_program)) {
        std::fprintf(stderr, "metronome-click: no %s sample beside the program; it stays silent\n",
                     what);
    }
}

// The bar on the terminal, following the sound as the main form's beat display does: the frame
// heard is what the player handed to the device less what the device still holds.
class BeatLine {
public:
    BeatLine(BeatStream& stream, audio::PlayerPCM& player) : stream_(stream), player_(player) {}

    // Redraws the line when the heard beat changed; returns the milliseconds until the next
    // beat is heard (at least 1).
    uint64_t update() {
        const BeatNow now = beat_now(stream_, player_);
        if (now.heard && (!drawn_ || now.heard->frame != shown_onset_)) {
            draw(now.heard->beat, now.heard->pattern);
            shown_onset_ = now.heard->frame;
        }
        int64_t frames = static_cast<int32_t>(now.next.frame - now.heard_frame);
        // Not computed yet and the device holds nothing: look again after one device buffer.
        if (!now.next_logged && frames <= 0)
            frames = BeatStream::sample_rate / 20;
        frames = std::max<int64_t>(frames, 1);
        return static_cast<uint64_t>((frames * 1000 + BeatStream::sample_rate - 1) /
                                     BeatStream::sample_rate);
    }

    // Leaves the line as it stands and ends it.
    void finish() {
        if (drawn_)
            std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    void draw(int32_t beat, int32_t pattern) {
        const BeatStream::Measure& m =
            BeatStream::measures()[static_cast<size_t>(BeatStream::pattern_row(pattern))];
        // The last column is left free: a line that fills it wraps on some terminals. The widest
        // form that fits is drawn, so that the line never wraps and scrolls.
        const int columns = platform::stdout_terminal_columns();
        const auto room = static_cast<size_t>(columns > 1 ? columns - 1 : 0);
        std::string text;
        for (const Form form : {Form::spaced, Form::close, Form::marks, Form::number}) {
            text = bar(m, beat, form);
            if (columns <= 0 || text.size() <= room)
                break;
        }
        // A shorter line than the last one (the terminal was narrowed) covers what is left.
        std::string line = "\r" + text;
        if (text.size() < drawn_width_)
            line.append(std::min(drawn_width_, std::max(room, text.size())) - text.size(), ' ');
        drawn_width_ = text.size();
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        drawn_ = true;
    }

    // From the widest to the narrowest, for the bar "3+2" with its first beat heard:
    // "[>1]  2  >3   4   5 ", "[>1] 2>3 4 5", "[>].>.." and "1".
    enum class Form { spaced, close, marks, number };
    static std::string bar(const BeatStream::Measure& m, int32_t beat, Form form) {
        if (form == Form::number)
            return std::to_string(beat + 1);
        std::string text;
        for (int32_t i = 0; i < m.beats_per_bar; ++i) {
            const bool accent = ((m.accent_mask >> i) & 1) != 0;
            const std::string mark = form == Form::marks
                                         ? std::string(accent ? ">" : ".")
                                         : (accent ? ">" : " ") + std::to_string(i + 1);
            if (i == beat)
                text += "[" + mark + "]";
            else
                text += form == Form::spaced ? " " + mark + " " : mark;
        }
        return text;
    }

    BeatStream& stream_;
    audio::PlayerPCM& player_;
    uint32_t shown_onset_ = 0;
    bool drawn_ = false;
    size_t drawn_width_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const char* backend = std::getenv("METRONOME_BACKEND");
    const bool headless = backend && std::string_view(backend) == "headless";
    if (headless) {
        platform::clock_use_virtual(0);
        platform::set_default_sound_output("null");
        // The main and the player thread take turns at every clock step; the file writer is
        // the only one that could run beside them, and it is a small share.
        platform::keep_to_one_core();
    }

    BeatStream stream;
    load(stream.accent_sample, options.accent, L"%app_path%/ding.wav", "accent");
    load(stream.click_sample, options.click, L"%app_path%/chpok.wav", "click");
    stream.tempo = options.tempo;
    stream.pattern = options.pattern;

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    BeatStreamProvider provider(stream);
    audio::LevelMeter meter;
    {
        audio::PlayerPCM player;
        provider.set_consumer(&meter);
        meter.set_consumer(&player);
        player.set_volume(options.volume);
        player.set_no_sound_output_listener([] {
            g_no_sound_output.store(true);
            g_interrupted.store(true);
        });
        player.play();
        std::optional<BeatLine> line;
        if (platform::stdout_is_terminal())
            line.emplace(stream, player);

        const uint64_t start = platform::clock_now_ms();
        const uint64_t length_ms =
            options.seconds ? static_cast<uint64_t>(std::llround(*options.seconds * 1000.0))
                            : UINT64_MAX;
        if (headless) {
            // Once settled the player keeps all its buffers queued, so the clock may jump by
            // their whole span: the device finishes every buffer and the player refills them
            // all in one hand-off, not one per buffer. A longer step would run the device dry.
            constexpr uint64_t queued_ms =
                audio::PlayerPCMImpl::buffer_count * audio::PlayerPCMImpl::buffer_ms;
            platform::settle();
            uint64_t done = 0;
            uint64_t to_beat = line ? line->update() : UINT64_MAX;
            while (done < length_ms && !g_interrupted.load()) {
                // A whole number of full steps, so that none is cut short at the chunk's end, and
                // no further than the next beat the terminal line shows.
                const uint64_t step =
                    std::min<uint64_t>({length_ms - done, 10 * queued_ms, to_beat});
                platform::advance_and_settle(step, queued_ms);
                done += step;
                if (line)
                    to_beat = line->update();
            }
        } else {
            platform::ClockSleeper sleeper;
            // Short naps so that Ctrl-C is noticed promptly; the sound runs on its own thread.
            while (!g_interrupted.load() && platform::clock_now_ms() - start < length_ms) {
                const uint64_t left = length_ms - (platform::clock_now_ms() - start);
                const uint64_t to_beat = line ? line->update() : UINT64_MAX;
                sleeper.sleep_until(platform::clock_now_ms() +
                                    std::min<uint64_t>({left, 100, to_beat}));
            }
        }
        if (line)
            line->finish();
        meter.set_consumer(nullptr);
        provider.set_consumer(nullptr);
    }
    // 1 when the sound file could not be written (said on stderr). Read without the backends:
    // the tool starts none, and linking them would map SDL and the fonts at every start.
    const int status = platform::run_status();
    if (g_no_sound_output.load()) {
        std::fputs(
            "metronome-click: no sound output could be opened; METRONOME_AUDIO=wav:PATH "
            "writes the clicks to a file instead\n",
            stderr);
        return 1;
    }
    return status;
}
