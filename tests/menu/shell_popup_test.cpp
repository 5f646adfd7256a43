// Popup menus of the shell driven by keys and the stylus, in process: the input is queued
// first, then track_popup_menu's loop takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/device_changes.h"
#include "platform/draw_context.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_state.h"
#include "platform/text.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace {

namespace shell = platform::shell;
using platform::VK_DOWN;
using platform::VK_ESCAPE;
using platform::VK_LEFT;
using platform::VK_RETURN;
using platform::VK_RIGHT;
using platform::VK_UP;

// Each test gets a fresh window and the same menu. The ids 1 to 5 are what track_popup_menu
// returns for the entry chosen, and 0 stands for a popup that ended without a choice.
class PopupTest : public testing::Test {
protected:
    void SetUp() override {
        platform::WindowDesc desc;
        desc.class_name = L"PopupTest";
        desc.visible = true;
        window_ = platform::create_window(desc, nullptr);
        // a, separator, b (greyed), sub > {s1, s2}, c
        menu_.append_command(L"&a", 0, 1);
        menu_.append_separator();
        menu_.append_command(L"b", shell::kMenuGreyed, 2);
        auto& sub = menu_.append_submenu(L"sub", 0);
        sub.append_command(L"s1", 0, 3);
        sub.append_command(L"s2", 0, 4);
        menu_.append_command(L"c\tCtrl+C", shell::kMenuChecked, 5);
    }
    void TearDown() override { platform::destroy_window(window_); }

    // Queues a press and a release of each key before the popup exists, then opens it and returns
    // what was chosen. The call blocks, so the keys must bring the popup to an end; a list that
    // only moves the selection would leave it waiting.
    uint32_t track(std::initializer_list<uint32_t> keys) {
        for (uint32_t key : keys) {
            platform::inject_key(key, true);
            platform::inject_key(key, false);
        }
        return shell::track_popup_menu(menu_, shell::kPopupLeftAlign, {10, 10});
    }

    platform::WindowId window_ = 0;
    shell::PopupMenu menu_;
};

