// The application's own controls on the shipped Classic skin, in this process: the cyclic
// list's index rules and events, the press-to-act button, focus looks, the volume panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/cyclic_combo.h"
#include "app/form_main_metronome.h"
#include "app/panel_position.h"
#include "platform/idle_timer.h"
#include "platform/screen.h"
#include "runtime/application.h"
#include "runtime/strings.h"
#include "skin/properties.h"
#include "ui/form.h"
#include "ui/menu_layer.h"

namespace {

using skinner::Control;

// Records the events that reach the form.
struct Recorder : skinner::Listener {
    // Senders are kept as bare pointers in order of arrival. The tests compare them and count them
    // but do not dereference them.
    void on_selection_changed(Control* sender) override { selections.push_back(sender); }
    void on_click(Control* sender, const skinner::ClickInfo&) override { clicks.push_back(sender); }
    void on_changed(Control* sender) override { changes.push_back(sender); }
    std::vector<Control*> selections, clicks, changes;
};

// One Application serves the whole suite, while the skin, form and recorder are made afresh for
// each test, so event counts start at zero every time.
class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto dir = std::filesystem::path(METRONOME_TEST_TMP) / "app_controls_registry";
        std::filesystem::create_directories(dir);
        // Both variables are set before the Application is constructed, and the final argument 1
        // replaces any value inherited from the shell.
        setenv("METRONOME_REGISTRY_DIR", dir.c_str(), 1);
        setenv("METRONOME_AUDIO", "null", 1);
        application = new os::Application();
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
    }
    void SetUp() override {
        skin.load_skin_and_language(
            liba::narrow_to_wide(std::string(METRONOME_BIN_DIR) + "/skins/Classic/Classic.skin"),
            L"", platform::screen_size());
        // The form is handed the addresses of skin, menus and recorder. They are declared before
        // it in the fixture, so they are still alive when it is destroyed.
        form = std::make_unique<skinner::Form>(nullptr, &skin, L"FormMain", &menus, &recorder);
    }
    void TearDown() override {
        // The controls were constructed on the form, so they go first and the form last.
        combo.reset();
        volume.reset();
        form.reset();
    }
    // Entry i is the text of i, so shown_text() reveals the index. Entries are pushed straight
    // into the list without selecting one; a test calls set_index() or refresh() afterwards to
    // settle the index.
    CyclicCombo& make_combo(int count, bool wraps) {
        combo = std::make_unique<CyclicCombo>(form.get(), L"panelMeasure", skinner::FromForm);
        combo->set_wraps(wraps);
        for (int i = 0; i < count; ++i)
            combo->entries.push_back(liba::to_text(i));
        return *combo;
    }

    static os::Application* application;
    skinner::MenuLayer menus;
    skinner::Properties skin;
    Recorder recorder;
    std::unique_ptr<skinner::Form> form;
    std::unique_ptr<CyclicCombo> combo;
    std::unique_ptr<PanelPosition> volume;
};
os::Application* ControlsTest::application = nullptr;

TEST_F(ControlsTest, WrappingListTakesAnyIndexModuloItsLength) {
    CyclicCombo& c = make_combo(8, true);
    struct Case {
        int32_t set, want;
    };
    // The remainder must come out non-negative: in C++ -9 % 8 is -1, yet the list has to land on
    // 7. Likewise 17 leaves 1. Both arrows stay enabled at either end, since a wrapping list has
    // no end to stop at.
    for (const Case k : {Case{-1, 7}, Case{8, 0}, Case{17, 1}, Case{-9, 7}, Case{3, 3}}) {
        c.set_index(k.set);
        EXPECT_EQ(c.index, k.want) << k.set;
        EXPECT_EQ(c.shown_text(), liba::to_text(k.want));
        EXPECT_TRUE(c.left_button().is_enabled());
        EXPECT_TRUE(c.right_button().is_enabled());
    }
    // -1 -> 7, 8 -> 0, 17 -> 1, -9 -> 7, 3: five changes, each raised once.
    EXPECT_EQ(recorder.selections.size(), 5u);
    // 11 % 8 is 3, the entry already selected. The event depends on the resulting index and not on
    // the number passed in, so neither this call nor the refresh adds to the five.
    c.set_index(11);  // 3 again
    c.refresh();
    EXPECT_EQ(recorder.selections.size(), 5u);
}

TEST_F(ControlsTest, ListThatDoesNotWrapStopsAtItsEnds) {
    CyclicCombo& c = make_combo(211, false);
    // With 211 entries the last index is 210, so 300 is clamped there instead of wrapping to 89.
    c.set_index(300);
    EXPECT_EQ(c.index, 210);
    EXPECT_FALSE(c.right_button().is_enabled());
    EXPECT_TRUE(c.left_button().is_enabled());
    // At the end the key is still reported as handled, although the index stays put and no
    // selection event is raised. The count is taken first because the clamping call above may
    // already have raised one.
    const size_t events = recorder.selections.size();
    EXPECT_TRUE(c.on_key_down(skinner::KEY_RIGHT));
    EXPECT_TRUE(c.on_key_up(skinner::KEY_RIGHT));
    EXPECT_EQ(c.index, 210);
    EXPECT_EQ(recorder.selections.size(), events);
    c.on_key_down(skinner::KEY_LEFT);
    c.on_key_up(skinner::KEY_LEFT);
    EXPECT_EQ(c.index, 209);
    c.set_index(-5);
    EXPECT_EQ(c.index, 0);
    EXPECT_FALSE(c.left_button().is_enabled());
    EXPECT_TRUE(c.right_button().is_enabled());
}

