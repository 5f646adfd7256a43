/*
 * Turns script text into a list of commands, one per line, or into the first error with its line
 * number. parse_script cuts the lines and parse_line fills one command from each, using the
 * helpers for blanks, words and numbers. Parsing runs nothing, so a mistake on the last line shows
 * before any command is carried out.
 */
#include "platform/headless/script.h"

#include <charconv>
#include <sstream>

#include "platform/text_encoding.h"
#include "platform/virtual_keys.h"

namespace platform::headless {
namespace {

using Kind = ScriptCommand::Kind;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is dropped only at the end, so lines ending in CR LF parse like those
    // ending in LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    // Trimming on each pass makes the first character non-blank, so a run of blanks yields no
    // empty words and every pass takes at least one character.
    while (!(s = trim(s)).empty()) {
        size_t end = s.find_first_of(" \t");
        out.push_back(s.substr(0, end));
        if (end == std::string_view::npos)
            break;
        s.remove_prefix(end);
    }
    return out;
}

template <typename T>
bool number(std::string_view s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole word must be used up: "12x" stops at the x and is refused, and an empty word fails
    // too.
    return ec == std::errc() && end == s.data() + s.size();
}

struct Named {
    std::string_view name;
    Kind kind;
};
constexpr Named kKeyCommands[] = {
    {"key", Kind::Key}, {"keydown", Kind::KeyDown}, {"keyup", Kind::KeyUp}};
constexpr Named kPointCommands[] = {{"tap", Kind::Tap},
                                    {"dbltap", Kind::DoubleTap},
                                    {"down", Kind::Down},
                                    {"move", Kind::Move},
                                    {"up", Kind::Up}};

// An empty message means the line is fine.
std::string parse_line(std::string_view raw, DeviceKind device, ScriptCommand& cmd, bool& empty) {
    std::string_view line = trim(raw);
    empty = false;
    // Tested before the comment is cut, so a # can be typed as text. One separator is dropped and
    // further blanks are kept: "text", two spaces and "a" give a space and "a". Blanks at the end
    // of the line are already gone, and a bare "text" gives empty text.
    if (line.substr(0, 5) == "text " || line.substr(0, 5) == "text\t" || line == "text") {
        cmd.kind = Kind::Text;
        std::string_view rest = line.size() > 5 ? line.substr(5) : std::string_view();
        cmd.text = utf8_to_wide(rest);
        return {};
    }
    size_t hash = line.find('#');
    if (hash != std::string_view::npos)
        line = trim(line.substr(0, hash));
    if (line.empty()) {
        empty = true;
        return {};
    }
    std::vector<std::string_view> w = words(line);
    std::string_view name = w[0];
    // n counts the words after the command name. It has to be checked first in each condition, as
    // w[1] and w[2] exist only when it holds.
    auto args = [&](size_t n) { return w.size() == n + 1; };
    if (name == "wait") {
        cmd.kind = Kind::Wait;
        if (!args(1) || !number(w[1], cmd.ms) || cmd.ms > 1000000000ull) {
            return "wait needs one number of milliseconds";
        }
        return {};
    }
    for (const Named& k : kKeyCommands) {
        if (name != k.name)
            continue;
        cmd.kind = k.kind;
        if (!args(1))
            return std::string(name) + " needs one key name";
        cmd.key = virtual_key_from_name(w[1]);
        // A key code of 0 stands for a name that was not found.
        if (cmd.key == 0)
            return "unknown key \"" + std::string(w[1]) + "\"";
        return {};
    }
    for (const Named& p : kPointCommands) {
        if (name != p.name)
            continue;
        cmd.kind = p.kind;
        if (!args(2) || !number(w[1], cmd.point.x) || !number(w[2], cmd.point.y)) {
            return std::string(name) + " needs two numbers X Y";
        }
        return {};
    }
    if (name == "screenshot") {
        cmd.kind = Kind::Screenshot;
        // Skips the ten letters of the command and takes the rest of the line instead of w[1], so
        // a path may contain spaces. A # still ends it, as the comment was cut above.
        std::string_view path = trim(line.substr(10));
        if (path.empty())
            return "screenshot needs a file path";
        cmd.path = std::string(path);
        return {};
    }
    if (name == "close" || name == "quit" || name == "rotate") {
        cmd.kind = name == "close" ? Kind::Close : name == "quit" ? Kind::Quit : Kind::Rotate;
        if (!args(0))
            return std::string(name) + " takes no arguments";
        return {};
    }
    if (name == "sip") {
        cmd.kind = Kind::InputPanel;
        // Checked before the argument, so on other devices this message appears whatever follows
        // the command.
        if (device != DeviceKind::PocketPC)
            return "sip: a Smartphone has no input panel";
        if (!args(1) || (w[1] != "up" && w[1] != "down"))
            return "sip needs up or down";
        cmd.up = w[1] == "up";
        return {};
    }
    return "unknown command \"" + std::string(name) + "\"";
}

}  // namespace

std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view source,
                                                                   DeviceKind device) {
    std::vector<ScriptCommand> out;
    int number_of_line = 0;
    while (!source.empty()) {
        // Blank and comment lines count as well, so the numbers match the script as an editor
        // shows it.
        ++number_of_line;
        size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        ScriptCommand cmd;
        cmd.line = number_of_line;
        bool empty = false;
        std::string error = parse_line(line, device, cmd, empty);
        // One bad line discards the commands gathered so far; the caller gets either the full list
        // or the error.
        if (!error.empty())
            return ScriptError{number_of_line, error};
        if (!empty)
            out.push_back(std::move(cmd));
    }
    return out;
}

}  // namespace platform::headless
