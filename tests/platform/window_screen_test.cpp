/*
 * Checks what the user of the device would see and touch. Windows, bars and layers are composed
 * into one bitmap, and stylus, wheel and key input injected in screen coordinates finds its way to
 * a layer or a window. The usual path is to create windows on the ui thread, inject input or
 * change state from the test thread, call settle() so that the ui thread has caught up, and only
 * then read snapshot pixels or a Recorder. Further tests turn the device, raise its input panel,
 * answer message boxes, run the idle timer down and wrap message text.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/device_changes.h"
#include "platform/gesture.h"
#include "platform/idle_timer.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/message_box_view.h"
#include "platform/screen.h"
#include "platform/screen_layer.h"
#include "platform/text.h"
#include "platform/virtual_keys.h"
#include "tests/platform/window_test_support.h"

namespace {

using namespace platform;

// Handed to recorders and layers as their fill, so that one pixel of a snapshot tells which
// surface was drawn there.
constexpr Pixel kRed = 0xFF0000;
constexpr Pixel kBlue = 0x0000FF;

// A layer that fills itself with one colour and takes the input its flags say.
class ColourLayer : public ScreenLayer {
public:
    explicit ColourLayer(Pixel colour) : colour_(colour) {}
    // Paints just the dirty rectangle, whose right and bottom edges are exclusive.
    void paint_layer(Bitmap& surface, const Rect& dirty) override {
        for (int32_t y = dirty.top; y < dirty.bottom; ++y) {
            for (int32_t x = dirty.left; x < dirty.right; ++x)
                surface.set(x, y, colour_);
        }
    }
    // Records the key before deciding, so keys also holds those the layer passes on.
    bool on_layer_key(uint32_t key, bool down) override {
        keys.push_back({key, down});
        return key == take_key;
    }
    // A plain press is taken only inside bounds, but other actions are taken anywhere, since a
    // stylus that went down on the layer may slide off it before it lifts. With take_stylus unset
    // the layer still records everything and takes nothing.
    bool on_layer_stylus(StylusAction action, Point p) override {
        stylus.push_back({action, p});
        return take_stylus && (action == StylusAction::Down ? bounds.contains(p) : true);
    }

    uint32_t take_key = 0;
    bool take_stylus = false;
    // The layer's own area for judging presses. It is separate from the rectangle given to
    // add_screen_layer, so a test that wants presses taken must set both alike; left empty, it
    // takes no press.
    Rect bounds;
    std::vector<std::pair<uint32_t, bool>> keys;
    std::vector<std::pair<StylusAction, Point>> stylus;

private:
    Pixel colour_;
};

// Keeps windows on a ui thread of their own while the test thread injects input and looks at the
// result, so neither has to pump for the other.
class ScreenTest : public ::testing::Test {
protected:
    // Settles before returning, so that the messages and painting of creation are over and a test
    // can clear its recorder without more of them trickling in.
    WindowId create(test::Recorder& rec, WindowDesc desc) {
        WindowId w = ui_.run([&] { return create_window(desc, &rec); });
        settle();
        return w;
    }
    // Runs f on the ui thread and waits for it, then settles so that what f set off has been
    // handled too. The wrapper returns 0 because run() hands back a value.
    template <typename F>
    void on_ui(F f) {
        ui_.run([&] {
            f();
            return 0;
        });
        settle();
    }
    void destroy(WindowId w) {
        on_ui([&] { destroy_window(w); });
    }

    // Declared before ui_ and therefore destroyed after it: the ui thread lives entirely within
    // the device's lifetime.
    test::DeviceFixture device_;
    test::UiThread ui_;
};

TEST_F(ScreenTest, WindowsAreComposedInZOrderUnderTheTwoBars) {
    test::Recorder ra(kRed);
    test::Recorder rb(kBlue);
    // Covers the whole screen, bars included, so that the bar pixels below show who is drawn on
    // top.
    WindowId a = create(ra, test::window_desc(L"A", {0, 0, 240, 320}));
    WindowId b = create(rb, test::window_desc(L"B", {100, 100, 200, 200}));
    Bitmap screen = screen_snapshot();
    EXPECT_EQ(screen.at(50, 50), kRed);
    EXPECT_EQ(screen.at(150, 150), kBlue) << "the newer window is on top";
    EXPECT_EQ(screen.at(239, 5), kTitleBarColour) << "the title bar covers the window";
    // The band starts at row 320 - 27 = 293, and row 292 is the last one that still belongs to the
    // window.
    EXPECT_EQ(screen.at(10, 320 - 27), kBottomBandColour);
    EXPECT_EQ(screen.at(10, 320 - 28), kRed) << "the band is as high as the title bar (27)";

    on_ui([&] { show_window(b, false); });
    EXPECT_EQ(screen_snapshot().at(150, 150), kRed) << "hiding uncovers what is below";
    destroy(b);
    destroy(a);
    EXPECT_EQ(screen_snapshot().at(50, 50), kDesktopColour);
}

TEST_F(ScreenTest, TheTitleBarShowsTheForegroundWindowsTitle) {
    test::Recorder r(kRed);
    WindowDesc d = test::window_desc(L"", {0, 27, 240, 293});
    d.title = L"";
    WindowId w = create(r, d);
    // Counts the pixels in the title bar's rows that differ from its plain colour, so any drawn
    // text shows up as a number above 0.
    auto title_pixels = [] {
        Bitmap s = screen_snapshot();
        int text = 0;
        for (int32_t y = 0; y < screen_bar_height(); ++y) {
            for (int32_t x = 0; x < s.width(); ++x)
                text += s.at(x, y) != kTitleBarColour;
        }
        return text;
    };
    EXPECT_EQ(title_pixels(), 0) << "an empty title leaves the bar plain";
    on_ui([&] { set_window_text(w, L"Metronome"); });
    EXPECT_GT(title_pixels(), 20);
    destroy(w);
}

TEST_F(ScreenTest, CompositionTouchesOnlyWhatChanged) {
    test::Recorder r(kRed);
    WindowId w = create(r, test::window_desc(L"A", {0, 27, 240, 293}));
    // Composes what creating the window left to do, so that the next composition starts with
    // nothing outstanding.
    screen_snapshot();
    EXPECT_TRUE(compose_screen(nullptr).is_empty()) << "nothing changed since";
    on_ui([&] {
        Rect part{5, 6, 25, 16};
        invalidate_rect(w, &part, false);
    });
    // Stays empty if compose_screen never calls back, which the comparison below would notice.
    Rect presented;
    compose_screen([&](const Bitmap&, const Rect& changed) { presented = changed; });
    // The invalid part is in client coordinates and the window starts at row 27, so rows 6 to 16
    // become 33 to 43 while the columns stay as they are.
    EXPECT_EQ(presented, (Rect{5, 33, 25, 43}));
    destroy(w);
}

TEST_F(ScreenTest, StylusGoesToTheWindowUnderItInClientCoordinates) {
    test::Recorder ra, rb;
    WindowId a = create(ra, test::window_desc(L"A", {0, 27, 240, 293}));
    WindowId b = create(rb, test::window_desc(L"B", {100, 100, 200, 200}));
    ra.clear();
    rb.clear();
    inject_stylus(StylusAction::Move, {150, 150});  // no press yet: dropped
    inject_stylus(StylusAction::Down, {150, 150});
    inject_stylus(StylusAction::Move, {160, 155});
    inject_stylus(StylusAction::Up, {160, 155});
    inject_stylus(StylusAction::DoubleDown, {150, 150});
    inject_stylus(StylusAction::Up, {150, 150});
    inject_stylus(StylusAction::Down, {20, 10});  // on the title bar: dropped
    inject_stylus(StylusAction::Up, {20, 10});
    settle();
    std::vector<uint32_t> mouse;
    // These message numbers follow one another from WM_MOUSEMOVE to WM_LBUTTONDBLCLK, so one range
    // picks out the stylus messages and skips paint and the rest.
    for (uint32_t m : rb.messages()) {
        if (m >= WM_MOUSEMOVE && m <= WM_LBUTTONDBLCLK)
            mouse.push_back(m);
    }
    EXPECT_EQ(mouse, (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP,
                                            WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    auto down = rb.only(WM_LBUTTONDOWN);
    // Only one, because the second press came as WM_LBUTTONDBLCLK in place of a WM_LBUTTONDOWN.
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(lparam_low(down[0].lparam), 50);
    EXPECT_EQ(lparam_high(down[0].lparam), 50);
    EXPECT_TRUE(ra.only(WM_LBUTTONDOWN).empty());

    // With the capture, the stylus stays with the window wherever it goes.
    on_ui([&] { set_capture(b); });
    // This point lies over window a, yet b gets it. Relative to b's corner at (100, 100) it is (10
    // - 100, 40 - 100) = (-90, -60), so the halves of lparam must be read as signed.
    inject_stylus(StylusAction::Down, {10, 40});
    inject_stylus(StylusAction::Up, {10, 40});
    settle();
    auto captured = rb.only(WM_LBUTTONDOWN);
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(lparam_low(captured[1].lparam), -90);
    EXPECT_EQ(lparam_high(captured[1].lparam), -60);
    on_ui([] { release_capture(); });

    on_ui([&] { enable_window(b, false); });
    inject_stylus(StylusAction::Down, {150, 150});
    settle();
    EXPECT_EQ(rb.only(WM_LBUTTONDOWN).size(), 2u) << "a disabled window gets no taps";
    EXPECT_TRUE(ra.only(WM_LBUTTONDOWN).empty()) << "nor the window below it";
    // Ends the press that the disabled window swallowed, so that none is left open when the
    // windows go.
    inject_stylus(StylusAction::Up, {150, 150});
    destroy(b);
    destroy(a);
}

TEST_F(ScreenTest, TheWheelGoesToTheWindowUnderItUnlessSomethingModalIsUp) {
    test::Recorder ra, rb;
    WindowId a = create(ra, test::window_desc(L"A", {0, 27, 240, 293}));
    WindowId b = create(rb, test::window_desc(L"B", {100, 100, 200, 200}));
    ra.clear();
    rb.clear();
    inject_wheel({150, 160}, 2);
    inject_wheel({50, 50}, -1);
    inject_wheel({20, 10}, 1);  // on the title bar: dropped
    settle();
    auto on_b = rb.only(WM_MOUSEWHEEL);
    ASSERT_EQ(on_b.size(), 1u);
    // The wheel's steps travel in an unsigned wparam; the cast brings the sign back, which matters
    // for the -1 sent to a.
    EXPECT_EQ(static_cast<int32_t>(on_b[0].wparam), 2);
    EXPECT_EQ(lparam_low(on_b[0].lparam), 50);
    EXPECT_EQ(lparam_high(on_b[0].lparam), 60);
    auto on_a = ra.only(WM_MOUSEWHEEL);
    ASSERT_EQ(on_a.size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(on_a[0].wparam), -1);

    // A band (the menu bar) changes nothing; an overlay (a popup, a message box) holds it back.
    ColourLayer band(kBlue), overlay(kRed);
    LayerId band_id =
        ui_.run([&] { return add_screen_layer(&band, LayerLevel::Band, bottom_band_rect()); });
    settle();
    inject_wheel({150, 160}, 1);
    settle();
    EXPECT_EQ(rb.only(WM_MOUSEWHEEL).size(), 2u);
    // The overlay covers only the top left corner, far from the wheel at (150, 160). It holds the
    // wheel back by being up, not by lying under it.
    LayerId overlay_id = ui_.run([&] {
        return add_screen_layer(&overlay, LayerLevel::Overlay, {0, 0, 50, 50});
    });
    settle();
    inject_wheel({150, 160}, 1);
    settle();
    EXPECT_EQ(rb.only(WM_MOUSEWHEEL).size(), 2u);
    // So does a press of the stylus.
    on_ui([&] { remove_screen_layer(overlay_id); });
    // The overlay has gone by now, so only the open press can be what holds this wheel step back.
    inject_stylus(StylusAction::Down, {150, 160});
    inject_wheel({150, 160}, 1);
    inject_stylus(StylusAction::Up, {150, 160});
    settle();
    EXPECT_EQ(rb.only(WM_MOUSEWHEEL).size(), 2u);
    on_ui([&] { remove_screen_layer(band_id); });
    destroy(b);
    destroy(a);
}

TEST_F(ScreenTest, APressHeldLongEnoughIsAHoldAndAReleaseOrMoveEndsIt) {
    struct Case {
        const char* name;
        // Points in client coordinates; the loop adds the window's top, 27, before injecting them.
        // The press itself is at client (20, 50), which is (20, 77) on the screen.
        std::vector<std::pair<StylusAction, Point>> after_down;
        uint64_t wait_ms;
        bool hold;
        uint32_t then_seen;  // the message the window still gets afterwards
    };
    // A slide of 20 pixels ends the hold, while a wobble of 3 across and 2 down is still within
    // tolerance. The last case stops one millisecond short, so the outcome is still open when the
    // wait is over.
    const Case cases[] = {
        {"held", {}, kHoldMs, true, 0},
        {"released", {{StylusAction::Up, {20, 50}}}, kHoldMs, false, WM_LBUTTONUP},
        {"slid away", {{StylusAction::Move, {40, 50}}}, kHoldMs, false, WM_MOUSEMOVE},
        {"wobbled, then held", {{StylusAction::Move, {23, 52}}}, kHoldMs, true, 0},
        {"not yet", {}, kHoldMs - 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Recorder r;
        std::vector<bool> answers;
        // Asks about the hold from within the press's own handler, as a window would. The call
        // does not return until the hold is decided, so an entry in answers means that the
        // decision has been made.
        r.on_message = [&](WindowId w, uint32_t msg, uintptr_t, intptr_t lp, intptr_t& answer) {
            if (msg != WM_LBUTTONDOWN)
                return false;
            answers.push_back(recognize_hold_gesture(w, {lparam_low(lp), lparam_high(lp)}));
            answer = 0;
            return true;
        };
        WindowId w = create(r, test::window_desc(L"G", {0, 27, 240, 293}));
        r.clear();
        inject_stylus(StylusAction::Down, {20, 77});
        for (auto [action, p] : c.after_down)
            inject_stylus(action, {p.x, p.y + 27});
        advance_and_settle(c.wait_ms);
        // False only when recognize_hold_gesture is still waiting, as in the case that stops one
        // millisecond early. The release injected then makes it return false.
        bool finished = !answers.empty();
        if (!finished) {
            inject_stylus(StylusAction::Up, {20, 77});  // ends the wait for the hold
            settle();
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.hold);
        EXPECT_EQ(finished, c.hold || c.then_seen != 0);
        // The move or release that ended the wait is not swallowed: the window still receives it,
        // exactly once.
        if (c.then_seen) {
            EXPECT_EQ(r.only(c.then_seen).size(), 1u);
        }
        if (!finished) {
            EXPECT_EQ(r.only(WM_LBUTTONUP).size(), 1u);
        }
        destroy(w);
    }
}

TEST_F(ScreenTest, KeysGoToTheFocusWindow) {
    test::Recorder ra, rb;
    WindowId a = create(ra, test::window_desc(L"A", {}));
    WindowId b = create(rb, test::window_desc(L"B", {}));
    // Window a is the older one and lies below b, so keys that reach it were routed by focus and
    // not by stacking.
    on_ui([&] { set_focus(a); });
    inject_key(VK_LEFT, true);
    inject_key(VK_LEFT, false);
    inject_text(L"hi");
    settle();
    auto downs = ra.only(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wparam, VK_LEFT);
    EXPECT_EQ(ra.only(WM_KEYUP).size(), 1u);
    auto chars = ra.only(WM_CHAR);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wparam, static_cast<uintptr_t>('h'));
    EXPECT_TRUE(rb.only(WM_KEYDOWN).empty());
    destroy(b);
    destroy(a);
}

TEST_F(ScreenTest, LayersDrawOverWindowsAndHaveFirstPickOfInput) {
    test::Recorder r(kRed);
    WindowId w = create(r, test::window_desc(L"A", {0, 27, 240, 293}));
    r.clear();
    // Takes a single key and the presses within its bounds, and lets everything else through to
    // the window.
    ColourLayer band(kBlue);
    band.take_key = VK_TSOFT1;
    band.take_stylus = true;
    band.bounds = bottom_band_rect();
    LayerId id = ui_.run([&] { return add_screen_layer(&band, LayerLevel::Band, band.bounds); });
    settle();
    EXPECT_EQ(screen_snapshot().at(5, 310), kBlue);

    inject_key(VK_TSOFT1, true);
    inject_key(VK_RETURN, true);
    inject_stylus(StylusAction::Down, {5, 310});  // on the band: the layer takes it
    inject_stylus(StylusAction::Move, {5, 100});  // and what follows, anywhere
    inject_stylus(StylusAction::Up, {5, 100});
    inject_stylus(StylusAction::Down, {5, 100});  // elsewhere: passed on
    inject_stylus(StylusAction::Up, {5, 100});
    settle();
    auto keys = r.only(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wparam, VK_RETURN) << "the soft key was the layer's";
    // The release of the last press is missing from the layer's list: having refused the press, it
    // is not offered what follows.
    EXPECT_EQ(band.stylus.size(), 4u) << "down, move, up of its press, then the next down";
    EXPECT_EQ(r.only(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_TRUE(r.only(WM_MOUSEMOVE).empty());

    on_ui([&] { remove_screen_layer(id); });
    EXPECT_EQ(screen_snapshot().at(5, 310), kBottomBandColour);
    destroy(w);
}

TEST_F(ScreenTest, AnOverlayIsDrawnAboveBandsAndRepaintsWhatItIsAskedTo) {
    ColourLayer band(kBlue);
    ColourLayer popup(kRed);
    // Rows 250 to 299 overlap the band, which begins at row 293, so row 299 shows which of the two
    // is drawn on top. Moved up to rows 200 to 249, the overlay leaves that row to the band.
    LayerId pid = ui_.run([&] {
        return add_screen_layer(&popup, LayerLevel::Overlay, {0, 250, 100, 300});
    });
    LayerId bid =
        ui_.run([&] { return add_screen_layer(&band, LayerLevel::Band, bottom_band_rect()); });
    settle();
    Bitmap s = screen_snapshot();
    EXPECT_EQ(s.at(50, 299), kRed) << "the overlay, though older, is above the band";
    EXPECT_EQ(s.at(150, 299), kBlue);
    on_ui([&] { set_layer_bounds(pid, {0, 200, 100, 250}); });
    s = screen_snapshot();
    EXPECT_EQ(s.at(50, 299), kBlue);
    EXPECT_EQ(s.at(50, 220), kRed);
    on_ui([&] {
        remove_screen_layer(pid);
        remove_screen_layer(bid);
    });
}

TEST_F(ScreenTest, AMessageBoxWaitsForEnterAndShowsOnTheScreen) {
    test::Recorder r(kRed);
    WindowId w = create(r, test::window_desc(L"A", {0, 27, 240, 293}));
    install_message_box_view();
    // show_message_box keeps the ui thread, and so run(), busy until the box is answered. A
    // further thread makes the call, leaving this one free to look at the screen and press keys.
    auto answered = std::async(std::launch::async, [&] {
        ui_.run([&] {
            show_message_box(L"Caption", L"The text of the box");
            return 0;
        });
    });
    settle(ui_.id());
    // The async thread starts in its own time, so the box may not be up yet; a snapshot or key
    // before then would miss it.
    while (open_message_boxes() == 0)
        settle();
    Bitmap s = screen_snapshot();
    EXPECT_EQ(s.at(220, 160), 0xFFFFFFu) << "the box's body lies over the window";
    inject_key(VK_LEFT, true);  // swallowed by the box
    settle();
    EXPECT_EQ(open_message_boxes(), 1);
    EXPECT_TRUE(r.only(WM_KEYDOWN).empty());
    inject_key(VK_RETURN, true);
    // Returns once the box has closed and run() is done, so the count below cannot be read too
    // early.
    answered.get();
    settle();
    EXPECT_EQ(open_message_boxes(), 0);
    EXPECT_EQ(screen_snapshot().at(220, 160), kRed);
    // The handler is set for the whole process and would outlive this test.
    set_message_box_handler(nullptr);
    destroy(w);
}

TEST_F(ScreenTest, AMessageBoxIsAnsweredByATapOnItsButtonOrByQuit) {
    install_message_box_view();
    auto first = std::async(std::launch::async, [&] {
        ui_.run([&] {
            show_message_box(L"C", L"T");
            return 0;
        });
    });
    while (open_message_boxes() == 0)
        settle();
    // The OK button sits centred at the bottom of the box, which is centred on the screen.
    Bitmap s = screen_snapshot();
    // Searches the middle column upwards from the last row for the button's face colour. This
    // finds the button's lowest pixel in that column without the test knowing the box's layout.
    int32_t y = 319;
    while (y > 0 && s.at(120, y) != 0xD4D0C8u)
        --y;
    ASSERT_GT(y, 0) << "no button found";
    inject_stylus(StylusAction::Down, {120, y});
    inject_stylus(StylusAction::Up, {120, y});
    first.get();
    EXPECT_EQ(open_message_boxes(), 0);

    // A quit ends the box and still reaches the loop outside it.
    std::promise<bool> quit_seen;
    // The callback goes on after the box closes and calls get_message itself, in the place of the
    // loop that had opened the box. Its false return, stored as true, shows that the box passed
    // the quit on.
    auto second = std::async(std::launch::async, [&] {
        ui_.run([&] {
            show_message_box(L"C", L"T");
            Message m;
            quit_seen.set_value(!get_message(m));
            post_quit_message(0);  // lets the ui thread's own loop end as usual
            return 0;
        });
    });
    while (open_message_boxes() == 0)
        settle();
    // Posted to the ui thread by id, because post_quit_message would act on the thread that calls
    // it.
    post_thread_message(ui_.id(), WM_QUIT, 0, 0);
    EXPECT_TRUE(quit_seen.get_future().get());
    second.get();
    set_message_box_handler(nullptr);
}

// A Pocket PC whose user turns it and raises its input panel while windows are open.
class DeviceChangeTest : public ScreenTest {
protected:
    // The base class has already set up the device and its ui thread, so the profile is changed
    // here and the screen is then reset to go with it.
    DeviceChangeTest() {
        set_device_profile(*parse_device_profile("pocketpc-240x320"));
        reset_screen();
    }
    // The profile is shared by the whole process, and other tests count on the smartphone's
    // measures, such as its bars of 27 rows.
    ~DeviceChangeTest() override {
        set_device_profile(*parse_device_profile("smartphone-240x320"));
    }

    // The wparam of WM_SETTINGCHANGE says which setting changed, so the list gives both the kinds
    // and the order of the changes a window heard of.
    static std::vector<uintptr_t> setting_changes(const test::Recorder& r) {
        std::vector<uintptr_t> out;
        for (const test::Received& m : r.only(WM_SETTINGCHANGE))
            out.push_back(m.wparam);
        return out;
    }
};

TEST_F(DeviceChangeTest, ATurnSwapsTheScreenAndItsBarsAndTellsEveryWindow) {
    test::Recorder shown(kRed), hidden(kBlue);
    // The bars are 26 rows high on this profile, so the window fills the rest: 26 + 294 = 320.
    WindowId a = create(shown, test::window_desc(L"A", {0, 26, 240, 294}));
    // Created hidden, to show that being told of a turn does not depend on being visible.
    WindowId b = create(hidden, test::window_desc(L"B", {0, 26, 240, 294}, false));
    turn_device();
    settle();
    EXPECT_TRUE(device_turned());
    EXPECT_EQ(screen_size(), (Size{320, 240}));
    // Turned, the screen is 240 rows high and the band keeps its 26, so it starts at row 214 and
    // spans the new width of 320.
    EXPECT_EQ(bottom_band_rect(), (Rect{0, 214, 320, 240}));
    EXPECT_EQ(setting_changes(shown), (std::vector<uintptr_t>{SPI_SETWORKAREA}));
    EXPECT_EQ(setting_changes(hidden), (std::vector<uintptr_t>{SPI_SETWORKAREA}));
    const Bitmap turned = screen_snapshot();
    EXPECT_EQ(turned.size(), (Size{320, 240}));
    EXPECT_EQ(turned.at(100, 100), kRed) << "the window stays where it was until it moves";
    // The window is still 240 wide, so column 300 of the wider screen shows bare desktop.
    EXPECT_EQ(turned.at(300, 100), kDesktopColour);
    EXPECT_EQ(turned.at(300, 230), kBottomBandColour);

    turn_device();
    settle();
    EXPECT_EQ(screen_size(), (Size{240, 320}));
    EXPECT_EQ(screen_snapshot().size(), (Size{240, 320}));
    EXPECT_EQ(setting_changes(shown), (std::vector<uintptr_t>{SPI_SETWORKAREA, SPI_SETWORKAREA}));
    destroy(b);
    destroy(a);
    // Turned once more only so that the change of profile has a turn to undo.
    turn_device();
    set_device_profile(*parse_device_profile("pocketpc-240x320"));
    EXPECT_FALSE(device_turned()) << "a new profile starts upright";
}

TEST_F(DeviceChangeTest, TheInputPanelCoversABandAboveTheMenuBarAndTakesNoTaps) {
    test::Recorder r(kRed);
    WindowId w = create(r, test::window_desc(L"A", {0, 26, 240, 294}));
    EXPECT_TRUE(input_panel_rect().is_empty());
    EXPECT_FALSE(input_panel_info().on);
    ASSERT_TRUE(set_input_panel(true));
    settle();
    // The menu bar starts at row 320 - 26 = 294, and the panel takes the 80 rows above it. The
    // visible desktop accordingly ends at row 214.
    EXPECT_EQ(input_panel_rect(), (Rect{0, 214, 240, 294}));
    EXPECT_TRUE(input_panel_info().on);
    EXPECT_EQ(input_panel_info().visible_desktop, (Rect{0, 26, 240, 214}));
    EXPECT_EQ(setting_changes(r), (std::vector<uintptr_t>{SPI_SETSIPINFO}));
    // Row 250 lies under the panel and row 200 above it, so the pair shows that the panel covers
    // only its own band of the window.
    EXPECT_NE(screen_snapshot().at(1, 250), kRed);
    EXPECT_EQ(screen_snapshot().at(1, 200), kRed);
    set_input_panel(true);
    settle();
    EXPECT_EQ(setting_changes(r).size(), 1u) << "raised already: nothing changed";

    inject_stylus(StylusAction::Down, {10, 250});
    inject_stylus(StylusAction::Up, {10, 250});
    settle();
    EXPECT_TRUE(r.only(WM_LBUTTONDOWN).empty()) << "the panel's keys type nothing";
    inject_stylus(StylusAction::Down, {10, 200});
    inject_stylus(StylusAction::Up, {10, 200});
    settle();
    EXPECT_EQ(r.only(WM_LBUTTONDOWN).size(), 1u);

    // Turned, the panel stays up above the turned menu bar.
    turn_device();
    settle();
    // The same 80 rows, now above the turned menu bar at row 214: 214 - 80 = 134, over the full
    // width of 320.
    EXPECT_EQ(input_panel_rect(), (Rect{0, 134, 320, 214}));
    // Turned back before the panel is lowered, since row 250, looked at below, does not exist on a
    // screen 240 rows high.
    turn_device();
    ASSERT_TRUE(set_input_panel(false));
    settle();
    EXPECT_TRUE(input_panel_rect().is_empty());
    EXPECT_EQ(screen_snapshot().at(1, 250), kRed);
    // One entry for raising, one for each of the two turns and one for lowering. A turn with the
    // panel up reports the work area alone.
    EXPECT_EQ(setting_changes(r), (std::vector<uintptr_t>{SPI_SETSIPINFO, SPI_SETWORKAREA,
                                                          SPI_SETWORKAREA, SPI_SETSIPINFO}));
    destroy(w);
}

TEST_F(DeviceChangeTest, ASmartphoneHasNoInputPanel) {
    // Replaces the profile that the fixture's constructor chose. The refusal must be complete:
    // false is returned, no panel area appears and the window is told nothing.
    set_device_profile(*parse_device_profile("smartphone-240x320"));
    test::Recorder r(kRed);
    WindowId w = create(r, test::window_desc(L"A", {0, 27, 240, 293}));
    EXPECT_FALSE(set_input_panel(true));
    settle();
    EXPECT_FALSE(input_panel_up());
    EXPECT_TRUE(input_panel_rect().is_empty());
    EXPECT_TRUE(r.only(WM_SETTINGCHANGE).empty());
    destroy(w);
}

TEST(IdleTimer, AResetKeepsTheDeviceAwakeForTheIdleTimeAfterIt) {
    test::DeviceFixture device;
    int heard = 0;
    // The listener refers to the local heard, so it has to be removed before the test returns, as
    // is done at the end.
    set_idle_timer_listener([&] { ++heard; });
    // The count of resets may already be above 0 from earlier in the process, so the test compares
    // with this record and not with a fixed number.
    const IdleTimerRecord before = idle_timer_record();
    reset_idle_timer();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(idle_timer_record().resets, before.resets + 1);
    EXPECT_EQ(idle_timer_record().last_reset_ms, clock_now_ms());
    EXPECT_EQ(idle_time_left_ms(), kIdleTimeMs);
    // Stops one millisecond before the limit and then steps onto it, so that both sides of the
    // boundary are seen: 1 left, then 0.
    clock_advance(kIdleTimeMs - 1);
    EXPECT_EQ(idle_time_left_ms(), 1u) << "still awake";
    clock_advance(1);
    EXPECT_EQ(idle_time_left_ms(), 0u) << "no reset for the idle time: it may sleep";
    reset_idle_timer();
    EXPECT_EQ(idle_time_left_ms(), kIdleTimeMs);
    set_idle_timer_listener(nullptr);
    clock_use_real();
}

TEST(MessageBoxText, WrapsAtSpacesAndBreaksWordsWiderThanTheLine) {
    struct Case {
        const char* name;
        std::wstring text;
        int32_t width;
        std::wstring first_line_ends;  // empty: no check
    };
    // Each text is wrapped to a width in pixels. The set covers breaks at spaces, after separators
    // and inside words, down to a width that not even one letter fits.
    const Case cases[] = {
        {"one long word", std::wstring(60, L'm'), 100, L""},
        {"a path breaks after a separator", L"{%app_path%/skins\\Classic\\Classic.skin}", 100,
         L"/"},
        {"words before a long word keep their line", L"Cannot load " + std::wstring(40, L'x'), 100,
         L"load"},
        {"narrower than one letter", L"abc", 1, L"a"},
        {"plain words wrap at spaces", L"one two three four five six seven", 60, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::wstring> lines = wrap_message_text(c.text, c.width);
        ASSERT_FALSE(lines.empty());
        std::wstring joined;
        for (const std::wstring& line : lines) {
            // A single character may be wider than the line and still has to go somewhere, as with
            // "abc" at width 1, so only longer lines are held to the width.
            if (line.size() > 1) {
                EXPECT_LE(measure_text(&shell_font(), line).cx, c.width);
            }
            EXPECT_FALSE(line.empty());
            // Wrapping drops the space at which it breaks, so the space is put back where the
            // source has one at this position. After "Cannot load", 11 characters are joined and
            // the source has a space at index 11; a break inside a word finds a letter there and
            // adds nothing.
            if (!joined.empty() && joined.size() < c.text.size() && c.text[joined.size()] == L' ')
                joined += L' ';
            joined += line;
        }
        EXPECT_EQ(joined, c.text) << "no character lost";
        if (!c.first_line_ends.empty()) {
            const std::wstring& first = lines.front();
            // Guards the substr below: on a shorter line the subtraction would wrap round and
            // substr would throw.
            ASSERT_GE(first.size(), c.first_line_ends.size());
            EXPECT_EQ(first.substr(first.size() - c.first_line_ends.size()), c.first_line_ends);
        }
    }
    // Two newlines in a row keep an empty line between them. This stands outside the table because
    // the loop requires every line to have text.
    EXPECT_EQ(wrap_message_text(L"a\n\nb", 100), (std::vector<std::wstring>{L"a", L"", L"b"}));
}

}  // namespace