// Wrapping is switched on here on purpose: an empty list has no length to take a remainder by, so
// the index must stay -1, with empty text, both arrows disabled and no event.
TEST_F(ControlsTest, ListWithoutEntriesHasNoSelection) {
    CyclicCombo& c = make_combo(0, true);
    c.refresh();
    EXPECT_EQ(c.index, -1);
    EXPECT_EQ(c.shown_text(), L"");
    EXPECT_FALSE(c.left_button().is_enabled());
    EXPECT_FALSE(c.right_button().is_enabled());
    EXPECT_TRUE(recorder.selections.empty());
}

TEST_F(ControlsTest, ButtonActsOnPressOnlyAndClicksReachTheFormAsTheList) {
    CyclicCombo& c = make_combo(8, true);
    c.refresh();  // 7
    ControlButt& right = c.right_button();
    // The press alone moves the list, here from 7 round to 0. The click further down leaves the
    // index alone and only reports to the form, with the list as sender in place of its inner
    // button. The single recorded click also shows that pressing and releasing raised none.
    right.set_down(true);
    EXPECT_EQ(c.index, 0);
    right.set_down(false);  // a release fires nothing
    right.click(right.programmatic_click_info());
    EXPECT_EQ(c.index, 0);
    ASSERT_EQ(recorder.clicks.size(), 1u);
    EXPECT_EQ(recorder.clicks[0], &c);
    // Other keys are not the list's.
    EXPECT_FALSE(c.on_key_down(skinner::KEY_UP));
    EXPECT_FALSE(c.on_key_down(skinner::KEY_ENTER));
}

TEST_F(ControlsTest, FocusShowsTheFocusLookAndLosingItReleasesAHeldButton) {
    CyclicCombo& c = make_combo(211, false);
    c.refresh();
    // Auto-repeat has to be on before the press, or no repeat timer would start and the checks
    // after the focus loss would prove nothing.
    c.right_button().auto_repeat = true;
    EXPECT_FALSE(c.focus_shown());
    c.on_focus_gained();
    EXPECT_TRUE(c.focus_shown());
    c.on_key_down(skinner::KEY_RIGHT);
    EXPECT_TRUE(c.right_button().is_down());
    EXPECT_TRUE(c.right_button().repeat_timer.is_running());
    // The key is still down at this point and no key-up follows. Losing the focus must therefore
    // release the button, stop its timer and clear the repeat count by itself, or the list would
    // go on stepping.
    c.on_focus_lost(nullptr);
    EXPECT_FALSE(c.focus_shown());
    EXPECT_FALSE(c.right_button().is_down());
    EXPECT_FALSE(c.right_button().repeat_timer.is_running());
    EXPECT_EQ(c.right_button().repeat_count, 0);
}

TEST_F(ControlsTest, VolumePanelStepsByFiveHundredthsAndStopsAtTheEnds) {
    volume = std::make_unique<PanelPosition>(form.get(), L"panelVolume", skinner::FromForm);
    skinner::ControlProgress& bar = volume->bar();
    EXPECT_DOUBLE_EQ(bar.get_value(), 0.0);
    volume->on_key_down(skinner::KEY_RIGHT);
    volume->on_key_up(skinner::KEY_RIGHT);
    EXPECT_NEAR(bar.get_value(), 0.05, 1e-9);
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0], &bar);  // travels on with the bar as sender
    // From 0.05, nineteen steps of 0.05 reach 1.0, and the other six press against the end. The
    // surplus lets the value be compared with exactly 1.0 in spite of rounding in the sums.
    for (int i = 0; i < 25; ++i) {
        volume->right_button().set_down(true);
        volume->right_button().set_down(false);
    }
    EXPECT_DOUBLE_EQ(bar.get_value(), 1.0);
    const size_t changes = recorder.changes.size();
    // A press at the upper end leaves the value unchanged, so it must not raise another change
    // event.
    volume->right_button().set_down(true);
    volume->right_button().set_down(false);
    EXPECT_EQ(recorder.changes.size(), changes);
    volume->on_value_requested(&bar, 0.25);
    EXPECT_DOUBLE_EQ(bar.get_value(), 0.25);
    volume->on_value_requested(volume.get(), 0.75);  // only the bar asks
    EXPECT_DOUBLE_EQ(bar.get_value(), 0.25);
    EXPECT_TRUE(volume->left_button().auto_repeat);
}

