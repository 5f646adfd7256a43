/*
 * Checks how text becomes platform values: script lines become commands, key names become virtual
 * keys, and profile names become device descriptions. parse_script yields either the whole command
 * list or one error with a line number, so the tests check which alternative they hold before
 * reading it. The device kind is an input to script parsing, because a command can be valid on one
 * device and an error on another. Malformed scripts and device profiles are tested through tables
 * whose rows pair an input with its expected outcome.
 */
#include <gtest/gtest.h>

#include "platform/device.h"
#include "platform/headless/script.h"
#include "platform/virtual_keys.h"

namespace {

using namespace platform;
using headless::ScriptCommand;
using Kind = ScriptCommand::Kind;

TEST(Script, EveryCommandParsesWithItsArguments) {
    // The comment line, the blank line, the trailing comments, the CR LF ending and the last line
    // without a newline must all get through without an error or an extra command.
    auto parsed = headless::parse_script(
        "# a comment line\n"
        "\n"
        "wait 250   # trailing comment\n"
        "key SoftLeft\n"
        "keydown Shift\n"
        "keyup 7\n"
        "tap 10 -3\n"
        "dbltap 1 2\n"
        "down 3 4\n"
        "move 5 6\n"
        "up 7 8\n"
        "text Hello # not a comment\r\n"
        "screenshot out dir/shot.bmp\n"
        "close\n"
        "rotate\n"
        "sip up\n"
        "sip down # lowered again\n"
        "quit",
        DeviceKind::PocketPC);
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(parsed));
    const auto& cmds = std::get<std::vector<ScriptCommand>>(parsed);
    // Eighteen script lines less the comment line and the blank one leave sixteen commands, so
    // cmds[i] comes from script line i + 3.
    ASSERT_EQ(cmds.size(), 16u);
    EXPECT_EQ(cmds[0].kind, Kind::Wait);
    EXPECT_EQ(cmds[0].ms, 250u);
    EXPECT_EQ(cmds[0].line, 3);
    EXPECT_EQ(cmds[1].key, VK_TSOFT1);
    EXPECT_EQ(cmds[2].kind, Kind::KeyDown);
    EXPECT_EQ(cmds[2].key, VK_SHIFT);
    EXPECT_EQ(cmds[3].key, static_cast<uint32_t>('7'));
    EXPECT_EQ(cmds[4].point, (Point{10, -3}));
    EXPECT_EQ(cmds[5].kind, Kind::DoubleTap);
    EXPECT_EQ(cmds[8].kind, Kind::Up);
    // The text argument is the rest of the line as it stands, so the # stays in it, but the
    // carriage return before the newline is dropped.
    EXPECT_EQ(cmds[9].text, L"Hello # not a comment");
    // A path may contain a space; it does not end at the first word.
    EXPECT_EQ(cmds[10].path, "out dir/shot.bmp");
    EXPECT_EQ(cmds[11].kind, Kind::Close);
    EXPECT_EQ(cmds[12].kind, Kind::Rotate);
    EXPECT_EQ(cmds[13].kind, Kind::InputPanel);
    EXPECT_TRUE(cmds[13].up);
    EXPECT_FALSE(cmds[14].up);
    EXPECT_EQ(cmds[15].kind, Kind::Quit);
}

