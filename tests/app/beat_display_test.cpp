// The beat display of the main form against the sound it follows: the real form on the headless
// backend, driven by a script (tempos, measures, a stop and a play), its sound captured to a WAV
// file. Every change of the display is taken with its virtual time and the frame being heard
// then, and compared with the beats found in the captured sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/form_main_metronome.h"
#include "app/load_sample.h"
#include "menu/menu_layer.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "runtime/application.h"
#include "runtime/strings.h"
#include "skin/properties.h"
#include "tests/app/program_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kBuffer = 2205;  // one device buffer, 50 ms
constexpr int32_t kSound = BeatStream::sound_length;

struct Change {
    uint64_t ms = 0;
    int32_t lit = -1;
    bool dimmed = false;
    bool accent = false;  // the lit mark is drawn as an accent
    bool playing = false;
    uint32_t heard = 0;
};

// The main form, telling what its beat display shows whenever that changes.
class TracedForm : public FormMainMetronome {
public:
    using FormMainMetronome::FormMainMetronome;

    void on_changed(skinner::Control* sender) override {
        skinner::ControlBeat* display = get_beat_display();
        if (sender == display && display) {
            Change c;
            c.ms = platform::clock_now_ms();
            c.lit = display->get_lit();
            c.dimmed = display->is_dimmed();
            c.accent = c.lit >= 0 && ((display->get_accent_mask() >> c.lit) & 1) != 0;
            c.playing = is_playing();
            c.heard = heard_frame();
            if (changes.empty() || changes.back().lit != c.lit ||
                changes.back().dimmed != c.dimmed) {
                changes.push_back(c);
            }
        }
        FormMainMetronome::on_changed(sender);
    }
    void on_timer_expired(liba::Timer* timer) override {
        if (!is_playing())
            ++expiries_while_stopped;
        FormMainMetronome::on_timer_expired(timer);
    }

    std::vector<Change> changes;
    int expiries_while_stopped = 0;
};

struct Onset {
    int64_t frame;
    bool accent;
};

// Beats in the captured sound: where a copy of one of the samples begins after silence. A tempo
// change can cut into a beat's sound (the position wraps into a shorter period), so a beat may
// also begin with the rest of a sample; it then begins with its first frame heard.
std::vector<Onset> onsets_in(const std::vector<int16_t>& wav, const audio::PCMData& accent,
                             const audio::PCMData& click) {
    auto frames = [](const audio::PCMData& s) {
        return reinterpret_cast<const int16_t*>(s.data.bytes());
    };
    auto lead = [&](const audio::PCMData& s) {
        int32_t i = 0;
        while (i < kSound && frames(s)[i] == 0)
            ++i;
        return i;
    };
    // Frames from..kSound of the sample at wav frame at (as far as the capture goes).
    auto matches = [&](const audio::PCMData& s, int32_t from, int64_t at) {
        if (at < 0)
            return false;
        for (int32_t i = from; i < kSound && at + (i - from) < static_cast<int64_t>(wav.size());
             ++i) {
            if (wav[static_cast<size_t>(at + (i - from))] != frames(s)[i])
                return false;
        }
        return true;
    };
    std::vector<Onset> out;
    int64_t i = 0;
    while (i < static_cast<int64_t>(wav.size())) {
        if (wav[static_cast<size_t>(i)] == 0) {
            ++i;
            continue;
        }
        bool found = false;
        for (const bool is_accent : {true, false}) {
            const audio::PCMData& s = is_accent ? accent : click;
            for (int32_t from = lead(s); from < kSound && !found; ++from) {
                if (!matches(s, from, i))
                    continue;
                const int64_t start = from == lead(s) ? i - from : i;
                out.push_back({start, is_accent});
                i += kSound - from;
                found = true;
            }
            if (found)
                break;
        }
        if (!found) {
            ADD_FAILURE() << "sound at frame " << i << " is neither sample";
            return out;
        }
    }
    return out;
}