// The selection starts on a, so DOWN passes the separator to b and a second DOWN reaches sub,
// while UP wraps to c and a second UP reaches sub. In "enter opens the submenu too", UP, UP,
// RETURN opens sub on s1, DOWN moves to s2 and RETURN yields 4. After LEFT or ESCAPE in the
// submenu, sub is still selected, so DOWN goes to c and RETURN yields 5.
TEST_F(PopupTest, KeysSelectOpenAndChoose) {
    struct Case {
        const char* name;
        std::initializer_list<uint32_t> keys;
        uint32_t chosen;
    };
    const Case cases[] = {
        {"first entry is selected", {VK_RETURN}, 1},
        {"down skips the separator; greyed cannot be chosen, back dismisses",
         {VK_DOWN, VK_RETURN, VK_ESCAPE},
         0},
        {"up wraps to the last entry", {VK_UP, VK_RETURN}, 5},
        {"right opens the submenu on its first entry", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, 3},
        {"enter opens the submenu too", {VK_UP, VK_UP, VK_RETURN, VK_DOWN, VK_RETURN}, 4},
        {"left closes only the submenu", {VK_UP, VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 5},
        {"back in a submenu closes it only",
         {VK_UP, VK_UP, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_RETURN},
         5},
        {"a soft key dismisses", {platform::VK_TSOFT2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(track(c.keys), c.chosen);
        EXPECT_FALSE(shell::is_popup_open());
        platform::inject_key(VK_ESCAPE, true);  // nothing left over for the next case
        platform::inject_key(VK_ESCAPE, false);
        // A RETURN left unread by the case would be taken ahead of this ESCAPE and choose entry 1;
        // a result of 0 rules that out.
        EXPECT_EQ(shell::track_popup_menu(menu_, 0, {10, 10}), 0u);
    }
}

// The tap at {30, 20} is 10 pixels below the anchor, thus 8 pixels into the first row, and chooses
// id 1. Both halves of the tap are queued ahead, as the keys are.
TEST_F(PopupTest, StylusChoosesAnEntryAndATapOutsideDismisses) {
    // The popup's top-left is the anchor: the first entry's row starts two pixels below it.
    platform::inject_stylus(platform::StylusAction::Down, {30, 20});
    platform::inject_stylus(platform::StylusAction::Up, {30, 20});
    EXPECT_EQ(shell::track_popup_menu(menu_, shell::kPopupLeftAlign, {10, 10}), 1u);
    platform::inject_stylus(platform::StylusAction::Down, {200, 300});
    platform::inject_stylus(platform::StylusAction::Up, {200, 300});
    EXPECT_EQ(shell::track_popup_menu(menu_, shell::kPopupLeftAlign, {10, 10}), 0u);
}

// Leftmost and rightmost columns that differ from background in rows [top, bottom) and columns
// [left, right); {right, left} when nothing is drawn there.
std::pair<int32_t, int32_t> ink_columns(const platform::Bitmap& b, int32_t left, int32_t top,
                                        int32_t right, int32_t bottom, platform::Pixel background) {
    // Starting inverted lets the first inked pixel replace both ends. hi is the last inked column
    // itself, so ink from 12 to 40 gives {12, 40}, a difference of 28 over 29 columns.
    int32_t lo = right, hi = left;
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            if (b.at(x, y) != background) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    return {lo, hi};
}

// Takes a picture of the screen while a popup is open, then dismisses it.
class SnapshotWhileOpen : public platform::WindowHandler {
public:
    static constexpr uint32_t kTake = platform::WM_USER + 7;
    // kTake is posted before the popup opens, so it is the popup's own loop that delivers it here,
    // with the popup on the screen.
    intptr_t handle_message(platform::WindowId window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override {
        if (message != kTake)
            return platform::default_window_proc(window, message, wparam, lparam);
        // The popup paints once the queue is empty: let it, as a modal loop would.
        platform::Message m;
        while (platform::peek_message(m))
            platform::dispatch_message(m);
        shot = platform::screen_snapshot();
        // The key is only queued here; the popup's loop reads it after this handler returns, when
        // the picture is already taken, and track_popup_menu then comes back with 0.
        platform::inject_key(VK_ESCAPE, true);
        platform::inject_key(VK_ESCAPE, false);
        return 0;
    }
    platform::Bitmap shot;
};

// Measures the label's ink twice, in a picture of the open popup and drawn alone on a wide bitmap.
// The label starts at a different column in each, so the spans are compared and not the columns. A
// popup too narrow for the label would clip it and make the first span shorter.
TEST_F(PopupTest, TheWidestLabelIsDrawnWhole) {
    const std::wstring label = L"Englisch Zwei Drei";
    shell::PopupMenu menu;
    menu.append_command(L"a", 0, 1);  // selected: the label below stays black on white
    menu.append_command(label, 0, 2);
    SnapshotWhileOpen snap;
    platform::set_window_handler(window_, &snap);
    platform::post_message(window_, SnapshotWhileOpen::kTake, 0, 0);
    const platform::Point anchor{10, 10};
    EXPECT_EQ(shell::track_popup_menu(menu, shell::kPopupLeftAlign, anchor), 0u);
    // snap is a local of this test, so the window must let go of it before the test returns and
    // TearDown destroys the window.
    platform::set_window_handler(window_, nullptr);
    ASSERT_FALSE(snap.shot.is_empty());

    // Has to agree with the row height the popup uses, since the second row is found by skipping
    // the two pixels at the top and one whole row.
    const int32_t row = shell::shell_font()->line_height() + 6 * shell::shell_scale();
    const int32_t width = shell::layout_popup(menu).width;
    const int32_t top = anchor.y + 2 + row;
    const auto drawn =
        ink_columns(snap.shot, anchor.x + 1, top, anchor.x + width - 1, top + row, 0xFFFFFF);

    platform::Bitmap alone(400, row, 0xFFFFFF);
    platform::DrawContext dc(&alone);
    platform::draw_text(dc, shell::shell_font(), label, {0, 0, 400, row}, 0x000000,
                        platform::kTextLeft | platform::kTextVCenter | platform::kTextSingleLine);
    const auto whole = ink_columns(alone, 0, 0, 400, row, 0xFFFFFF);
    ASSERT_LT(whole.first, whole.second);
    EXPECT_EQ(drawn.second - drawn.first, whole.second - whole.first);
}

TEST(PopupLayout, LabelsWiderThanTheScreenEndWithAnEllipsis) {
    const std::wstring long_text(60, L'W');
    struct Case {
        const char* name;
        std::wstring label;
        bool submenu;
        std::wstring kept;  // what the shortened label starts with; empty: unchanged
    };
    const Case cases[] = {
        {"a plain entry", long_text, false, L"WW"},
        {"the mnemonic is kept", L"&" + long_text, false, L"&WW"},
        {"room is left for the shortcut", long_text + L"\tCtrl+W", false, L"WW"},
        {"beside a submenu", long_text, true, L"WW"},
        {"a short label is untouched", L"&Short", true, L""},
    };
    const int32_t screen = platform::screen_size().cx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::PopupMenu menu;
        menu.append_command(c.label, shell::kMenuChecked, 1);
        if (c.submenu)
            menu.append_submenu(L"sub", 0).append_command(L"s", 0, 2);
        const shell::PopupLayout layout = shell::layout_popup(menu);
        EXPECT_LE(layout.width, screen);
        ASSERT_EQ(layout.labels.size(), menu.size());
        const std::wstring& shown = layout.labels[0];
        const std::wstring label = c.label.substr(0, c.label.find(L'\t'));
        if (c.kept.empty()) {
            EXPECT_EQ(shown, label);
            continue;
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), L'\u2026');
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        // The next check drops the ellipsis from shown and asks the same of the full label.
        EXPECT_EQ(shown.rfind(c.kept, 0), 0u);
        EXPECT_EQ(label.rfind(shown.substr(0, shown.size() - 1), 0), 0u) << "a prefix";
        const int32_t room = layout.text_right - layout.text_left;
        EXPECT_LE(layout.text_right, layout.width - 1);
        const int32_t shown_w =
            platform::measure_text(shell::shell_font(), shell::strip_mnemonic(shown)).cx;
        const size_t tab = c.label.find(L'\t');
        if (tab != std::wstring::npos) {
            // Label and right-aligned shortcut share the column without touching.
            EXPECT_LT(
                shown_w + platform::measure_text(shell::shell_font(), c.label.substr(tab + 1)).cx,
                room);
            continue;
        }
        EXPECT_LE(shown_w, room);
        // As long as fits: one more character would not.
        const std::wstring longer = label.substr(0, shown.size()) + L'\u2026';
        // shown.size() counts the ellipsis, so that many characters of the label are one more than
        // were kept: if shown is "&WW" and an ellipsis, size 4, longer is "&WWW" and an ellipsis.
        EXPECT_GT(platform::measure_text(shell::shell_font(), shell::strip_mnemonic(longer)).cx,
                  room);
    }
}

// The room is exactly the width of "ab" and an ellipsis. With the marker stripped, "ab&" and an
// ellipsis measure the same, so width alone would let the cut fall after "&"; the marker has to go
// with its character. "&&" is one literal ampersand, for which a single spare pixel is not enough.
// With no room at all the ellipsis still comes back alone.
TEST(PopupLayout, AShortenedLabelEndsNeverWithALoneMarker) {
    const int32_t room = platform::measure_text(shell::shell_font(), std::wstring(L"ab\u2026")).cx;
    EXPECT_EQ(shell::fit_mnemonic_text(L"ab&cdefgh", room), L"ab\u2026");
    EXPECT_EQ(shell::fit_mnemonic_text(L"ab&&cdefgh", room + 1), L"ab\u2026");
    EXPECT_EQ(shell::fit_mnemonic_text(L"abcdefgh", 0), L"\u2026");
}

// Notes whether a popup was still being tracked when the window heard of a device change.
class SettingChangeRecorder : public platform::WindowHandler {
public:
    intptr_t handle_message(platform::WindowId window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) override {
        if (message == platform::WM_SETTINGCHANGE) {
            heard.push_back(wparam);
            popup_open_then = popup_open_then || shell::is_popup_open();
        }
        return platform::default_window_proc(window, message, wparam, lparam);
    }
    std::vector<uintptr_t> heard;
    bool popup_open_then = false;
};

// A window that rebuilds its menus on a device change must never free one still being tracked:
// the change ends the popup as a cancel, and the window hears of it only then.
TEST_F(PopupTest, ADeviceChangeEndsThePopupBeforeTheWindowHearsOfIt) {
    struct Case {
        const char* name;
        void (*change)();
        void (*undo)();
        uintptr_t what;
    };
    const Case cases[] = {
        {"a turn", [] { platform::turn_device(); }, [] { platform::turn_device(); },
         platform::SPI_SETWORKAREA},
        {"the input panel rising", [] { platform::set_input_panel(true); },
         [] { platform::set_input_panel(false); }, platform::SPI_SETSIPINFO},
    };
    // The profile is shared by the whole process, so it is put back after the loop. The cases run
    // on a named one so that their outcome does not depend on what was in force before.
    const platform::DeviceProfile before = platform::device_profile();
    platform::set_device_profile(*platform::parse_device_profile("pocketpc-240x320"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingChangeRecorder recorder;
        platform::set_window_handler(window_, &recorder);
        // The change comes before track_popup_menu and ahead of the RETURN, so the popup has to
        // end on it and return 0 instead of entry 1.
        c.change();
        // Without the change ending it, this key would choose the first entry.
        platform::inject_key(VK_RETURN, true);
        platform::inject_key(VK_RETURN, false);
        EXPECT_EQ(shell::track_popup_menu(menu_, shell::kPopupLeftAlign, {10, 10}), 0u);
        EXPECT_FALSE(shell::is_popup_open());
        platform::Message m;
        while (platform::peek_message(m))
            platform::dispatch_message(m);
        EXPECT_EQ(recorder.heard, (std::vector<uintptr_t>{c.what}));
        EXPECT_FALSE(recorder.popup_open_then);
        // Undone after the checks, since the way back may bring notices of its own. They are
        // drained while recorder is still alive, and the handler is then removed before recorder
        // goes out of scope.
        c.undo();
        while (platform::peek_message(m))
            platform::dispatch_message(m);
        platform::set_window_handler(window_, nullptr);
    }
    platform::set_device_profile(before);
}

// Nothing is queued here, so a popup that waited for input would hang the test instead of failing
// it.
TEST_F(PopupTest, EmptyMenuReturnsAtOnce) {
    shell::PopupMenu empty;
    EXPECT_EQ(shell::track_popup_menu(empty, 0, {0, 0}), 0u);
}

// A second start brings the running copy's window to the front: that must leave the home screen
// as a key would.
TEST_F(PopupTest, BringingAWindowToTheFrontLeavesTheHomeScreen) {
    platform::WindowDesc desc;
    desc.class_name = L"Other";
    desc.visible = true;
    const platform::WindowId other = platform::create_window(desc, nullptr);
    // Both windows take a turn, so the result does not rest on which one was in front before.
    for (platform::WindowId front : {window_, other}) {
        shell::navigate_back();
        EXPECT_TRUE(shell::is_in_background());
        platform::Message m;
        while (platform::peek_message(m))
            platform::dispatch_message(m);
        EXPECT_TRUE(shell::is_in_background()) << "stays until something brings a window back";
        platform::set_foreground_window(front);
        EXPECT_FALSE(shell::is_in_background());
        EXPECT_EQ(platform::get_foreground_window(), front);
    }
    platform::destroy_window(other);
}

}  // namespace