TEST(Script, AMalformedLineIsReportedWithItsNumber) {
    struct Case {
        const char* script;
        int line;
        // Only the input panel rows name another device; the rest rely on this default.
        DeviceKind device = DeviceKind::PocketPC;
    };
    const Case cases[] = {
        {"wait\n", 1},
        {"wait 10\nwait ten\n", 2},
        {"wait -5\n", 1},
        {"key\n", 1},
        {"key Escape\n", 1},  // the Back key is called Back
        {"key a\n", 1},       // letters are upper case
        {"\n\ntap 1\n", 3},
        {"tap 1 2 3\n", 1},
        {"move x 2\n", 1},
        {"screenshot\n", 1},
        {"quit now\n", 1},
        {"jump 1\n", 1},
        {"rotate left\n", 1},
        {"sip\n", 1},
        {"sip half\n", 1},
        // A Smartphone has no input panel.
        {"rotate\nsip up\n", 2, DeviceKind::Smartphone},
        {"sip down\n", 1, DeviceKind::Smartphone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto parsed = headless::parse_script(c.script, c.device);
        // This has to be an ASSERT, because std::get below throws if the parser returned commands
        // instead.
        ASSERT_TRUE(std::holds_alternative<headless::ScriptError>(parsed));
        EXPECT_EQ(std::get<headless::ScriptError>(parsed).line, c.line);
        EXPECT_FALSE(std::get<headless::ScriptError>(parsed).message.empty());
    }
}

TEST(Script, KeyNamesAndVirtualKeysMapBothWays) {
    for (const char* name :
         {"Left", "Enter", "Back", "SoftRight", "Talk", "EndCall", "PageUp", "Alt", "Q", "0"}) {
        uint32_t key = virtual_key_from_name(name);
        // Zero means an unknown name, as F1 shows below, so it is ruled out before the key is
        // turned back into a name.
        ASSERT_NE(key, 0u) << name;
        EXPECT_EQ(virtual_key_name(key), name);
    }
    EXPECT_EQ(virtual_key_from_name("F1"), 0u);
}

TEST(DeviceProfile, NamedAndCustomProfilesParseAndOthersAreRefused) {
    struct Case {
        const char* name;
        bool ok;
        DeviceKind kind;
        Size screen;
        int32_t dpi;
        bool new_platform;
        int32_t bar;
    };
    // The hyphen form accepts listed sizes only, so 240x321 fails, while the colon form takes a
    // custom size and an optional @dpi that defaults to 96. On the Pocket PC rows the bar follows
    // the dpi: 26 at 96 and 52 at 192, whatever the screen size.
    const Case cases[] = {
        {"smartphone-176x220", true, DeviceKind::Smartphone, {176, 220}, 96, true, 20},
        {"smartphone-240x320", true, DeviceKind::Smartphone, {240, 320}, 96, true, 27},
        {"smartphone-320x240", true, DeviceKind::Smartphone, {320, 240}, 96, true, 0},
        {"smartphone-480x640", true, DeviceKind::Smartphone, {480, 640}, 192, true, 54},
        {"pocketpc-240x320", true, DeviceKind::PocketPC, {240, 320}, 96, true, 26},
        {"pocketpc-480x640", true, DeviceKind::PocketPC, {480, 640}, 192, true, 52},
        {"pocketpc-old-240x320", true, DeviceKind::PocketPC, {240, 320}, 96, false, 26},
        {"smartphone:352x416", true, DeviceKind::Smartphone, {352, 416}, 96, true, 40},
        {"pocketpc:640x480@192", true, DeviceKind::PocketPC, {640, 480}, 192, true, 52},
        {"pocketpc-old:320x240", true, DeviceKind::PocketPC, {320, 240}, 96, false, 26},
        {"smartphone", false, {}, {}, 0, false, 0},
        {"smartphone-240x321", false, {}, {}, 0, false, 0},
        {"phone:240x320", false, {}, {}, 0, false, 0},
        {"smartphone:240", false, {}, {}, 0, false, 0},
        {"smartphone:240x320@", false, {}, {}, 0, false, 0},
        {"smartphone:0x320", false, {}, {}, 0, false, 0},
        {"pocketpc:240x320@9999", false, {}, {}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = parse_device_profile(c.name);
        ASSERT_EQ(p.has_value(), c.ok);
        // A refused name has no profile to read, so the remaining fields of those rows are mere
        // fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_EQ(p->screen, c.screen);
        EXPECT_EQ(p->dpi, c.dpi);
        EXPECT_EQ(p->new_platform, c.new_platform);
        EXPECT_EQ(device_bar_height(*p), c.bar);
    }
}

}  // namespace
