#pragma once
// FormMainMetronome: the metronome's only permanent window, drawn from the skin form
// "FormMain". It owns the tempo, tempo-name and measure lists, the volume bar, the play/stop
// check box, the tap area and the soft-key menu; it is the beat stream's provider and owns the
// level meter and the PCM player the beat flows through. It sounds from construction on.
//
// Threads: everything runs on the user-interface thread except get_data, which the player
// thread calls (through the level meter's lock); the shared generator state is atomic words in
// the beat stream.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/beat_stream.h"
#include "app/cyclic_combo.h"
#include "app/panel_position.h"
#include "audio/level_meter.h"
#include "audio/pcm_chain.h"
#include "audio/pcm_data.h"
#include "audio/player_pcm.h"
#include "menu/control_menu_main.h"
#include "menu/menu_main_button.h"
#include "runtime/active_scheduler.h"
#include "runtime/stopwatch.h"
#include "runtime/timer.h"
#include "ui/control_beat.h"
#include "ui/control_check_box.h"
#include "ui/control_frame.h"
#include "ui/form.h"

class FormMainMetronome : public skinner::Form,
                          public audio::Provider<audio::PCMData>,
                          public liba::Timer::Listener {
public:
    // The tap area: no look of its own; every stylus press is one tap of its owner.
    class EasyTapControl : public skinner::Control {
    public:
        EasyTapControl(FormMainMetronome* owner, const std::wstring& id,
                       skinner::ControlSource source);
        ~EasyTapControl() override;
        void on_stylus_down(skinner::Point p, uint8_t double_click) override;
        void on_stylus_up(skinner::Point p, uint8_t double_click) override;

        FormMainMetronome* owner;  // not owned
    };

    // Brings the player thread's news of a missing sound output to the user-interface thread.
    class NoSoundNotice : public CActive {
    public:
        explicit NoSoundNotice(FormMainMetronome* owner_form) : owner(owner_form) {}
        void on_complete() override;
        void do_cancel() override {}

        FormMainMetronome* owner;  // not owned
    };

    static constexpr int32_t tempo_min = BeatStream::tempo_min;
    static constexpr int32_t tempo_max = BeatStream::tempo_max;

    // parent: none for the main window; properties and menus: not owned, outlive the form.
    FormMainMetronome(skinner::Form* parent, skinner::Properties* properties,
                      skinner::MenuLayer* menus);
    ~FormMainMetronome() override;

    // Clamped to 30..240; the two tempo lists follow.
    void set_tempo(int32_t bpm);
    // Any index, brought into 0..7 (modulo 8, never negative); the measure list follows.
    void set_pattern(int32_t index);
    // Clamped to 0.0..1.0 by the player; the volume bar follows.
    void set_volume(double volume);
    // One tap of the user: tempo from the series, and the beat pulled towards the tap.
    void register_tap();

    int32_t get_tempo() const { return beat.tempo.load(std::memory_order_relaxed); }
    int32_t get_pattern() const { return beat.pattern.load(std::memory_order_relaxed); }
    double get_volume() { return player->get_volume(); }
    bool is_playing() const { return chk_play_stop.is_checked(); }

    // Events and overrides of the form.
    void on_click(skinner::Control* sender, const skinner::ClickInfo& info) override;
    void on_command(const std::wstring& command) override;
    void on_changed(skinner::Control* sender) override;
    void on_selection_changed(skinner::Control* sender) override;
    void on_menu_init(skinner::MenuItemInfo& info) override;
    void reload() override;
    bool on_key_down(skinner::KeyCode key) override;
    bool on_key_up(skinner::KeyCode key) override;
    void dispatch_timer(uint32_t timer_id) override;

    // The beat stream (player thread).
    audio::PCMData get_data(int32_t frames) override;
    // The beat display's timer: the heard frame has reached the next onset.
    void on_timer_expired(liba::Timer* timer) override;

    // The frame being heard now, in the beat stream's frames: what was handed to the device
    // less what it still holds.
    uint32_t heard_frame();
    // The skin's beat display, if its main form has one (it comes and goes with the skin).
    skinner::ControlBeat* get_beat_display() const { return beat_display_; }

    // Parts, in construction order (tests and the entry routine read them).
    liba::Stopwatch tap_stopwatch;
    bool tapped_ = false;  // a tap came since the form was built
    std::vector<double> tap_intervals;
    skinner::ControlFrame frm_skin;
    skinner::MenuMainButton play_button;
    skinner::MenuMainButton stop_button;
    std::vector<int32_t> tempo_thresholds;
    CyclicCombo panel_tempo_name;
    CyclicCombo panel_tempo;
    bool updating = false;
    CyclicCombo panel_measure;
    PanelPosition panel_volume;
    skinner::ControlCheckBox chk_play_stop;
    EasyTapControl easy_tap;
    skinner::MenuMainSubMenu menu;
    skinner::ControlMenuMain menu_main;
    BeatStream beat;  // tempo, pattern, phase, beat and the two samples
    std::unique_ptr<audio::LevelMeter> level_meter;
    NoSoundNotice no_sound_notice;
    std::atomic<bool> no_sound_told{false};  // the user hears of it once a run
    std::unique_ptr<audio::PlayerPCM> player;

    // How often the form reset the phone's idle timer.
    int32_t idle_resets = 0;

private:
    void start();
    void stop();
    void show_skin_name();
    void show_about();
    void tell_no_sound_output();
    void find_beat_display();
    // Shows the beat being heard and arms the timer for the next onset; called after every
    // change of what will be heard (tempo, measure, position, play and stop).
    void follow_beat();
    void show_measure(int32_t pattern);

    audio::PCMData out_block_;  // player thread only
    uint32_t keep_awake_timer_ = 0;
    skinner::ControlBeat* beat_display_ = nullptr;  // owned by the form's container
    liba::Timer beat_timer_{this};
    uint32_t play_frame_ = 0;     // the frame heard when Play was pressed last
    int32_t starved_checks_ = 0;  // looks in a row that found the device holding nothing
};
