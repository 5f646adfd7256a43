/*
 * Checks what the program learns about its device: screen size, work area, device kind and
 * generation. The screen size and work area follow the current profile, so one process can go
 * through all the profiles in a loop. The kind and generation are kept after the first question,
 * so those tests ask in child processes and get the answer back as an exit status or through the
 * log file.
 */
#include "runtime/device_queries.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/device.h"
#include "runtime/paths.h"
#include "runtime/registry.h"
#include "tests/runtime/scratch.h"

namespace {

class DeviceQueries : public scratch::Test {};

TEST_F(DeviceQueries, TheWorkAreaLeavesABarAtTheTopAndTheBottomForEveryProfile) {
    struct Case {
        const char* profile;
        // Top left corner, then size. For smartphone-240x320 the area starts at 27 and is 320 - 2
        // * 27 = 266 high, so it ends at 293 and leaves 27 below.
        os::WorkArea area;
    };
    const Case cases[] = {
        {"smartphone-176x220", {{0, 20}, {176, 180}}},
        {"smartphone-240x320", {{0, 27}, {240, 266}}},
        {"smartphone-320x240", {{0, 0}, {320, 240}}},
        {"smartphone-480x640", {{0, 54}, {480, 532}}},
        {"smartphone:352x416", {{0, 40}, {352, 336}}},
        {"pocketpc-240x320", {{0, 26}, {240, 268}}},
        {"pocketpc-480x640", {{0, 52}, {480, 536}}},
        {"pocketpc-old-240x320", {{0, 26}, {240, 268}}},
        {"pocketpc:640x480", {{0, 52}, {640, 376}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The parse result is dereferenced unchecked, so a profile added to the table must be one
        // the parser accepts.
        platform::set_device_profile(*platform::parse_device_profile(c.profile));
        platform::Size screen = platform::device_profile().screen;
        EXPECT_EQ(os::get_screen_size(), (platform::Point{screen.cx, screen.cy}));
        EXPECT_EQ(os::work_area(false), c.area);
        // The emulated device has no input panel, so considering it changes nothing.
        EXPECT_EQ(os::work_area(true), c.area);
    }
}

// Each answer is computed once per process, so every profile is asked in a process of its own.
TEST_F(DeviceQueries, ThePlatformTestsFollowTheDeviceKindAndGeneration) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    struct Case {
        const char* profile;
        bool smartphone;
        bool new_platform;
    };
    const Case cases[] = {
        {"smartphone-240x320", true, true},
        {"pocketpc-240x320", false, true},
        {"pocketpc-old-240x320", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // Packs both answers into one exit status: the three cases give 3, 2 and 0. The child
        // exits with 9 when a kept answer differs from the expected one, which no packed value can
        // equal.
        int expected = (c.smartphone ? 1 : 0) + (c.new_platform ? 2 : 0);
        EXPECT_EXIT(
            {
                platform::set_device_profile(*platform::parse_device_profile(c.profile));
                int answer = (os::static_capability_is_smartphone() ? 1 : 0) +
                             (os::is_new_platform() ? 2 : 0);
                // A later profile change does not change the kept answers.
                platform::set_device_profile(
                    *platform::parse_device_profile("pocketpc-old-240x320"));
                bool same = os::static_capability_is_smartphone() == c.smartphone &&
                            os::is_new_platform() == c.new_platform;
                std::exit(same ? answer : 9);
            },
            ::testing::ExitedWithCode(expected), "");
    }
}

// The only case here that writes the program's log file.
TEST_F(DeviceQueries, ThePlatformTypeIsLoggedOnce) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::filesystem::path log =
        std::filesystem::path(os::get_module_file_name()).string() + ".txt";
    // A log left by an earlier run could hold the line already and spoil the count. In the
    // threadsafe style the child runs this test from its start, so the removal and the registry
    // write below happen there too, before the first query.
    std::filesystem::remove(log);
    ASSERT_TRUE(os::reg_write_dword(L"HKEY_CURRENT_USER\\Software\\Zorquin", L"Log", 1));
    EXPECT_EXIT(
        {
            platform::set_device_profile(*platform::parse_device_profile("smartphone-176x220"));
            os::static_capability_is_smartphone();
            os::static_capability_is_smartphone();
            os::is_new_platform();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string bytes = scratch::read_bytes(log);
    std::string expected;
    // The log holds two bytes per character, low byte first. Adding a zero byte is enough only
    // because the text is ASCII.
    for (char ch : std::string("static_capability_is_smartphone=SmartPhone\n")) {
        expected.push_back(ch);
        expected.push_back('\0');
    }
    size_t first = bytes.find(expected);
    // Has to stop the test when nothing is found: npos + 1 wraps to 0, and the next search would
    // start over from the beginning.
    ASSERT_NE(first, std::string::npos) << "log of " << bytes.size() << " bytes";
    // The child asks three times in all, yet a second copy of the line must not turn up.
    EXPECT_EQ(bytes.find(expected, first + 1), std::string::npos) << "logged once";
    std::filesystem::remove(log);
}

}  // namespace
