// Popup menus of the shell driven by keys and the stylus, in process: the input is queued
// first, then track_popup_menu's loop takes it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/input.h"
#include "platform/shell/shell.h"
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
        EXPECT_EQ(shell::track_popup_menu(menu_, 0, {10, 10}), 0u);
    }
}

TEST_F(PopupTest, StylusChoosesAnEntryAndATapOutsideDismisses) {
    // The popup's top-left is the anchor: the first entry's row starts two pixels below it.
    platform::inject_stylus(platform::StylusAction::Down, {30, 20});
    platform::inject_stylus(platform::StylusAction::Up, {30, 20});
    EXPECT_EQ(shell::track_popup_menu(menu_, shell::kPopupLeftAlign, {10, 10}), 1u);
    platform::inject_stylus(platform::StylusAction::Down, {200, 300});
    platform::inject_stylus(platform::StylusAction::Up, {200, 300});
    EXPECT_EQ(shell::track_popup_menu(menu_, shell::kPopupLeftAlign, {10, 10}), 0u);
}

TEST_F(PopupTest, EmptyMenuReturnsAtOnce) {
    shell::PopupMenu empty;
    EXPECT_EQ(shell::track_popup_menu(empty, 0, {0, 0}), 0u);
}

}  // namespace
