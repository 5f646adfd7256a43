#include "app/form_main_metronome.h"

#include <algorithm>
#include <array>

#include "app/form_about.h"
#include "app/heard_beat.h"
#include "app/load_sample.h"
#include "app/skin_finder.h"
#include "app/tap_tempo.h"
#include "menu/menu_item_info.h"
#include "menu/menu_manager.h"
#include "runtime/device_queries.h"
#include "runtime/log.h"
#include "runtime/paths.h"
#include "runtime/strings.h"
#include "skin/properties.h"
#include "ui/form_impl.h"

namespace {

struct TempoName {
    const wchar_t* name;
    int32_t threshold;  // lowest tempo that shows the name
};

// Tempos below the second threshold show "Largo".
constexpr std::array<TempoName, 11> kTempoNames = {{
    {L"Largo", 40},
    {L"Larghetto", 56},
    {L"Adagio", 67},
    {L"Andante", 77},
    {L"Andantino", 91},
    {L"Moderato", 109},
    {L"Allegretto", 121},
    {L"Allegro", 141},
    {L"Vivace", 161},
    {L"Presto", 181},
    {L"Prestissimo", 201},
}};

constexpr double kKeepAwakeSeconds = 10.0;
constexpr int32_t kPageTempoStep = 10;
constexpr int64_t kDeviceBufferFrames = BeatStream::sample_rate / 20;  // 50 ms
constexpr int32_t kStarvedChecks = 20;

}  // namespace

FormMainMetronome::FormMainMetronome(skinner::Form* parent, skinner::Properties* properties,
                                     skinner::MenuLayer* menus)
    : skinner::Form(parent, properties, L"FormMain", menus),
      frm_skin(this, L"frmSkin", skinner::FromForm),
      play_button(this, L"Play", L"Play:)", 1, skinner::kPlacementOk),
      stop_button(this, L"Stop", L"Stop:)", 0, skinner::kPlacementOk),
      panel_tempo_name(this, L"panelTempoName", skinner::FromForm),
      panel_tempo(this, L"panelTempo", skinner::FromForm),
      panel_measure(this, L"panelMeasure", skinner::FromForm),
      panel_volume(this, L"panelVolume", skinner::FromForm),
      chk_play_stop(this, L"chkPlayStop", skinner::FromForm),
      easy_tap(this, L"EasyTap", skinner::FromForm),
      // The item translates its name itself, at once and after every language change.
      menu(this, L"Menu", L"Menu", 1, skinner::kPlacementMenu),
      menu_main(this, L"MenuMain", skinner::FromForm),
      no_sound_notice(this) {
    load_sample(beat.accent_sample, L"%app_path%/ding.wav");
    load_sample(beat.click_sample, L"%app_path%/chpok.wav");
    level_meter = std::make_unique<audio::LevelMeter>();
    player = std::make_unique<audio::PlayerPCM>();
    no_sound_notice.set_active();
    player->set_no_sound_output_listener([this] {
        if (!no_sound_told.exchange(true))
            no_sound_notice.notify();
    });

    beat.tempo.store(40, std::memory_order_relaxed);
    beat.pattern.store(0, std::memory_order_relaxed);
    beat.phase.store(0, std::memory_order_relaxed);
    beat.beat.store(0, std::memory_order_relaxed);

    panel_tempo_name.set_wraps(false);
    for (const TempoName& t : kTempoNames) {
        panel_tempo_name.entries.emplace_back(t.name);
        tempo_thresholds.push_back(t.threshold);
    }
    panel_tempo_name.left_button().auto_repeat = true;
    panel_tempo_name.right_button().auto_repeat = true;
    panel_tempo_name.refresh();

    panel_tempo.set_wraps(false);
    for (int32_t t = tempo_min; t <= tempo_max; ++t)
        panel_tempo.entries.push_back(liba::to_text(t));
    panel_tempo.left_button().auto_repeat = true;
    panel_tempo.right_button().auto_repeat = true;
    panel_tempo.refresh();

    for (const auto& m : BeatStream::measures())
        panel_measure.entries.emplace_back(m.name);
    panel_measure.refresh();

    set_consumer(level_meter.get());
    level_meter->set_consumer(player.get());
    player->play();

    play_button.set_visible(false);
    chk_play_stop.set_checked(true);
    chk_play_stop.set_want_focus(false);
    easy_tap.set_want_focus(false);

    show_skin_name();
    if (skinner::FormImpl* impl = get_impl())
        keep_awake_timer_ = impl->set_timer(kKeepAwakeSeconds);
    find_beat_display();
}

