/*
 * Checks how the current cursor shape, kept for the whole process, reaches an installed hook.
 * RecordingHook notes each shape it is told to show, and the tests compare that list with
 * current_cursor(). Each hook is a local, so it is taken out again before its test returns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/cursor.h"

namespace {

using platform::CursorShape;

struct RecordingHook : platform::CursorHook {
    std::vector<CursorShape> shown;
    void show_cursor(CursorShape shape) override { shown.push_back(shape); }
};

TEST(Cursor, IsRememberedWithoutAHookAndShownThroughOne) {
    // Starts without a hook, so Wait can only be remembered until one arrives.
    platform::set_cursor_hook(nullptr);
    platform::set_cursor(CursorShape::Wait);
    EXPECT_EQ(platform::current_cursor(), CursorShape::Wait);

    RecordingHook hook;
    platform::set_cursor_hook(&hook);
    platform::set_cursor(CursorShape::Hand);
    platform::set_cursor_hook(nullptr);
    platform::set_cursor(CursorShape::Arrow);
    EXPECT_EQ(hook.shown, (std::vector<CursorShape>{CursorShape::Wait, CursorShape::Hand}))
        << "a new hook shows the current shape at once; a removed one sees nothing";
    EXPECT_EQ(platform::current_cursor(), CursorShape::Arrow);
}

TEST(Cursor, NoParticularShapeShowsAsTheArrow) {
    RecordingHook hook;
    platform::set_cursor(CursorShape::Hand);
    platform::set_cursor_hook(&hook);
    // None is also read back as Arrow below.
    platform::set_cursor(CursorShape::None);
    platform::set_cursor_hook(nullptr);
    EXPECT_EQ(hook.shown, (std::vector<CursorShape>{CursorShape::Hand, CursorShape::Arrow}));
    EXPECT_EQ(platform::current_cursor(), CursorShape::Arrow);
}

}  // namespace
