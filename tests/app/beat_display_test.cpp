// The beat display of the main form against the sound it follows: the real form on the headless
// backend, driven by a script (tempos, measures, a stop and a play), its sound captured to a WAV
// file. Every change of the display is taken with its virtual time and the frame being heard
// then, and compared with the beats found in the captured sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "tests/support/case_name.h"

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
    int32_t beats = 0;  // marks the display shows
    uint32_t accents = 0;
    int32_t chosen_beats = 0;  // the measure chosen then
    uint32_t chosen_accents = 0;
};

// The main form, telling what its beat display shows whenever that changes.
class TracedForm : public FormMainMetronome {
public:
    using FormMainMetronome::FormMainMetronome;

    void on_changed(skinner::Control* sender) override {
        if (sender == get_beat_display() && sender)
            note_display();
        FormMainMetronome::on_changed(sender);
    }
    // A measure chosen may leave the display as it is; what it shows then is checked too.
    void on_selection_changed(skinner::Control* sender) override {
        FormMainMetronome::on_selection_changed(sender);
        note_display();
    }
    void note_display() {
        skinner::ControlBeat* display = get_beat_display();
        {
            Change c;
            c.ms = platform::clock_now_ms();
            c.lit = display->get_lit();
            c.dimmed = display->is_dimmed();
            c.accent = c.lit >= 0 && ((display->get_accent_mask() >> c.lit) & 1) != 0;
            c.playing = is_playing();
            c.heard = heard_frame();
            c.beats = display->get_count();
            c.accents = display->get_accent_mask();
            const BeatStream::Measure& chosen =
                BeatStream::measures()[static_cast<size_t>(BeatStream::pattern_row(get_pattern()))];
            c.chosen_beats = chosen.beats_per_bar;
            c.chosen_accents = static_cast<uint32_t>(chosen.accent_mask);
            if (!states.empty() && states.back().ms == c.ms && states.back().heard == c.heard)
                states.pop_back();
            states.push_back(c);
            // Only the last of the changes made at one moment is painted.
            if (!changes.empty() && changes.back().ms == c.ms && changes.back().heard == c.heard)
                changes.pop_back();
            if (changes.empty() || changes.back().lit != c.lit ||
                changes.back().dimmed != c.dimmed) {
                changes.push_back(c);
            }
        }
    }
    // Stop and Play come from the play box (checked before it tells) or from the soft key's
    // command.
    void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override {
        FormMainMetronome::on_click(sender, info);
        note_stop_and_play();
    }
    void on_command(const std::wstring& command) override {
        FormMainMetronome::on_command(command);
        note_stop_and_play();
    }
    void note_stop_and_play() {
        if (was_playing_ != is_playing())
            (is_playing() ? plays_ms : stops_ms).push_back(platform::clock_now_ms());
        was_playing_ = is_playing();
    }
    void on_timer_expired(liba::Timer* timer) override {
        if (!is_playing())
            ++expiries_while_stopped;
        FormMainMetronome::on_timer_expired(timer);
    }

    std::vector<Change> changes;
    std::vector<Change> states;  // what the display shows, at every moment it may change
    std::vector<uint64_t> stops_ms, plays_ms;
    int expiries_while_stopped = 0;

private:
    bool was_playing_ = true;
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

struct DisplayCase {
    const char* name;
    int32_t tempo;
    int32_t pattern;
    std::string script;
    int stops;           // how often the script stops the beat (and plays it again)
    size_t min_changes;  // lit changes at least (and beats in the sound)
};

void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.name;
}

class BeatDisplayTest : public testing::TestWithParam<DisplayCase> {};

// Focus starts on the tempo list; Down reaches the tempo names, then the measures.
std::string tempos_measures_stop_and_play() {
    std::string s;
    // The first change comes just after a beat, before the next one is computed: 60 to 181.
    s += "wait 3100\nkey Down\n";
    for (int i = 0; i < 8; ++i)
        s += "key Right\n";
    s += "wait 2500\n"
         "key Down\nkey Right\nwait 2000\n"                                        // 6/8
         "key Up\nkey Left\nkey Left\nkey Left\nwait 1230\nkey Left\nwait 2000\n"  // .. 109
         "tap 34 265\nwait 1700\n"                                                 // stop
         "tap 34 265\nwait 2500\n"                                                 // play
         "key Down\nkey Left\nkey Left\nwait 3000\n";                              // 5/8
    return s;
}

// Beats every 2 s: Stop a tenth of a second after one, Play, and Stop again by the soft key.
const char* const kStopAndPlayBySoftKey =
    "wait 2100\nkey SoftLeft\nwait 1000\nkey SoftLeft\nwait 4700\nkey SoftLeft\n"
    "wait 2500\n";

// Beats every 300 ms; every measure in turn at odd moments, then some back, while the beats
// computed with the old one are still in the device.
std::string measure_walk() {
    std::string s = "key Down\nkey Down\n";
    const int waits[] = {1130, 770, 1310, 455, 990, 1240, 610, 880, 1020, 350, 700};
    const char* keys[] = {"Left", "Left",  "Left",  "Left",  "Left", "Left",
                          "Left", "Right", "Right", "Right", "Left"};
    for (size_t i = 0; i < std::size(waits); ++i)
        s += "wait " + std::to_string(waits[i]) + "\nkey " + keys[i] + "\n";
    return s + "wait 1500\n";
}