FormMainMetronome::~FormMainMetronome() {
    beat_timer_.stop();
    if (skinner::FormImpl* impl = get_impl())
        impl->kill_timer(keep_awake_timer_);
    // The player thread must no longer reach the generator before anything goes.
    set_consumer(nullptr);
    level_meter->set_consumer(nullptr);
    player.reset();
    level_meter.reset();
    no_sound_notice.cancel();
}

void FormMainMetronome::set_tempo(int32_t bpm) {
    const int32_t t = std::clamp(bpm, tempo_min, tempo_max);
    updating = true;
    beat.tempo.store(t, std::memory_order_relaxed);
    panel_tempo.set_index(t - tempo_min);
    size_t name = 0;
    while (name + 1 < tempo_thresholds.size() && t >= tempo_thresholds[name + 1])
        ++name;
    panel_tempo_name.set_index(static_cast<int32_t>(name));
    updating = false;
    follow_beat();
}

void FormMainMetronome::set_pattern(int32_t index) {
    beat.pattern.store(BeatStream::pattern_row(index), std::memory_order_relaxed);
    panel_measure.set_index(index);
    follow_beat();
}

void FormMainMetronome::set_volume(double volume) {
    player->set_volume(volume);
    panel_volume.bar().set_value(volume);
}

void FormMainMetronome::register_tap() {
    const double elapsed = tap_stopwatch.lap();
    // The form's start is no tap: the first tap after it only starts a series, however soon.
    const bool first = !tapped_;
    tapped_ = true;
    if (first || elapsed > kTapSeriesGap) {
        tap_intervals.clear();
        return;
    }
    tap_intervals.push_back(elapsed);

    const int32_t period = BeatStream::period_for(get_tempo());
    const int32_t buffered = player->get_buffered_samples();
    const int32_t phase = beat.phase.load(std::memory_order_relaxed);
    auto& log = os::get_log();
    log << L"period=" << period << L"buffered_samples=" << buffered << L" phase=" << phase
        << L" new_phase=" << static_cast<double>(buffered - phase) / period << liba::endl;
    beat.phase.fetch_add(tap_phase_correction(period, buffered, phase), std::memory_order_relaxed);
    os::get_log() << L"phase_diff=" << tap_phase_diff(period, buffered, phase) << liba::endl;

    if (const auto tempo = tap_tempo_from_intervals(tap_intervals)) {
        set_tempo(*tempo);
    } else {
        follow_beat();
    }
}

void FormMainMetronome::start() {
    player->play();
    stop_button.set_visible(true);
    play_button.set_visible(false);
    play_frame_ = heard_frame();
    follow_beat();
}

void FormMainMetronome::stop() {
    player->pause();
    stop_button.set_visible(false);
    play_button.set_visible(true);
    follow_beat();
}

void FormMainMetronome::show_skin_name() {
    frm_skin.set_text(os::path_title(get_skin()->get_skin_path()));
}

void FormMainMetronome::on_click(skinner::Control* sender, const skinner::ClickInfo&) {
    if (sender != &chk_play_stop)
        return;
    if (chk_play_stop.is_checked()) {
        start();
    } else {
        stop();
    }
}

void FormMainMetronome::on_command(const std::wstring& command) {
    skinner::Properties& properties = *get_skin();
    if (command == L"Exit") {
        close();
    } else if (command == L"Play") {
        // The box first: what start and stop show follows it.
        chk_play_stop.set_checked(true);
        start();
    } else if (command == L"Stop") {
        chk_play_stop.set_checked(false);
        stop();
    } else if (command == L"#ScreenResolution#") {
        reload_skin_for_screen(properties, get_form_name());
        show_skin_name();
    } else if (command.compare(0, 5, L"Skin_") == 0) {
        choose_skin(properties, command.substr(5));
    } else if (command.compare(0, 9, L"Language_") == 0) {
        choose_language(properties, command.substr(9));
    } else if (command == L"About") {
        show_about();
    }
}