// The main form's lists: the tempo names follow the tempo, and a name sets its tempo.
TEST_F(ControlsTest, MainFormTempoNamesFollowTheTempo) {
    // The fixture's plain form is dropped first, as the main form is built on the same skin and
    // menus. main_form is a local, so it is gone before the fixture's members are torn down.
    form.reset();
    FormMainMetronome main_form(nullptr, &skin, &menus);
    // Built sounding at tempo 30, Largo, measure 7/8.
    EXPECT_EQ(main_form.get_tempo(), 30);
    EXPECT_EQ(main_form.panel_tempo_name.shown_text(), L"Largo");
    EXPECT_EQ(main_form.get_pattern(), 7);
    EXPECT_TRUE(main_form.is_playing());
    EXPECT_FALSE(main_form.play_button.get_visible_flag());
    EXPECT_TRUE(main_form.stop_button.get_visible_flag());
    struct Case {
        int32_t bpm, tempo;
        const wchar_t* name;
    };
    // The rows sit on both sides of the name limits: 55 is still Largo and 56 already Larghetto,
    // 200 is Presto and 201 Prestissimo. 500 and -4 check that the tempo is clamped to 240 and 30
    // and that the name follows the clamped value.
    for (const Case c :
         {Case{30, 30, L"Largo"}, Case{39, 39, L"Largo"}, Case{55, 55, L"Largo"},
          Case{56, 56, L"Larghetto"}, Case{100, 100, L"Andantino"}, Case{200, 200, L"Presto"},
          Case{201, 201, L"Prestissimo"}, Case{500, 240, L"Prestissimo"}, Case{-4, 30, L"Largo"}}) {
        main_form.set_tempo(c.bpm);
        EXPECT_EQ(main_form.get_tempo(), c.tempo) << c.bpm;
        EXPECT_EQ(main_form.panel_tempo.shown_text(), liba::to_text(c.tempo)) << c.bpm;
        EXPECT_EQ(main_form.panel_tempo_name.shown_text(), c.name) << c.bpm;
    }
    // Now the other direction: choosing a name sets the tempo, and the number panel follows.
    main_form.panel_tempo_name.set_index(2);  // Adagio
    EXPECT_EQ(main_form.get_tempo(), 67);
    EXPECT_EQ(main_form.panel_tempo.shown_text(), L"67");
    // 13 wraps over the eight measures to 5, the row named 3+2.
    main_form.set_pattern(13);
    EXPECT_EQ(main_form.get_pattern(), 5);
    EXPECT_EQ(main_form.panel_measure.shown_text(), L"3+2");
    // The box and the soft-key commands: exactly one of Play and Stop is offered.
    main_form.on_command(L"Stop");
    EXPECT_FALSE(main_form.is_playing());
    EXPECT_TRUE(main_form.play_button.get_visible_flag());
    EXPECT_FALSE(main_form.stop_button.get_visible_flag());
    main_form.on_command(L"Play");
    EXPECT_TRUE(main_form.is_playing());
    EXPECT_FALSE(main_form.play_button.get_visible_flag());
    // The keep-awake tick resets the phone's idle timer only while playing.
    const int32_t before = main_form.idle_resets;
    // Two ticks are dispatched below, one while playing and one after Stop. Both the form's own
    // counter and the platform's record must therefore grow by exactly one.
    const uint64_t resets = platform::idle_timer_record().resets;
    main_form.dispatch_timer(12345);
    EXPECT_GT(platform::idle_time_left_ms(), 0u);
    main_form.on_command(L"Stop");
    main_form.dispatch_timer(12345);
    EXPECT_EQ(main_form.idle_resets, before + 1);
    EXPECT_EQ(platform::idle_timer_record().resets, resets + 1);
}

TEST_F(ControlsTest, MainFormKeepsItsChoicesAcrossASkinReload) {
    form.reset();
    FormMainMetronome main_form(nullptr, &skin, &menus);
    EXPECT_EQ(main_form.frm_skin.get_text(), L"Classic");
    // None of these is the state the form is built with (tempo 30, measure 7/8), so a reload that
    // rebuilt the defaults would show up in the tempo and measure checks.
    main_form.set_tempo(120);
    main_form.set_pattern(3);
    main_form.set_volume(0.5);
    // The screen changed: the same skin is loaded again and every control reads it anew.
    const skinner::PropertiesImpl* before = &skin.impl();
    // The label is spoiled first, so finding Classic there later proves that the text was written
    // anew and not merely left over.
    main_form.frm_skin.set_text(L"stale");
    main_form.on_command(L"#ScreenResolution#");
    EXPECT_NE(&skin.impl(), before);
    EXPECT_EQ(main_form.frm_skin.get_text(), L"Classic");
    EXPECT_EQ(main_form.panel_tempo.shown_text(), L"120");
    EXPECT_EQ(main_form.panel_tempo_name.shown_text(), L"Moderato");
    EXPECT_EQ(main_form.panel_measure.shown_text(), L"4/4");
    EXPECT_EQ(main_form.get_tempo(), 120);
    EXPECT_DOUBLE_EQ(main_form.get_volume(), 0.5);
    // The arrow button must still not ask for the focus once the controls have been read again
    // from the skin.
    EXPECT_FALSE(main_form.panel_tempo.right_button().get_want_focus_flag());
}

}  // namespace