// Beats every 500 ms in 4/4: Stop on one beat of the bar, choose another measure, Play.
std::string measure_chosen_while_stopped(int stop_ms, const char* key) {
    return "key Down\nkey Down\nwait " + std::to_string(stop_ms) +
           "\nkey SoftLeft\nwait 300\nkey " + key + "\nwait 300\nkey SoftLeft\nwait 2500\n";
}

TEST_P(BeatDisplayTest, FollowsTheHeardBeat) {
    const DisplayCase& param = GetParam();
    const fs::path dir = fs::path(METRONOME_TEST_TMP) / (std::string("beat_display_") + param.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "registry");
    const fs::path script = dir / "script.txt", wav = dir / "sound.wav";
    {
        std::ofstream s(script);
        s << param.script;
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

    std::vector<Change> changes, states;
    std::vector<uint64_t> stops_ms, plays_ms;
    int expiries_while_stopped = 0;
    platform::start_device(platform::program_backends());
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
        form->set_tempo(param.tempo);
        form->set_pattern(param.pattern);
        form->set_volume(1.0);
        // What it shows as the loop starts is where the trace starts.
        form->changes.clear();
        form->states.clear();
        form->note_display();
        form->do_modal();
        changes = form->changes;
        states = form->states;
        stops_ms = form->stops_ms;
        plays_ms = form->plays_ms;
        expiries_while_stopped = form->expiries_while_stopped;
    }
    platform::stop_device();

    const std::vector<Onset> sound = onsets_in(program_test::wav_samples(wav), accent, click);
    ASSERT_GE(sound.size(), param.min_changes);

    // Each lit change shows one beat of the sound, the next one after the beat shown before,
    // never before its first frame is heard and less than one buffer after it. Play is the one
    // exception: it lights at once the beat that sounds next, in the bar chosen.
    size_t next = 0;
    int lit_changes = 0, stops = 0, plays = 0, unlit = 0;
    const Change* previous_lit = nullptr;
    const Onset* previous_onset = nullptr;
    // The program starts playing, as if Play had been pressed before the first beat.
    bool at_play = true;
    int32_t stopped_on = -1;
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << "change at " << c.ms << " ms, heard frame " << c.heard
                                        << ", beat " << c.lit << (c.dimmed ? " dimmed" : ""));
        if (c.dimmed && at_play) {
            // A measure chosen while stopped shows at once; a beat shown that its bar lacks goes.
            EXPECT_FALSE(c.playing);
            EXPECT_EQ(c.beats, c.chosen_beats);
            EXPECT_EQ(c.lit, stopped_on < c.beats ? stopped_on : -1);
            continue;
        }
        if (c.dimmed) {
            EXPECT_FALSE(c.playing);
            ASSERT_LT(static_cast<size_t>(stops), stops_ms.size());
            EXPECT_EQ(c.ms, stops_ms[static_cast<size_t>(stops++)]) << "stop dims at once";
            ASSERT_NE(previous_lit, nullptr);
            EXPECT_EQ(c.lit, previous_lit->lit) << "stop keeps the beat shown";
            stopped_on = c.lit;
            at_play = true;
            previous_lit = nullptr;  // the time since the last beat includes the pause
            continue;
        }
        ASSERT_TRUE(c.playing);
        if (at_play) {
            if (&c != &changes.front()) {
                ASSERT_LT(static_cast<size_t>(plays), plays_ms.size());
                EXPECT_EQ(c.ms, plays_ms[static_cast<size_t>(plays++)]) << "play lights at once";
            }
            at_play = false;
            ++lit_changes;
            // Its beat is heard later; the next change is timed from that.
            previous_lit = nullptr;
            // Stopped within a beat's sound: its rest comes first, and that beat lights again.
            if (previous_onset && static_cast<int64_t>(c.heard) - previous_onset->frame < kSound) {
                EXPECT_EQ(c.lit, stopped_on) << "play lights the beat whose sound goes on";
                EXPECT_EQ(c.accent, previous_onset->accent);
                continue;
            }
            ASSERT_LT(next, sound.size());
            const Onset& o = sound[next++];
            EXPECT_LE(static_cast<int64_t>(c.heard), o.frame) << "a beat heard before play";
            EXPECT_EQ(c.accent, o.accent) << "onset at frame " << o.frame;
            EXPECT_EQ(c.beats, c.chosen_beats) << "play shows the bar chosen";
            EXPECT_EQ(c.lit, stopped_on + 1 < c.chosen_beats ? stopped_on + 1 : 0)
                << "play lights the beat after the one it stopped on";
            continue;
        }
        // A beat that lights the mark already lit (the first of a bar after the first of a bar,
        // as in "-1-") shows nothing: the sound then holds beats that no change shows.
        const bool first_lit = previous_lit && previous_lit->lit == 0;
        while (first_lit && next + 1 < sound.size() && sound[next].accent &&
               sound[next + 1].frame <= static_cast<int64_t>(c.heard)) {
            ++next;
            previous_lit = nullptr;
        }
        ASSERT_LT(next, sound.size());
        const Onset& o = sound[next++];
        EXPECT_GE(static_cast<int64_t>(c.heard), o.frame) << "shown before it is heard";
        EXPECT_LE(static_cast<int64_t>(c.heard), o.frame + kBuffer) << "late by a buffer";
        // A beat computed before a shorter measure was chosen shows in its own bar.
        if (c.lit < 0)
            ++unlit;
        EXPECT_EQ(c.accent, o.accent) << "onset at frame " << o.frame;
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
    EXPECT_EQ(stops, param.stops);
    EXPECT_EQ(stops_ms.size(), static_cast<size_t>(param.stops));
    EXPECT_EQ(static_cast<size_t>(plays), plays_ms.size());
    EXPECT_EQ(unlit, 0);
    EXPECT_EQ(expiries_while_stopped, 0);
    // The bar shown is the bar as it sounds: the beat before a bar's first is its last. Another
    // bar than the one chosen shows only for a beat that it cannot show as it sounds (a beat past
    // its end, or one that takes the other sample in it), or for the last beat of a bar that
    // ended before the choice could lengthen it (whose length the check before holds to the
    // sound where a first beat follows).
    const auto shown = [](const Change& c) { return c.playing && !c.dimmed && c.lit >= 0; };
    for (size_t i = 0; i < states.size(); ++i) {
        const Change& c = states[i];
        if (!shown(c))
            continue;
        SCOPED_TRACE(testing::Message() << "at " << c.ms << " ms, beat " << c.lit << " of "
                                        << c.beats << ", " << c.chosen_beats << " chosen");
        const Change* after =
            i + 1 < states.size() && shown(states[i + 1]) ? &states[i + 1] : nullptr;
        const bool bar_ends = after && after->lit == 0 && after->lit != c.lit;
        if (bar_ends) {
            EXPECT_EQ(c.beats, c.lit + 1) << "a bar shown longer or shorter than it sounds";
        }
        if (c.beats == c.chosen_beats && c.accents == c.chosen_accents)
            continue;
        const bool accent_chosen = ((c.chosen_accents >> c.lit) & 1) != 0;
        EXPECT_TRUE(c.lit >= c.chosen_beats || accent_chosen != c.accent || c.lit == c.beats - 1)
            << "a stale bar";
    }
    // Every beat heard was shown; only the beats still in the device at the end may be missing.
    EXPECT_GE(next + 1, sound.size());
    EXPECT_GE(static_cast<size_t>(lit_changes), param.min_changes);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BeatDisplayTest,
    testing::Values(
        // 3+2: accents on the first and the third beat.
        DisplayCase{"TemposMeasuresStopAndPlay", 60, 5, tempos_measures_stop_and_play(), 1, 31},
        DisplayCase{"StopAndPlayBySoftKey", 30, 3, kStopAndPlayBySoftKey, 2, 4},
        // 4/4 at 200: the walk passes 3/4, 2/4, -1-, 7/8, 6/8, 3+2 and 5/8.
        DisplayCase{"MeasureChangesWhileTheOldBarIsHeard", 200, 3, measure_walk(), 0, 30},
        // 5/8 chosen while the first beat of 4/4 sounds (as the stored measure comes in just
        // after the program starts): that beat is the first of a 5/8 bar.
        DisplayCase{"AMeasureChosenDuringTheFirstBeat", 60, 3,
                    "wait 30\nkey Down\nkey Down\nkey Right\nwait 3000\n", 0, 4},
        // 4/4 chosen during the last beat of 3/4, whose bar has ended: that bar stays 3 long.
        DisplayCase{"ALongerMeasureChosenDuringTheLastBeat", 60, 2,
                    "key Down\nkey Down\nwait 2020\nkey Right\nwait 2000\n", 0, 4},
        // 5/8, then 4/4 on its fourth beat (the bar ends there), then 3/4 within that beat.
        DisplayCase{"TwoMeasuresChosenWithinOneBeat", 120, 4,
                    "key Down\nkey Down\nwait 1600\nkey Left\nwait 100\nkey Left\nwait 1500\n", 0,
                    6},
        // Stopped 30 ms into the second beat's sound: Play lights it again for the rest.
        DisplayCase{"StopDuringABeatsSound", 60, 3,
                    "wait 1030\nkey SoftLeft\nwait 300\nkey SoftLeft\nwait 2500\n", 1, 4},
        // Stopped on the second beat, then 5/8: Play lights its third.
        DisplayCase{"ALongerMeasureChosenWhileStopped", 120, 3,
                    measure_chosen_while_stopped(2600, "Right"), 1, 10},
        // Stopped on the last beat, then 3/4: Play lights its first, an accent.
        DisplayCase{"AShorterMeasureChosenWhileStopped", 120, 3,
                    measure_chosen_while_stopped(1600, "Left"), 1, 8}),
    test_support::CaseName{});

}  // namespace