void FormMainMetronome::on_changed(skinner::Control* sender) {
    if (sender == &panel_volume.bar())
        set_volume(panel_volume.bar().get_value());
}

void FormMainMetronome::on_selection_changed(skinner::Control* sender) {
    if (sender == &panel_tempo_name && !updating && panel_tempo_name.index >= 0) {
        set_tempo(tempo_thresholds[static_cast<size_t>(panel_tempo_name.index)]);
    }
    if (sender == &panel_tempo)
        set_tempo(tempo_min + panel_tempo.index);
    if (sender == &panel_measure) {
        beat.pattern.store(BeatStream::pattern_row(panel_measure.index), std::memory_order_relaxed);
        panel_measure.set_index(panel_measure.index);
        follow_beat();
    }
}

void FormMainMetronome::on_menu_init(skinner::MenuItemInfo& info) {
    if (info.id != L"Menu")
        return;
    skinner::Properties& properties = *get_skin();

    const std::wstring skin_in_use = os::path_title(properties.get_skin_path());
    SkinFinder finder(kSkinsFolder, kMetronomeSkinName, current_screen_size(),
                      registered_skins_key());
    if (finder.skins.size() > 1) {
        skinner::MenuItemInfo skins(L"MenuSkin", properties.translate(L"Skin", L"Skin"));
        for (const FoundSkin& s : finder.skins) {
            skinner::MenuItemInfo entry(L"Skin_" + s.title, s.title);
            entry.checked = s.title == skin_in_use;
            skins.children.add(entry);
        }
        info.children.add(skins);
    }

    const std::wstring language_in_use = os::path_title(properties.get_language_path());
    const std::vector<std::wstring> languages = find_language_files();
    if (languages.size() > 1) {
        skinner::MenuItemInfo list(L"MenuLanguage", properties.translate(L"Language", L"Language"));
        for (const std::wstring& path : languages) {
            const std::wstring title = os::path_title(path);
            skinner::MenuItemInfo entry(L"Language_" + title, title);
            entry.checked = title == language_in_use;
            list.children.add(entry);
        }
        info.children.add(list);
    }

    skinner::MenuItemInfo about(L"About", properties.translate(L"About", L"About"));
    about.separator_after = true;
    info.children.add(about);
    info.children.add(skinner::MenuItemInfo(L"Exit", properties.translate(L"Exit", L"Exit")));
}

void FormMainMetronome::reload() {
    skinner::Form::reload();
    show_skin_name();
    find_beat_display();
}

bool FormMainMetronome::on_key_down(skinner::KeyCode key) {
    if (key == skinner::KEY_ENTER || (key >= skinner::KEY_0 && key <= skinner::KEY_9)) {
        register_tap();
    }
    if (skinner::Form::on_key_down(key))
        return true;
    // Keys of a desktop keyboard that no control of the form takes.
    switch (key) {
        case skinner::KEY_PAGE_UP:
            set_tempo(get_tempo() + kPageTempoStep);
            return true;
        case skinner::KEY_PAGE_DOWN:
            set_tempo(get_tempo() - kPageTempoStep);
            return true;
        case skinner::KEY_SPACE:
            on_command(is_playing() ? L"Stop" : L"Play");
            return true;
        default:
            return false;
    }
}

bool FormMainMetronome::on_key_up(skinner::KeyCode key) {
    return skinner::Form::on_key_up(key);
}

void FormMainMetronome::dispatch_timer(uint32_t timer_id) {
    skinner::Form::dispatch_timer(timer_id);
    // The phone must not sleep (nor the desktop's screen blank) during practice.
    if (is_playing()) {
        os::system_idle_timer_reset();
        ++idle_resets;
    }
}

audio::PCMData FormMainMetronome::get_data(int32_t frames) {
    return beat.get_data(out_block_, frames);
}

void FormMainMetronome::on_timer_expired(liba::Timer*) {
    follow_beat();
}

uint32_t FormMainMetronome::heard_frame() {
    // Under the player's lock the generator cannot run, so both counts are of one moment.
    std::lock_guard guard(player->lock());
    return beat.frames_made() - static_cast<uint32_t>(player->get_buffered_samples());
}

