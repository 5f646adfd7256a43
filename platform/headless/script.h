#pragma once
// Headless scripts: one command a line (platform/PLATFORM contract): wait, key, keydown,
// keyup, tap, dbltap, down, move, up, text, screenshot, close, rotate, sip up|down, quit; '#'
// starts a comment (except inside the text of a text command, which runs to the end of the
// line).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/device.h"
#include "platform/geometry.h"

namespace platform::headless {

struct ScriptCommand {
    enum class Kind {
        Wait,
        Key,
        KeyDown,
        KeyUp,
        Tap,
        DoubleTap,
        Down,
        Move,
        Up,
        Text,
        Screenshot,
        Close,
        Rotate,
        InputPanel,
        Quit
    };
    Kind kind = Kind::Wait;
    int line = 0;
    uint64_t ms = 0;    // Wait
    uint32_t key = 0;   // Key, KeyDown, KeyUp: the virtual key
    Point point;        // Tap, DoubleTap, Down, Move, Up
    bool up = false;    // InputPanel
    std::wstring text;  // Text
    std::string path;   // Screenshot
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// The whole script, or the first malformed line, for a device of that kind: a Smartphone has no
// input panel, so a sip line is malformed there.
std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view source,
                                                                   DeviceKind device);

}  // namespace platform::headless