TEST(BeatDisplay, FollowsTheHeardBeatThroughTemposMeasuresStopAndPlay) {
    const fs::path dir = fs::path(METRONOME_TEST_TMP) / "beat_display";
    fs::remove_all(dir);
    fs::create_directories(dir / "registry");
    const fs::path script = dir / "script.txt", wav = dir / "sound.wav";
    {
        std::ofstream s(script);
        // Focus starts on the tempo list; Down reaches the tempo names, then the measures.
        // Focus starts on the tempo list; Down reaches the tempo names, then the measures. The
        // first change comes just after a beat, before the next one is computed: 60 to 181.
        s << "wait 3100\nkey Down\n";
        for (int i = 0; i < 8; ++i)
            s << "key Right\n";
        s << "wait 2500\n"
          << "key Down\nkey Right\nwait 2000\n"                                        // 6/8
          << "key Up\nkey Left\nkey Left\nkey Left\nwait 1230\nkey Left\nwait 2000\n"  // .. 109
          << "tap 34 265\nwait 1700\n"                                                 // stop
          << "tap 34 265\nwait 2500\n"                                                 // play
          << "key Down\nkey Left\nkey Left\nwait 3000\n";                              // 5/8
    }
    setenv("METRONOME_BACKEND", "headless", 1);
    setenv("METRONOME_DEVICE", "smartphone-240x320", 1);
    setenv("METRONOME_SCRIPT", script.c_str(), 1);
    setenv("METRONOME_AUDIO", ("wav:" + wav.string()).c_str(), 1);
    setenv("METRONOME_REGISTRY_DIR", (dir / "registry").c_str(), 1);

    const std::wstring bin = liba::narrow_to_wide(METRONOME_BIN_DIR);
    audio::PCMData accent, click;
    ASSERT_TRUE(load_sample(accent, bin + L"/ding.wav"));
    ASSERT_TRUE(load_sample(click, bin + L"/chpok.wav"));

    std::vector<Change> changes;
    int expiries_while_stopped = 0;
    platform::start_device();
    {
        os::Application application;
        skinner::NativeMenuLayer menus;
        skinner::Properties properties;
        properties.load_skin_and_language(bin + L"/skins/Classic/Classic.skin",
                                          bin + L"/English.lng", platform::screen_size());
        auto form = std::make_unique<TracedForm>(nullptr, &properties, &menus);
        ASSERT_NE(form->get_beat_display(), nullptr);
        // The player takes no message before the form's loop runs, so nothing was pulled yet.
        form->beat.accent_sample = accent;
        form->beat.click_sample = click;
        form->set_tempo(60);
        form->set_pattern(5);  // 3+2: accents on the first and the third beat
        form->set_volume(1.0);
        form->changes.clear();
        form->do_modal();
        changes = form->changes;
        expiries_while_stopped = form->expiries_while_stopped;
    }
    platform::stop_device();

    const std::vector<Onset> sound = onsets_in(program_test::wav_samples(wav), accent, click);
    ASSERT_GT(sound.size(), 30u);

    // Each lit change shows one beat of the sound, the next one after the beat shown before,
    // never before its first frame is heard and less than one buffer after it.
    size_t next = 0;
    int lit_changes = 0, stops = 0, unlit = 0;
    const Change* previous_lit = nullptr;
    const Onset* previous_onset = nullptr;
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << "change at " << c.ms << " ms, heard frame " << c.heard
                                        << ", beat " << c.lit << (c.dimmed ? " dimmed" : ""));
        if (c.dimmed) {
            ++stops;
            EXPECT_FALSE(c.playing);
            ASSERT_NE(previous_lit, nullptr);
            EXPECT_EQ(c.lit, previous_lit->lit) << "stop keeps the beat shown";
            previous_lit = nullptr;  // the time since the last beat includes the pause
            continue;
        }
        ASSERT_TRUE(c.playing);
        ASSERT_LT(next, sound.size());
        const Onset& o = sound[next++];
        EXPECT_GE(static_cast<int64_t>(c.heard), o.frame) << "shown before it is heard";
        EXPECT_LE(static_cast<int64_t>(c.heard), o.frame + kBuffer) << "late by a buffer";
        if (c.lit < 0) {
            // A beat computed before a shorter measure was chosen, past the new bar's end:
            // none is lit until the next beat, which opens the new bar.
            ++unlit;
        } else {
            EXPECT_EQ(c.accent, o.accent) << "onset at frame " << o.frame;
        }
        if (previous_lit) {
            // The virtual time between two changes is the sound's time between their beats.
            const double sound_ms =
                static_cast<double>(o.frame - previous_onset->frame) * 1000.0 / 44100.0;
            EXPECT_NEAR(static_cast<double>(c.ms - previous_lit->ms), sound_ms, 1.5);
        }
        previous_lit = &c;
        previous_onset = &o;
        ++lit_changes;
    }
    EXPECT_EQ(stops, 1);
    EXPECT_LE(unlit, 1);
    EXPECT_EQ(expiries_while_stopped, 0);
    // Every beat heard was shown; only the beats still in the device at the end may be missing.
    EXPECT_GE(next + 1, sound.size());
    EXPECT_GT(lit_changes, 30);
}

}  // namespace