void FormMainMetronome::find_beat_display() {
    beat_display_ = nullptr;
    for (skinner::Control* c : get_controls()) {
        if (auto* display = dynamic_cast<skinner::ControlBeat*>(c)) {
            beat_display_ = display;
            break;
        }
    }
    follow_beat();
}

void FormMainMetronome::show_measure(int32_t pattern) {
    const BeatStream::Measure& measure =
        BeatStream::measures()[static_cast<size_t>(BeatStream::pattern_row(pattern))];
    beat_display_->set_beats(measure.beats_per_bar, static_cast<uint32_t>(measure.accent_mask));
}

void FormMainMetronome::follow_beat() {
    if (!beat_display_) {
        beat_timer_.stop();
        return;
    }
    if (!is_playing()) {
        // Nothing is heard while stopped: the bar chosen, and the beat shown last dimmed at
        // once (a display that shows none yet, as after a change of skin, the one heard last).
        beat_timer_.stop();
        show_measure(get_pattern());
        int32_t shown = beat_display_->get_lit();
        if (shown < 0) {
            const BeatNow now = beat_now(beat, *player);
            shown = now.heard ? now.heard->beat : -1;
        }
        beat_display_->set_lit(shown, true);
        return;
    }
    // The next onset follows the generator's position at the current tempo and measure until
    // the log holds it, and every change of either comes back here.
    const BeatNow now = beat_now(beat, *player);
    // Until the first beat after Play is heard, the one heard before belongs to the last run
    // and the beat that sounds next is lit, unless Play lets out the rest of its sound first.
    const bool heard_since_play =
        now.heard &&
        (static_cast<int32_t>(now.heard->frame - play_frame_) >= 0 ||
         static_cast<int32_t>(play_frame_ - now.heard->frame) < BeatStream::sound_length);
    const BeatStream::Onset& shown = heard_since_play ? *now.heard : now.next;
    const ShownBar bar =
        bar_of(shown, heard_since_play ? std::optional<int32_t>(now.next.beat) : std::nullopt,
               get_pattern());
    beat_display_->set_beats(bar.beats, bar.accents);
    beat_display_->set_lit(shown.beat, false);

    int64_t frames_to_next = static_cast<int32_t>(now.next.frame - now.heard_frame);
    // A beat not computed yet that would already be heard: the device holds nothing. At the
    // start the player pulls within a millisecond or two; a device that stays away (gone, or
    // never opened) is looked at once per device buffer, not every millisecond.
    if (!now.next_logged && frames_to_next <= 0) {
        frames_to_next = ++starved_checks_ > kStarvedChecks ? kDeviceBufferFrames : 0;
    } else {
        starved_checks_ = 0;
    }
    // Rounded up, so that the display never runs ahead of the sound, and a millisecond more:
    // a device's position may run a little slower than the clock (the desktop's output
    // reckons it), and a timer that fired just before the beat would only be armed again.
    const int64_t ms = std::max<int64_t>(
        (std::max<int64_t>(frames_to_next, 1) * 1000 + BeatStream::sample_rate - 1) /
            BeatStream::sample_rate,
        1);
    beat_timer_.start((static_cast<double>(ms) + 1.5) / 1000.0);
}

void FormMainMetronome::show_about() {
    dialogs::show_about_form(this);
}

void FormMainMetronome::tell_no_sound_output() {
    const skinner::Properties& properties = *get_skin();
    skinner::FormImpl::show_message(
        this, properties.translate(L"Metronome", L"Metronome"),
        properties.translate(L"NoSoundOutput",
                             L"No sound output could be opened: the metronome keeps the beat "
                             L"silently. Press Play to try again."));
}

void FormMainMetronome::NoSoundNotice::on_complete() {
    owner->tell_no_sound_output();
}

FormMainMetronome::EasyTapControl::EasyTapControl(FormMainMetronome* owner_form,
                                                  const std::wstring& id,
                                                  skinner::ControlSource source)
    : skinner::Control(owner_form, id, source), owner(owner_form) {}

FormMainMetronome::EasyTapControl::~EasyTapControl() = default;

void FormMainMetronome::EasyTapControl::on_stylus_down(skinner::Point, uint8_t) {
    owner->register_tap();
}

void FormMainMetronome::EasyTapControl::on_stylus_up(skinner::Point, uint8_t) {}
