// The form window: window subclassing, key translation, direct painting, message boxes for
// reserved properties and missing pictures.
#include "ui/form_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/device_changes.h"
#include "platform/message_box.h"
#include "platform/virtual_keys.h"
#include "runtime/fatal_error.h"
#include "runtime/registry.h"
#include "tests/ui/skin_form_fixture.h"
#include "tests/ui/ui_test_support.h"

namespace ui_test {
namespace {

using Events = std::vector<std::wstring>;

// Reacts to kProbe alone and logs its name, so the log shows the order in which subclasses were
// asked. With handles true it clears call_default, which keeps the probe from the window's own
// handler but not from the other attached subclasses.
class Recorder : public skinner::ControlSubclass {
public:
    Recorder(const wchar_t* name, Events* log, bool handles, intptr_t answer)
        : name_(name), log_(log), handles_(handles), answer_(answer) {}
    intptr_t handle(uint32_t message, uintptr_t, intptr_t, bool& call_default) override {
        if (message != kProbe)
            return 0;
        log_->push_back(name_);
        if (handles_)
            call_default = false;
        // Counts only when call_default was cleared: the passer below returns 9, yet the sender
        // gets the window's own 5.
        return answer_;
    }
    static constexpr uint32_t kProbe = platform::WM_USER + 77;

private:
    const wchar_t* name_;
    // Not owned: the log has to outlive the recorder, so the tests declare it first.
    Events* log_;
    bool handles_;
    intptr_t answer_;
};

// Plays the window's own handler. Its answer to the probe, 5, differs from the recorders' 1, 2 and
// 9, so the result of send_message tells who answered.
class CountingHandler : public platform::WindowHandler {
public:
    intptr_t handle_message(platform::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) override {
        if (m == Recorder::kProbe)
            ++calls;
        return m == Recorder::kProbe ? 5 : platform::default_window_proc(w, m, wp, lp);
    }
    int calls = 0;
};

TEST(ControlSubclass, TheLaterAttachedSeesMessagesFirstAndTheFirstAttachedAnswerWins) {
    CountingHandler original;
    platform::WindowDesc desc;
    desc.class_name = L"SubclassTest";
    const platform::WindowId w = platform::create_window(desc, &original);
    Events log;
    {
        // The inner scope ends while the window still exists, so the checks after it see what the
        // two destructors leave behind.
        Recorder first(L"first", &log, true, 1);
        Recorder second(L"second", &log, true, 2);
        first.attach(w);
        second.attach(w);
        // The second recorder is asked first and answers 2, then the first one answers 1, and that
        // last answer is what the sender receives.
        EXPECT_EQ(platform::send_message(w, Recorder::kProbe), 1);
        EXPECT_EQ(log, (Events{L"second", L"first"}));
        EXPECT_EQ(original.calls, 0);
        EXPECT_EQ(skinner::ControlSubclass::attached_count(w), 2u);
    }
    // Both detached: the window's own handler is back.
    EXPECT_EQ(skinner::ControlSubclass::attached_count(w), 0u);
    EXPECT_EQ(platform::get_window_handler(w), &original);
    EXPECT_EQ(platform::send_message(w, Recorder::kProbe), 5);
    EXPECT_EQ(original.calls, 1);
    platform::destroy_window(w);
}

TEST(ControlSubclass, UnhandledMessagesReachThePreviousHandlerAndDestructionDetaches) {
    CountingHandler original;
    platform::WindowDesc desc;
    desc.class_name = L"SubclassTest";
    const platform::WindowId w = platform::create_window(desc, &original);
    Events log;
    Recorder passer(L"passer", &log, false, 9);
    passer.attach(w);
    EXPECT_EQ(platform::send_message(w, Recorder::kProbe), 5);
    EXPECT_EQ(original.calls, 1);
    // Destroying the window has to detach the recorder too, since its own destructor runs only at
    // the end of the test, when the window is gone.
    platform::destroy_window(w);
    EXPECT_FALSE(passer.is_attached());
    passer.detach();  // detaching again does nothing
    EXPECT_EQ(log, (Events{L"passer"}));
}

TEST(KeyTranslation, EveryToolkitKeyHasItsDeviceKey) {
    // Relies on the codes from 1 to KEY_F4 having no gaps; a key numbered after KEY_F4 would not
    // be checked here.
    for (int32_t code = 1; code <= skinner::KEY_F4; ++code) {
        const auto key = static_cast<skinner::KeyCode>(code);
        const uint32_t vk = skinner::virtual_key_of(key);
        // An assertion that stops the test, because translating 0 back would say nothing about the
        // key.
        ASSERT_NE(vk, 0u) << code;
        EXPECT_EQ(skinner::translate_key(vk), key) << code;
    }
    EXPECT_EQ(skinner::translate_key('A'), skinner::KEY_A);
    // Digit keys share their codes with the digit characters, and the toolkit's codes follow the
    // same order, so 7 lies seven after KEY_0.
    EXPECT_EQ(skinner::translate_key('7'), skinner::KEY_0 + 7);
    EXPECT_EQ(skinner::translate_key(platform::VK_F1), skinner::KEY_OTHER);  // a soft key
    EXPECT_EQ(skinner::translate_key(platform::VK_RETURN), skinner::KEY_ENTER);
    EXPECT_EQ(skinner::translate_key(platform::VK_ESCAPE), skinner::KEY_ESCAPE);
}

// Replaces the message box with a handler that notes each one as "caption|text", so a test can
// compare what was reported and no box waits for an answer.
class FormWindowTest : public SkinFormTest {
protected:
    void SetUp() override {
        // The base goes first: it gives the test its own registry folder and loads the skin. Boxes
        // shown during that load would not appear in the list.
        SkinFormTest::SetUp();
        previous_box_ = platform::set_message_box_handler(
            [this](const std::wstring& caption, const std::wstring& text) {
                boxes.push_back(caption + L"|" + text);
            });
    }
    void TearDown() override {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        // TearDown also runs after a failed assertion.
        platform::set_message_box_handler(previous_box_);
        os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Flicker", 0);
    }
    Events boxes;

private:
    platform::MessageBoxHandler previous_box_;
};

TEST_F(FormWindowTest, TheFlickerSwitchPaintsDirectlyWithTheSameLooks) {
    // Written before the form is constructed, since the form is asked for its painting mode right
    // afterwards.
    os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Flicker", 1);
    UiTestForm form(&menus, &skin);
    EXPECT_TRUE(form.get_impl()->is_direct_painting());
    form.set_activated(true);
    EXPECT_EQ(pixel(form, {14, 14}), kNormalFocus);
    EXPECT_EQ(pixel(form, {84, 14}), kRound);
    // Checked after two pixel reads, each of which pumps messages and updates the window, so
    // painting has really taken place without a buffer.
    EXPECT_EQ(form.get_impl()->buffer_builds(), 0u);
}

TEST_F(FormWindowTest, WithoutTheSwitchTheFormPaintsThroughItsBuffer) {
    UiTestForm form(&menus, &skin);
    EXPECT_FALSE(form.get_impl()->is_direct_painting());
    EXPECT_EQ(pixel(form, {84, 14}), kRound);
    EXPECT_EQ(form.get_impl()->buffer_builds(), 1u);
}

TEST_F(FormWindowTest, AReservedPropertyIsReportedOncePerReadAndKeepsTheDefault) {
    UiTestForm form(&menus, &skin);
    skinner::Control bad(&form, L"badVisible", skinner::FromForm);
    const Events one_read{
        L"Unsupported|Form {UiTest}\nControl {badVisible}\nCount Property {Visible}\n",
        L"Unsupported|Form {UiTest}\nControl {badVisible}\nCount Property {WantFocus}\n"};
    // One read gives two boxes, one per reserved property, so the reload below brings the total to
    // 4.
    EXPECT_EQ(boxes, one_read);
    EXPECT_TRUE(bad.is_visible());
    EXPECT_TRUE(bad.wants_focus());
    bad.reload();
    EXPECT_EQ(boxes.size(), 4u);
    // Reading this control adds no box, so the count stays at 4.
    skinner::Control marked(&form, L"markedVisible", skinner::FromForm);
    EXPECT_EQ(boxes.size(), 4u);
}

// A form that rebuilds itself on a turn, as the program's forms do, and notes how deep its
// rebuilds nest.
class TurningForm : public skinner::Form {
public:
    // During the base constructor a virtual call cannot reach the reload() below, so the first
    // build is not counted in reloads. That is why the test expects 1 + reloads boxes.
    TurningForm(skinner::MenuLayer* menus, skinner::Properties* skin)
        : Form(nullptr, skin, L"UiFaulty", menus) {}
    void on_command(const std::wstring& command) override {
        if (command == L"#ScreenResolution#")
            reload();
    }
    void reload() override {
        ++reloads;
        ++depth_;
        // Form::reload() shows a box whose handler pumps messages. If a turn handled there started
        // another rebuild at once, depth_ would reach 2 and stay recorded here.
        deepest = std::max(deepest, depth_);
        Form::reload();
        --depth_;
    }
    int reloads = 0;
    int deepest = 0;

private:
    int depth_ = 0;
};

// A turn while a box of the form is open (its loop handles every message, as here) is followed
// once the box and the rebuild that showed it are over: never from inside them, once for several
// turns, and not lost while the form is still being built.
TEST_F(FormWindowTest, ATurnWhileABoxOfTheFormIsOpenRebuildsItOnceAfterwards) {
    struct Case {
        const char* name;
        int turns_in_first_box;
        bool first_box_at_construction;
        // Rebuilds expected after construction. The first two cases have one for the turn made
        // outside any box and one for the turns inside it, however many; the third has only the
        // later one.
        int reloads;
    };
    const Case cases[] = {
        {"one turn during the rebuild's box", 1, false, 2},
        {"two turns during the rebuild's box", 2, false, 2},
        {"one turn during the box of the form's construction", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int box_count = 0;
        int turns = 0;
        // Zero keeps the construction's box from turning the device; the first two cases set the
        // number only after the form is built.
        int turns_due = c.first_box_at_construction ? c.turns_in_first_box : 0;
        platform::set_message_box_handler([&](const std::wstring&, const std::wstring&) {
            ++box_count;
            // Uses up the turns in the first box that finds any, so the box of the following
            // rebuild makes none and the rebuilds come to an end.
            for (; turns_due > 0; --turns_due, ++turns)
                platform::turn_device();
            // Stands in for the box's own message loop: the turn reaches the form while the build
            // that showed the box is still running.
            pump();
        });
        TurningForm form(&menus, &skin);
        EXPECT_EQ(box_count, 1) << "one box per build";
        if (!c.first_box_at_construction) {
            turns_due = c.turns_in_first_box;
            platform::turn_device();
            ++turns;
        }
        // With two turns in the box, this runs the first rebuild, whose box turns twice, and then
        // a single second one: 2 reloads and 3 boxes in all.
        pump();
        EXPECT_EQ(form.reloads, c.reloads);
        EXPECT_EQ(form.deepest, 1) << "a rebuild ran inside another";
        EXPECT_EQ(box_count, 1 + form.reloads) << "one box per build";
        // An odd number of turns leaves the screen turned, as in the second case with 1 + 2 = 3,
        // so one more restores it for the next case.
        if (turns % 2 != 0) {
            platform::turn_device();
            pump();
        }
    }
}

TEST_F(FormWindowTest, ASkinlessControlHasTheDefaults) {
    UiTestForm form(&menus, &skin);
    skinner::Control plain(&form, L"plain", skinner::NoSkin);
    // Unlike badVisible above, a control made with NoSkin reads no properties, so nothing can be
    // reported.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(plain.get_cursor(), skinner::CursorId::None);
    EXPECT_EQ(plain.get_focus_picture().bitmap(), nullptr);
    EXPECT_EQ(plain.get_design_position(), (Point{0, 0}));
    EXPECT_EQ(plain.get_design_size(), (Point{0, 0}));
}

TEST_F(FormWindowTest, AMissingPictureOnAFormWithoutOwnerShowsTheBoxWithItsBitmap) {
    UiTestForm form(&menus, &skin);
    form.on_picture_failed_to_load(skinner::Picture());
    // An empty picture has no description, so nothing follows the caption.
    EXPECT_EQ(boxes, (Events{L"Out of memory|"}));
    skinner::Control* one = form.find_control(L"btnOne");
    auto* button = dynamic_cast<skinner::ControlButtonBase*>(one);
    ASSERT_NE(button, nullptr);
    const skinner::Picture& loaded = button->get_looks()[skinner::LOOK_NORMAL].picture;
    form.on_picture_failed_to_load(loaded);
    ASSERT_EQ(boxes.size(), 2u);
    // The first 30 characters are the caption with its bar (14), the name line (10) and "scale="
    // (6); the scale's value is left open.
    EXPECT_EQ(boxes[1].substr(0, 30), L"Out of memory|name=btns\nscale=");
}

// The fatal box runs a message loop while the form is still reading its skin: what reaches the
// form's window then (a paint, keys, a tap, a close) must not reach a form that is not built.
TEST_F(FormWindowTest, AFatalReportWhileTheFormReadsItsSkinEndsTheProgramWithItsStatus) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The statement runs in a child process, so the exit ends only that process. Both its exit
    // status and its error output have to match.
    EXPECT_EXIT(
        {
            platform::set_message_box_handler([](const std::wstring& caption, const std::wstring&) {
                const intptr_t at = platform::make_lparam(20, 20);
                // The form's constructor has not returned yet, so its window can only be found by
                // listing the top-level windows.
                for (const platform::TopLevelWindow& w : platform::enumerate_windows()) {
                    platform::invalidate_rect(w.window, nullptr, false);
                    // Forces the paint now, while the box is open, instead of leaving it waiting
                    // in the queue.
                    platform::update_window(w.window);
                    platform::send_message(w.window, platform::WM_ACTIVATE, platform::WA_ACTIVE);
                    platform::send_message(w.window, platform::WM_KEYDOWN, platform::VK_RIGHT);
                    platform::send_message(w.window, platform::WM_KEYUP, platform::VK_RIGHT);
                    platform::send_message(w.window, platform::WM_LBUTTONDOWN, 0, at);
                    platform::send_message(w.window, platform::WM_LBUTTONUP, 0, at);
                    platform::send_message(w.window, platform::WM_CLOSE);
                }
                // Reached only if every message above was survived; the pattern at the end looks
                // for this line, so a crash in the loop fails the test.
                std::fprintf(stderr, "box %ls answered\n", caption.c_str());
            });
            skinner::Properties no_skin;
            UiTestForm form(&menus, &no_skin);
        },
        ::testing::ExitedWithCode(os::kFatalExitStatus), "box report_no_skin answered");
}

TEST_F(FormWindowTest, AnOwnedFormPassesAMissingPictureToItsOwner) {
    UiTestForm owner(&menus, &skin);
    // Declared after its owner and therefore destroyed before it.
    UiTestForm owned(&menus, &skin, &owner);
    owned.on_picture_failed_to_load(skinner::Picture());
    EXPECT_EQ(boxes, (Events{L"Out of memory|"}));  // once, by the owner
}

}  // namespace
}  // namespace ui_test
