/*
 * Exercises the window system through its public calls: activation, focus, ownership, stacking
 * order, capture, timers, painting, resizing and handler replacement. The fixture runs window
 * calls on a ui thread and then settles, so the messages they cause have been handled before the
 * test looks at the results. A test::Recorder serves as the window's handler and keeps what it
 * received, which the tests filter by message or read in order. Tests clear it before a step to
 * count only that step's messages. Recorders are locals that die before the fixture does, so each
 * test destroys its windows before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/window_test_support.h"

namespace {

using namespace platform;

// Shared setup for the window tests. Members are built in order and torn down in reverse, so the
// device exists before the ui thread starts and is still there when that thread goes away. The
// helpers settle only after run has returned, which leaves the ui thread free to work through its
// messages.
class WindowsTest : public ::testing::Test {
protected:
    // Creates on the ui thread and lets the creation's messages settle.
    WindowId create(test::Recorder& rec, WindowDesc desc) {
        WindowId w = ui_.run([&] { return create_window(desc, &rec); });
        settle();
        return w;
    }
    void destroy(WindowId w) {
        ui_.run([&] {
            destroy_window(w);
            return 0;
        });
        settle();
    }
    template <typename F>
    void on_ui(F f) {
        // All of f runs as one piece of work on the ui thread, so several calls inside it take
        // effect before their messages are settled. The 0 merely gives run a value to hand back.
        ui_.run([&] {
            f();
            return 0;
        });
        settle();
    }

    test::DeviceFixture device_;
    test::UiThread ui_;
};

TEST_F(WindowsTest, AVisibleWindowIsActivatedAndFocusedAndThePreviousOneTold) {
    test::Recorder ra;
    test::Recorder rb;
    WindowId a = create(ra, test::window_desc(L"A", {0, 27, 240, 293}));
    EXPECT_EQ(get_foreground_window(), a);
    EXPECT_EQ(get_focus(), a);
    auto created = ra.messages();
    // Gives the position of the first message of this kind, so that comparing two positions
    // compares their order of arrival.
    auto at = [&](uint32_t m) {
        return std::find(created.begin(), created.end(), m) - created.begin();
    };
    EXPECT_LT(at(WM_CREATE), at(WM_ACTIVATE));
    EXPECT_LT(at(WM_ACTIVATE), at(WM_SETFOCUS));

    ra.clear();
    WindowId b = create(rb, test::window_desc(L"B", {0, 27, 240, 293}));
    EXPECT_EQ(get_foreground_window(), b);
    auto deactivated = ra.only(WM_ACTIVATE);
    ASSERT_EQ(deactivated.size(), 1u);
    EXPECT_EQ(deactivated[0].wparam, WA_INACTIVE);
    // The deactivated window learns who replaces it: in lparam for WM_ACTIVATE and in wparam for
    // WM_KILLFOCUS.
    EXPECT_EQ(deactivated[0].lparam, static_cast<intptr_t>(b));
    ASSERT_EQ(ra.only(WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(ra.only(WM_KILLFOCUS)[0].wparam, b);
    destroy(b);
    EXPECT_EQ(get_foreground_window(), a) << "the next visible window takes over";
    // Window a was activated again when b went away; clearing here makes the first WM_ACTIVATE
    // found below the one sent during its own destruction.
    ra.clear();
    destroy(a);
    EXPECT_EQ(get_foreground_window(), 0u);
    EXPECT_EQ(get_focus(), 0u);
    auto last = ra.messages();
    auto pos = [&](uint32_t m) { return std::find(last.begin(), last.end(), m) - last.begin(); };
    EXPECT_LT(pos(WM_ACTIVATE), pos(WM_DESTROY)) << "the last window is told it lost everything";
    EXPECT_LT(pos(WM_KILLFOCUS), pos(WM_DESTROY));
}

TEST_F(WindowsTest, HidingTheForegroundWindowActivatesItsOwner) {
    test::Recorder ro, rx, rc;
    WindowId owner = create(ro, test::window_desc(L"Owner", {}));
    WindowId unrelated = create(rx, test::window_desc(L"Other", {}));
    WindowId child = create(rc, test::window_desc(L"Child", {}, true, owner));
    EXPECT_EQ(get_foreground_window(), child);
    // The unrelated window was created after the owner and so lies above it; picking the next
    // window in stacking order would give the wrong answer here.
    on_ui([&] { show_window(child, false); });
    EXPECT_EQ(get_foreground_window(), owner) << "not the topmost other window";
    EXPECT_FALSE(is_window_visible(child));
    destroy(unrelated);
    destroy(owner);
    EXPECT_FALSE(is_window(child)) << "owned windows go with their owner";
}

TEST_F(WindowsTest, DestroyingAnOwnerDestroysWhatItOwnsFirst) {
    std::vector<WindowId> destroyed;
    std::mutex m;
    auto note = [&](WindowId w, uint32_t msg, uintptr_t, intptr_t, intptr_t&) {
        if (msg == WM_DESTROY) {
            std::lock_guard lock(m);
            destroyed.push_back(w);
        }
        // Returning false leaves the message to the recorder's usual handling; the hook only
        // observes.
        return false;
    };
    test::Recorder r1, r2, r3;
    r1.on_message = r2.on_message = r3.on_message = note;
    WindowId top = create(r1, test::window_desc(L"Top", {}));
    WindowId mid = create(r2, test::window_desc(L"Mid", {}, true, top));
    WindowId low = create(r3, test::window_desc(L"Low", {}, true, mid));
    destroy(top);
    // Destruction goes down the ownership chain first, so a window still has its owner while it
    // handles WM_DESTROY.
    EXPECT_EQ(destroyed, (std::vector<WindowId>{low, mid, top}));
}

TEST_F(WindowsTest, EnumerationIsTopmostFirstAndRaisingBringsOwnedWindowsAlong) {
    test::Recorder r;
    WindowId a = create(r, test::window_desc(L"SkinnerClass_App", {}));
    WindowId popup = create(r, test::window_desc(L"SkinnerClass_App", {}, true, a));
    WindowId b = create(r, test::window_desc(L"Other", {}));
    auto ids = [] {
        std::vector<WindowId> out;
        for (const TopLevelWindow& w : enumerate_windows())
            out.push_back(w.window);
        return out;
    };
    // Each new window goes on top, so the list is the reverse of the order of creation.
    EXPECT_EQ(ids(), (std::vector<WindowId>{b, popup, a}));
    on_ui([&] { set_foreground_window(a); });
    EXPECT_EQ(ids(), (std::vector<WindowId>{popup, a, b})) << "the owned popup stays above";
    // The popup has the same name and lies above a, so a search that merely took the topmost match
    // would return the popup.
    EXPECT_EQ(find_window(L"SkinnerClass_App"), a) << "only windows without owner count";
    EXPECT_EQ(find_window(L"SkinnerClass_"), 0u) << "names compare whole";
    destroy(b);
    destroy(a);
}

TEST_F(WindowsTest, CaptureLossIsToldToTheWindowThatHadIt) {
    test::Recorder ra, rb;
    WindowId a = create(ra, test::window_desc(L"A", {}));
    WindowId b = create(rb, test::window_desc(L"B", {}));
    // set_capture returns the previous holder, or 0 when there was none.
    on_ui([&] { EXPECT_EQ(set_capture(a), 0u); });
    on_ui([&] { EXPECT_EQ(set_capture(b), a); });
    ASSERT_EQ(ra.only(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(ra.only(WM_CAPTURECHANGED)[0].lparam, static_cast<intptr_t>(b));
    on_ui([] { release_capture(); });
    ASSERT_EQ(rb.only(WM_CAPTURECHANGED).size(), 1u);
    // Nobody takes over after a release, so lparam is 0 instead of a window.
    EXPECT_EQ(rb.only(WM_CAPTURECHANGED)[0].lparam, 0);
    EXPECT_EQ(get_capture(), 0u);
    destroy(a);
    destroy(b);
}

TEST_F(WindowsTest, FocusRefusesDisabledWindowsAndDisablingDropsIt) {
    test::Recorder ra, rb;
    WindowId a = create(ra, test::window_desc(L"A", {}));
    WindowId b = create(rb, test::window_desc(L"B", {}));
    on_ui([&] { enable_window(a, false); });
    // Window b has had the focus since its creation, and the refused call must leave it there.
    on_ui([&] { EXPECT_EQ(set_focus(a), 0u); });
    EXPECT_EQ(get_focus(), b);
    on_ui([&] { enable_window(b, false); });
    // The focus becomes empty; it is not handed on to another window.
    EXPECT_EQ(get_focus(), 0u);
    EXPECT_EQ(rb.only(WM_ENABLE).size(), 1u);
    destroy(a);
    destroy(b);
}

TEST_F(WindowsTest, TimersFireAtTheirExactVirtualTimesInDueOrder) {
    test::Recorder r;
    WindowId w = create(r, test::window_desc(L"T", {}, false));
    uint64_t start = clock_now_ms();
    on_ui([&] {
        set_timer(w, 1, 30);
        set_timer(w, 2, 20);
    });
    // Within 95 ms the 20 ms timer is due at 20, 40, 60 and 80 and the 30 ms timer at 30, 60 and
    // 90. Both are due at 60, where timer 1 goes first because it was set first.
    advance_and_settle(95);
    std::vector<std::pair<uintptr_t, uint64_t>> got;
    for (const test::Received& t : r.only(WM_TIMER))
        got.emplace_back(t.wparam, t.time - start);
    const std::vector<std::pair<uintptr_t, uint64_t>> expected{{2, 20}, {1, 30}, {2, 40}, {1, 60},
                                                               {2, 60}, {2, 80}, {1, 90}};
    EXPECT_EQ(got, expected) << "equal due times go in the order the timers were set";
    on_ui([&] { EXPECT_TRUE(kill_timer(w, 1)); });
    on_ui([&] { EXPECT_FALSE(kill_timer(w, 1)); });
    destroy(w);
}

TEST_F(WindowsTest, TenSecondsOfA100MsTimerAreExactly100Ticks) {
    test::Recorder r;
    WindowId w = create(r, test::window_desc(L"T", {}, false));
    on_ui([&] { set_timer(w, 7, 100); });
    advance_and_settle(10000);
    // The tick due at exactly 10000 ms counts, since an advance includes its end point.
    EXPECT_EQ(r.only(WM_TIMER).size(), 100u);
    destroy(w);
}

TEST_F(WindowsTest, ATimerOnTheRealClockFiresAfterItsPeriod) {
    clock_use_real();
    test::Recorder r;
    // The window is created directly on the test's thread, because the loop below fetches its
    // messages there.
    WindowId w = create_window(test::window_desc(L"T", {}, false), &r);
    uint64_t set_at = clock_now_ms();
    set_timer(w, 3, 2);
    Message m;
    while (get_message(m) && m.message != WM_TIMER)
        dispatch_message(m);
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wparam, 3u);
    // The start was read before the timer was set, so this lower bound holds however late a real
    // timer fires.
    EXPECT_GE(clock_now_ms(), set_at + 2);
    destroy_window(w);
}

TEST_F(WindowsTest, InvalidationsBeforeAPaintCostOnePaintOfTheirBoundingBox) {
    test::Recorder r;
    WindowId w = create(r, test::window_desc(L"P", {0, 27, 100, 127}));
    r.clear();
    // Both rectangles are invalidated in one run on the ui thread, so no paint can come between
    // them. Their union takes the smallest left and top, 10 and 0, and the largest right and
    // bottom, 50 and 15.
    on_ui([&] {
        Rect a{10, 10, 15, 15};
        Rect b{40, 0, 50, 10};
        invalidate_rect(w, &a, false);
        invalidate_rect(w, &b, false);
    });
    ASSERT_EQ(r.painted().size(), 1u);
    EXPECT_EQ(r.painted()[0], (Rect{10, 0, 50, 15}));
    on_ui([&] {
        Rect outside{200, 200, 300, 300};
        invalidate_rect(w, &outside, false);
    });
    EXPECT_EQ(r.painted().size(), 1u) << "a rectangle outside the client area paints nothing";
    destroy(w);
}

TEST_F(WindowsTest, AHandlerThatIgnoresPaintIsNotAskedAgainAndAgain) {
    test::Recorder r;
    r.on_message = [](WindowId, uint32_t msg, uintptr_t, intptr_t, intptr_t& answer) {
        answer = 0;
        return msg == WM_PAINT;  // neither paints nor validates
    };
    WindowId w = create(r, test::window_desc(L"P", {0, 27, 50, 50}));
    EXPECT_EQ(r.only(WM_PAINT).size(), 1u);
    // The update area is emptied although the handler did nothing about it; if it stayed, the
    // window would still be due for painting and WM_PAINT would keep coming.
    EXPECT_TRUE(get_update_rect(w).is_empty());
    destroy(w);
}

TEST_F(WindowsTest, HiddenWindowsKeepTheirUpdateUntilShown) {
    test::Recorder r;
    WindowId w = create(r, test::window_desc(L"H", {0, 27, 50, 50}, false));
    EXPECT_TRUE(r.only(WM_PAINT).empty());
    on_ui([&] { show_window(w, true); });
    EXPECT_EQ(r.only(WM_PAINT).size(), 1u);
    // Painted rectangles are in client coordinates: the window spans 27 to 50 on the screen, so
    // its client height is 23.
    EXPECT_EQ(r.painted().back(), (Rect{0, 0, 50, 23}));
    destroy(w);
}

TEST_F(WindowsTest, ResizingSendsSizeAndRepaintsTheNewSurface) {
    test::Recorder r;
    WindowId w = create(r, test::window_desc(L"R", {0, 27, 50, 50}));
    r.clear();
    // The rectangle holds edges, not a size: 110 - 10 gives width 100 and 90 - 30 gives height 60.
    // The origin moves as well, hence the WM_MOVE.
    on_ui([&] { set_window_rect(w, {10, 30, 110, 90}); });
    auto sizes = r.only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(lparam_low(sizes[0].lparam), 100);
    EXPECT_EQ(lparam_high(sizes[0].lparam), 60);
    EXPECT_EQ(r.only(WM_MOVE).size(), 1u);
    EXPECT_EQ(r.painted().back(), (Rect{0, 0, 100, 60}));
    // The client origin is now at (10, 30), so (15, 40) on the screen becomes (5, 10).
    EXPECT_EQ(screen_to_client(w, {15, 40}), (Point{5, 10}));
    destroy(w);
}

TEST_F(WindowsTest, ASubclassCanTakeOverTheHandlerAndPassOn) {
    test::Recorder original;
    WindowId w = create(original, test::window_desc(L"S", {}, false));
    // Counts each message and forwards it to the handler it replaced, whose answer it returns
    // unchanged.
    struct Sub : WindowHandler {
        WindowHandler* previous = nullptr;
        int seen = 0;
        intptr_t handle_message(WindowId wnd, uint32_t m, uintptr_t wp, intptr_t lp) override {
            ++seen;
            return previous->handle_message(wnd, m, wp, lp);
        }
    } sub;
    sub.previous = set_window_handler(w, &sub);
    EXPECT_EQ(sub.previous, &original);
    original.clear();
    // send_message returns once the handler has answered, so the counts can be checked without
    // settling.
    send_message(w, WM_USER, 0, 0);
    EXPECT_EQ(sub.seen, 1);
    EXPECT_EQ(original.only(WM_USER).size(), 1u);
    // Putting the old handler back returns the one being replaced, and the messages of the
    // destruction then go straight to the recorder.
    EXPECT_EQ(set_window_handler(w, sub.previous), &sub);
    destroy(w);
}

}  // namespace
