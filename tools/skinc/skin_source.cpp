/*
 * Reads skin source line by line into a Skin and stops at the first error, reported with its file
 * and line. Each line is cut into tokens, which are then handled according to the block that is
 * open, and the results go straight into the Skin. Pictures and fonts given by name stay marked
 * with -1, and those given by index are noted with their line, until finish settles both after the
 * last line. A separate check warns about creation entries whose kind is not in a fixed list; it
 * works on a Skin already parsed and uses the lines stored in its nodes.
 */
#include "tools/skinc/skin_source.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <set>

#include "platform/text_encoding.h"

namespace skinc {

using skinner::PropertyType;

std::string Error::text() const {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::vector<Error> unknown_auto_kinds(const Skin& skin, const std::string& file_name) {
    // The kinds of the toolkit's control factory.
    static const std::u16string kKnown[] = {u"Auto.Button", u"Auto.Frame", u"Auto.Picture",
                                            u"Auto.Panel", u"Auto.Beat"};
    // Makes a kind printable in a message: each unit from 0x80 up becomes a question mark, so a
    // surrogate pair shows as two.
    auto ascii = [](const std::u16string& s) {
        std::string out;
        for (char16_t c : s)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    };
    std::vector<Error> out;
    for (const Form& form : skin.forms) {
        for (const CreationEntry& entry : form.creation) {
            // rfind with position 0 can match only at the very start, so this is a prefix test. A
            // kind such as My.Auto.Button does not begin with the prefix and passes without a
            // warning.
            if (entry.kind.rfind(u"Auto.", 0) != 0 ||
                std::find(std::begin(kKnown), std::end(kKnown), entry.kind) != std::end(kKnown)) {
                continue;
            }
            // The warning points at the control with the entry's name, and at the form's own line
            // if no control has it.
            int line = form.line;
            for (const Node& control : form.controls) {
                if (control.name == entry.control)
                    line = control.line;
            }
            out.push_back({file_name, line,
                           "warning: no control is made for the kind \"" + ascii(entry.kind) +
                               "\" (the toolkit makes Auto.Button, Auto.Frame, Auto.Picture, "
                               "Auto.Panel and Auto.Beat)"});
        }
    }
    return out;
}

namespace {

// Surrogates stay single units, so every string a skin file stores survives the source.
void append_utf16(std::u16string& out, wchar_t c) {
    // A code point above 0xFFFF takes two units, so there is room for two; the returned count says
    // how many to append.
    char16_t units[2];
    out.append(units, static_cast<size_t>(platform::utf16_units(c, units)));
}

// One piece of a line. text is the decoded value that names and strings are taken from. raw serves
// keywords, numbers and messages; in a quoted token each escape appears there as a question mark,
// so it must not be used as the value.
struct Token {
    std::u16string text;
    std::string raw;  // UTF-8 as written, for numbers and messages
    bool quoted = false;
    // A quoted "{" is ordinary text and does not count as punctuation, so names may consist of
    // such characters.
    bool is(const char* punct) const { return !quoted && raw == punct; }
};

// Holds the state of one pass over one source. The line number, the name sets and the noted
// references are not reset, so each source needs a new Parser. The Skin and the Error belong to
// the caller and must outlive it.
class Parser {
public:
    Parser(const std::string& file, Skin& skin, Error& error)
        : file_(file), skin_(skin), error_(error) {}

    bool run(const std::string& text) {
        size_t start = 0;
        // With <= the empty rest after a final newline counts as a line of its own, and an empty
        // text as one line. For "a\n" the starts are 0 and 2, and the loop ends when start reaches
        // 3. Empty lines give no tokens and are skipped.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            ++line_;
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::vector<Token> tokens;
            if (!tokenize(line, tokens))
                return false;
            if (!tokens.empty() && !statement(tokens))
                return false;
            start = end + 1;
        }
        if (depth_ != Depth::kTop) {
            return fail(std::string("block opened on line ") + std::to_string(open_line_) +
                        " is not closed");
        }
        // References are settled only now, because a picture or font may be declared after the
        // line that uses it.
        return finish();
    }

private:
    // Blocks nest at most two deep, a control inside a form, so the current depth is enough to
    // know where a closing brace leads and no stack is kept.
    enum class Depth { kTop, kForm, kKind, kControl };

    // Returns false so that a caller can report and leave in one statement. It takes the position
    // from line_, so code running after the last line must set line_ first.
    bool fail(const std::string& message) {
        error_ = {file_, line_, message};
        return false;
    }

    // Cuts a line into punctuation, quoted strings and bare words. Blanks are optional around
    // punctuation and quotes: a=1 gives three tokens, and ab"cd" gives two. A # starts a comment
    // outside quotes and is plain text inside them. A string must close on its own line.
    bool tokenize(const std::string& line, std::vector<Token>& out) {
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '=' || c == '{' || c == '}' || c == ':') {
                out.push_back({std::u16string(1, static_cast<char16_t>(c)), std::string(1, c)});
                ++i;
            } else if (c == '"') {
                Token t;
                t.quoted = true;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    if (line[i] == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    if (line[i] == '\\') {
                        if (!escape(line, i, t))
                            return false;
                        continue;
                    }
                    size_t at = i;
                    // utf8_char moves i past the character it decodes, so the bytes from at up to
                    // i are its spelling, copied to raw unchanged.
                    const std::optional<wchar_t> cp = platform::utf8_char(line, i);
                    if (!cp)
                        return fail("text is not UTF-8");
                    append_utf16(t.text, *cp);
                    t.raw.append(line, at, i - at);
                }
                if (!closed)
                    return fail("missing closing quote");
                out.push_back(std::move(t));
            } else {
                Token t;
                // The first character has passed the tests above, so the word holds at least one.
                // A backslash has no special meaning here; escapes work only inside quotes.
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#' &&
                       line[i] != '=' && line[i] != '{' && line[i] != '}' && line[i] != ':' &&
                       line[i] != '"') {
                    size_t at = i;
                    const std::optional<wchar_t> cp = platform::utf8_char(line, i);
                    if (!cp)
                        return fail("text is not UTF-8");
                    append_utf16(t.text, *cp);
                    t.raw.append(line, at, i - at);
                }
                out.push_back(std::move(t));
            }
        }
        return true;
    }

    // On entry i is at the backslash; on success it is just past the whole escape, so the caller
    // goes on without moving it.
    bool escape(const std::string& line, size_t& i, Token& t) {
        if (i + 1 >= line.size())
            return fail("unfinished escape");
        char e = line[i + 1];
        i += 2;
        switch (e) {
            case '\\':
                t.text.push_back(u'\\');
                break;
            case '"':
                t.text.push_back(u'"');
                break;
            case 'n':
                t.text.push_back(u'\n');
                break;
            case 't':
                t.text.push_back(u'\t');
                break;
            case 'r':
                t.text.push_back(u'\r');
                break;
            case 'u': {
                size_t close = line.find('}', i);
                if (i >= line.size() || line[i] != '{' || close == std::string::npos) {
                    return fail("escape \\u needs {HEX}");
                }
                uint32_t cp = 0;
                auto [p, ec] = std::from_chars(line.data() + i + 1, line.data() + close, cp, 16);
                if (ec != std::errc() || p != line.data() + close || cp == 0 || cp > 0x10FFFF) {
                    return fail("bad code point in \\u{...}");
                }
                append_utf16(t.text, static_cast<wchar_t>(cp));
                i = close + 1;
                break;
            }
            default:
                return fail(std::string("unknown escape \\") + e);
        }
        t.raw += "?";
        return true;
    }

    // Reads an optional sign, then decimal digits or 0x with hex digits, and checks the result
    // against min and max. For -0x10 the sign is noted, the base becomes 16, the magnitude is 16
    // and the value is -16.
    bool number(const Token& t, int64_t min, int64_t max, int64_t& value) {
        if (t.quoted || t.raw.empty())
            return fail("expected a number, found \"" + t.raw + "\"");
        const char* b = t.raw.data();
        const char* e = b + t.raw.size();
        bool negative = *b == '-';
        if (*b == '-' || *b == '+')
            ++b;
        int base = 10;
        // At least one digit must follow the prefix; a bare 0x stays decimal and fails at the x.
        if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
            base = 16;
            b += 2;
        }
        uint64_t magnitude = 0;
        // An unsigned target accepts no sign of its own, so a second sign, as in --5, is refused.
        auto [p, ec] = std::from_chars(b, e, magnitude, base);
        if (ec != std::errc() || p != e || b == e) {
            return fail("expected a number, found \"" + t.raw + "\"");
        }
        // Bounds the magnitude before the conversion to a signed value, so that neither the cast
        // nor the negation can overflow. The limit of 2^40 is wider than the ranges the callers
        // ask for, which end at UINT32_MAX.
        if (magnitude > (uint64_t{1} << 40))
            return fail("number out of range: " + t.raw);
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (value < min || value > max) {
            return fail("number out of range " + std::to_string(min) + ".." + std::to_string(max) +
                        ": " + t.raw);
        }
        return true;
    }

    bool expect_count(const std::vector<Token>& t, size_t n, const char* form) {
        if (t.size() != n)
            return fail(std::string("expected: ") + form);
        return true;
    }

    bool fixed_string(const Token& t, std::u16string& out, const char* what) {
        if (!t.quoted)
            return fail(std::string(what) + " must be a quoted string");
        // Counts UTF-16 units, so a character written as a surrogate pair takes two of the 31.
        if (t.text.size() > 31)
            return fail(std::string(what) + " is longer than 31 units");
        if (t.text.find(u'\0') != std::u16string::npos)
            return fail(std::string(what) + " holds a 0");
        out = t.text;
        return true;
    }

    // Takes a bare or a quoted name. Bare punctuation is refused, since it means that the name was
    // left out, but the same character in quotes is a good name.
    bool name_token(const Token& t, std::u16string& out) {
        if (!t.quoted && (t.raw == "=" || t.raw == "{" || t.raw == "}" || t.raw == ":")) {
            return fail("expected a name, found \"" + t.raw + "\"");
        }
        if (t.text.empty())
            return fail("a name may not be empty");
        if (t.text.find(u'\0') != std::u16string::npos)
            return fail("a name may not hold a 0");
        out = t.text;
        return true;
    }

    // NAME {  or  NAME {}  at the end of tokens starting at index i.
    bool block_head(const std::vector<Token>& t, size_t i, bool& empty_block) {
        // The size is compared first, so the indexing stays in bounds. A block opens at the end of
        // its line or is empty on that line; anything between the braces, as in { int a = 1 }, is
        // refused.
        if (t.size() == i + 1 && t[i].is("{")) {
            empty_block = false;
            return true;
        }
        if (t.size() == i + 2 && t[i].is("{") && t[i + 1].is("}")) {
            empty_block = true;
            return true;
        }
        return fail("expected \"{\" at the end of the line");
    }

    bool statement(const std::vector<Token>& t) {
        const Token& head = t[0];
        if (head.is("}")) {
            if (t.size() != 1)
                return fail("nothing may follow \"}\"");
            if (depth_ == Depth::kTop)
                return fail("\"}\" without an open block");
            // Closing a control leads back to its form, closing a form or a kind to the top.
            // current_ is left alone and may still point at the closed control, which
            // property_statement allows for.
            depth_ = depth_ == Depth::kControl ? Depth::kForm : Depth::kTop;
            return true;
        }
        if (head.quoted)
            return fail("a line must start with a keyword");
        const std::string& k = head.raw;
        if (depth_ == Depth::kTop)
            return top_statement(t, k);
        if (k == "control") {
            if (depth_ != Depth::kForm)
                return fail("controls belong inside a form");
            return control_statement(t);
        }
        return property_statement(t, k);
    }

    bool top_statement(const std::vector<Token>& t, const std::string& k) {
        if (k == "skin") {
            if (!expect_count(t, 2, "skin \"NAME\""))
                return false;
            if (seen_name_)
                return fail("skin name given twice");
            // A flag is needed because the name may be given as an empty string, so an empty
            // skin_.name does not show that the statement is still to come.
            seen_name_ = true;
            return fixed_string(t[1], skin_.name, "the skin name");
        }
        if (k == "devices") {
            if (!expect_count(t, 2, "devices \"LETTERS\""))
                return false;
            if (seen_devices_)
                return fail("devices given twice");
            seen_devices_ = true;
            return fixed_string(t[1], skin_.devices, "devices");
        }
        if (k == "resolution") {
            if (t.size() != 3 && t.size() != 4)
                return fail("expected: resolution WIDTH HEIGHT");
            // Checked before the entry is added, so the list cannot outgrow the number of places
            // the skin file has for resolutions.
            if (skin_.resolutions.size() == skinner::skin_layout::kResolutionCount) {
                return fail("more than 32 resolutions");
            }
            int64_t w, h, r = 0;
            if (!number(t[1], INT32_MIN, INT32_MAX, w) || !number(t[2], INT32_MIN, INT32_MAX, h)) {
                return false;
            }
            if (t.size() == 4 && !number(t[3], 0, UINT32_MAX, r))
                return false;
            skin_.resolutions.push_back(
                {static_cast<int32_t>(w), static_cast<int32_t>(h), static_cast<uint32_t>(r)});
            return true;
        }
        if (k == "picture") {
            if (!expect_count(t, 2, "picture NAME"))
                return false;
            std::u16string name;
            if (!name_token(t[1], name))
                return false;
            // The same name may be declared more than once. A use by name then gets the first
            // entry, and the later ones are reached by @INDEX.
            skin_.pictures.push_back(name);
            return true;
        }
        if (k == "font") {
            if (!expect_count(t, 2, "font \"DESCRIPTION\""))
                return false;
            if (!t[1].quoted)
                return fail("a font description must be quoted");
            if (t[1].text.find(u'\0') != std::u16string::npos)
                return fail("a font holds a 0");
            skin_.fonts.push_back(t[1].text);
            return true;
        }
        if (k == "form" || k == "kind") {
            if (t.size() < 3)
                return fail("expected: " + k + " NAME {");
            Node node;
            if (!name_token(t[1], node.name))
                return false;
            bool empty_block = false;
            if (!block_head(t, 2, empty_block))
                return false;
            node.line = line_;
            // Forms and kinds have separate name sets, so a form and a kind may share a name, but
            // two forms may not.
            std::set<std::u16string>& names = k == "form" ? form_names_ : kind_names_;
            if (!names.insert(node.name).second)
                return fail("duplicate " + k + " \"" + t[1].raw + "\"");
            if (k == "form") {
                Form form;
                // Fills only the Node part of the form: name and line. Its creation list and
                // controls start out empty.
                static_cast<Node&>(form) = std::move(node);
                skin_.forms.push_back(std::move(form));
                current_ = &skin_.forms.back();
                // Control names must be unique within one form, so the set starts afresh and
                // another form may use the same names.
                control_names_.clear();
                if (!empty_block)
                    depth_ = Depth::kForm;
            } else {
                skin_.kinds.push_back(std::move(node));
                current_ = &skin_.kinds.back();
                if (!empty_block)
                    depth_ = Depth::kKind;
            }
            open_line_ = line_;
            return true;
        }
        return fail("unknown statement \"" + k + "\"");
    }

    bool control_statement(const std::vector<Token>& t) {
        if (t.size() < 3)
            return fail("expected: control NAME [: KIND] {");
        Node node;
        if (!name_token(t[1], node.name))
            return false;
        size_t i = 2;
        std::u16string kind;
        bool has_kind = false;
        // In control A : K { the kind is token 3 and the brace token 4, so at least five tokens
        // are needed. Without a kind the brace is token 2.
        if (t[i].is(":")) {
            if (t.size() < 5 || !name_token(t[3], kind)) {
                // When there were enough tokens, name_token has already reported its own error;
                // calling fail again would overwrite that message.
                return t.size() < 5 ? fail("expected: control NAME : KIND {") : false;
            }
            has_kind = true;
            i = 4;
        }
        bool empty_block = false;
        if (!block_head(t, i, empty_block))
            return false;
        if (!control_names_.insert(node.name).second) {
            return fail("duplicate control \"" + t[1].raw + "\"");
        }
        node.line = line_;
        Form& form = skin_.forms.back();
        // The order of these entries is the creation order. A control without a kind stays in the
        // form but gets no entry.
        if (has_kind)
            form.creation.push_back({node.name, kind});
        // This list has no space reserved, so the push may move the controls already in it.
        // current_ is set again right after, and no other pointer to a control is kept.
        form.controls.push_back(std::move(node));
        current_ = &form.controls.back();
        if (!empty_block) {
            depth_ = Depth::kControl;
            open_line_ = line_;
        } else {
            current_ = &form;
        }
        return true;
    }

    bool property_statement(const std::vector<Token>& t, const std::string& k) {
        static const std::pair<const char*, PropertyType> kTypes[] = {
            {"int", PropertyType::kInteger},   {"point", PropertyType::kPoint},
            {"string", PropertyType::kString}, {"picture", PropertyType::kPicture},
            {"color", PropertyType::kColor},   {"font", PropertyType::kFont}};
        const auto* found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                         [&](const auto& e) { return k == e.first; });
        if (found == std::end(kTypes))
            return fail("unknown statement \"" + k + "\"");
        // The tokens are type, name, = and then one or more for the value, so four is the least.
        if (t.size() < 4 || !t[2].is("="))
            return fail("expected: " + k + " NAME = VALUE");
        Property p;
        p.type = found->second;
        p.line = line_;
        if (!name_token(t[1], p.name))
            return false;
        std::vector<Token> v(t.begin() + 3, t.end());
        if (!value(p, v, k))
            return false;
        // After a control has closed, current_ still points at it. Properties that follow at form
        // level must go to the form, so it is looked up afresh there; inside kinds and controls
        // current_ is right.
        Node& node = depth_ == Depth::kForm ? static_cast<Node&>(skin_.forms.back()) : *current_;
        for (const Property& q : node.properties) {
            // Type and name together make the key: int Size and point Size may stand side by side,
            // but a second int Size is an error.
            if (q.type == p.type && q.name == p.name) {
                return fail(k + " \"" + t[1].raw + "\" given twice (first on line " +
                            std::to_string(q.line) + ")");
            }
        }
        node.properties.push_back(std::move(p));
        return true;
    }

    bool value(Property& p, const std::vector<Token>& v, const std::string& k) {
        int64_t n;
        switch (p.type) {
            case PropertyType::kInteger:
                if (!expect_count(v, 1, "int NAME = NUMBER"))
                    return false;
                // The range joins the signed and the unsigned one, so a value may be written
                // either way. 0xFFFFFFFF passes and is stored as -1, the same bits as a written
                // -1.
                if (!number(v[0], INT32_MIN, UINT32_MAX, n))
                    return false;
                p.integer = static_cast<int32_t>(static_cast<uint32_t>(n));
                return true;
            case PropertyType::kPoint: {
                int64_t y;
                if (!expect_count(v, 2, "point NAME = X Y"))
                    return false;
                if (!number(v[0], INT16_MIN, INT16_MAX, n) ||
                    !number(v[1], INT16_MIN, INT16_MAX, y)) {
                    return false;
                }
                p.x = static_cast<int16_t>(n);
                p.y = static_cast<int16_t>(y);
                return true;
            }
            case PropertyType::kString:
                if (!expect_count(v, 1, "string NAME = \"TEXT\""))
                    return false;
                if (!v[0].quoted)
                    return fail("a string value must be quoted");
                if (v[0].text.find(u'\0') != std::u16string::npos)
                    return fail("a string holds a 0");
                p.text = v[0].text;
                return true;
            case PropertyType::kColor: {
                if (v.size() != 3 && v.size() != 4)
                    return fail("expected: color NAME = R G B [A]");
                // The fourth value stays 0 when only three are given, which is why the printer may
                // leave out a zero alpha.
                uint8_t c[4] = {0, 0, 0, 0};
                for (size_t i = 0; i < v.size(); ++i) {
                    if (!number(v[i], 0, 255, n))
                        return false;
                    c[i] = static_cast<uint8_t>(n);
                }
                p.color = {c[0], c[1], c[2], c[3]};
                return true;
            }
            case PropertyType::kFont:
                if (!expect_count(v, 1, "font NAME = \"DESCRIPTION\" or @INDEX"))
                    return false;
                // Only a bare @ starts an index; in quotes the same characters are a font
                // description.
                if (!v[0].quoted && !v[0].raw.empty() && v[0].raw[0] == '@') {
                    return index_ref(v[0], p.integer, font_refs_);
                }
                if (!v[0].quoted)
                    return fail("a font description must be quoted");
                if (v[0].text.find(u'\0') != std::u16string::npos)
                    return fail("a font holds a 0");
                p.text = v[0].text;
                p.integer = -1;  // resolved against the list at the end
                return true;
            case PropertyType::kPicture:
                return picture_value(p, v);
        }
        return fail("unknown type " + k);
    }

    // Reads @INDEX by passing the rest of the word to number, so @0x10 means 16 and a lone @ is an
    // error. The index is noted with its line, because the lists can still grow and it can be
    // checked only at the end.
    bool index_ref(const Token& t, int32_t& index, std::vector<std::pair<int, int32_t>>& refs) {
        Token digits = t;
        digits.raw = t.raw.substr(1);
        int64_t n;
        if (!number(digits, 0, INT32_MAX, n))
            return false;
        index = static_cast<int32_t>(n);
        refs.push_back({line_, index});
        return true;
    }

    bool picture_value(Property& p, const std::vector<Token>& v) {
        const char* form = "picture NAME = PICTURE L T R B [inner L T R B] [stretch]";
        // The picture and its four outer numbers make five tokens, the least that is valid.
        if (v.size() < 5)
            return fail(std::string("expected: ") + form);
        auto& e = p.picture;
        // The first four places hold the outer rectangle, the last four the inner one.
        int64_t c[8];
        for (size_t i = 0; i < 4; ++i) {
            if (!number(v[1 + i], 0, 65535, c[i]))
                return false;
        }
        size_t i = 5;
        if (i < v.size() && !v[i].quoted && v[i].raw == "inner") {
            if (v.size() < i + 5)
                return fail(std::string("expected: ") + form);
            for (size_t j = 0; j < 4; ++j) {
                if (!number(v[i + 1 + j], 0, 65535, c[4 + j]))
                    return false;
            }
            // Steps over the word inner and its four numbers, from token 5 to token 10, where
            // stretch may follow.
            i += 5;
        } else {
            for (size_t j = 0; j < 4; ++j)
                c[4 + j] = c[j];
        }
        if (i < v.size() && !v[i].quoted && v[i].raw == "stretch") {
            e.stretch = 1;
            ++i;
        }
        // The optional parts have a fixed order. If stretch comes before inner, i stops after
        // stretch and the word inner is reported here.
        if (i != v.size())
            return fail("unexpected \"" + v[i].raw + "\" after the picture");
        e.left = static_cast<uint16_t>(c[0]);
        e.top = static_cast<uint16_t>(c[1]);
        e.right = static_cast<uint16_t>(c[2]);
        e.bottom = static_cast<uint16_t>(c[3]);
        e.inner_left = static_cast<uint16_t>(c[4]);
        e.inner_top = static_cast<uint16_t>(c[5]);
        e.inner_right = static_cast<uint16_t>(c[6]);
        e.inner_bottom = static_cast<uint16_t>(c[7]);
        if (!v[0].quoted && !v[0].raw.empty() && v[0].raw[0] == '@') {
            int32_t index;
            if (!index_ref(v[0], index, picture_refs_))
                return false;
            p.integer = index;
        } else {
            if (!name_token(v[0], p.text))
                return false;
            p.integer = -1;
        }
        return true;
    }

    // Resolves picture and font references against the lists, appending names first used.
    bool finish() {
        // Gives the index of the first equal text, or appends the text and gives the new last
        // index. With the list a, b the text c makes it a, b, c and yields 2.
        auto resolve = [](std::vector<std::u16string>& list, const std::u16string& text) {
            auto it = std::find(list.begin(), list.end(), text);
            if (it != list.end())
                return static_cast<int32_t>(it - list.begin());
            list.push_back(text);
            return static_cast<int32_t>(list.size() - 1);
        };
        auto fix = [&](Node& node) {
            for (Property& p : node.properties) {
                // -1 marks a reference by name; an index from index_ref is not negative. An int
                // property may hold -1 as its real value, and the type tests below leave it as it
                // is.
                if (p.integer != -1)
                    continue;
                if (p.type == PropertyType::kPicture)
                    p.integer = resolve(skin_.pictures, p.text);
                if (p.type == PropertyType::kFont)
                    p.integer = resolve(skin_.fonts, p.text);
            }
        };
        // Names not declared are appended in this order: each form, then its controls, and the
        // kinds last. Changing the order would change the indexes those names receive.
        for (Form& f : skin_.forms) {
            fix(f);
            for (Node& c : f.controls)
                fix(c);
        }
        for (Node& k : skin_.kinds)
            fix(k);
        // Checked after the names are resolved, so an index may also refer to an entry that was
        // just appended. With one picture declared and one other used by name, @1 is accepted.
        for (const auto& [line, index] : picture_refs_) {
            if (static_cast<size_t>(index) >= skin_.pictures.size()) {
                // The parser is past the last line by now, so the noted line is put back for the
                // message.
                line_ = line;
                return fail("picture @" + std::to_string(index) + " is not declared");
            }
        }
        for (const auto& [line, index] : font_refs_) {
            if (static_cast<size_t>(index) >= skin_.fonts.size()) {
                line_ = line;
                return fail("font @" + std::to_string(index) + " is not declared");
            }
        }
        auto check_pictures = [&](const Node& node) {
            for (const Property& p : node.properties) {
                // A picture's index is stored in one byte, and 256 would turn into 0 there. The
                // check must therefore come before the narrowing casts below.
                if (p.type == PropertyType::kPicture && p.integer > 255) {
                    line_ = p.line;
                    return fail("a property can use only the first 256 pictures");
                }
            }
            return true;
        };
        for (const Form& f : skin_.forms) {
            if (!check_pictures(f))
                return false;
            for (const Node& c : f.controls) {
                if (!check_pictures(c))
                    return false;
            }
        }
        for (const Node& k : skin_.kinds) {
            if (!check_pictures(k))
                return false;
        }
        // Only now is each picture's index both final and known to fit, so it is copied into the
        // record that holds the rectangles.
        for (Form& f : skin_.forms) {
            for (Node& c : f.controls) {
                for (Property& p : c.properties) {
                    if (p.type == PropertyType::kPicture)
                        p.picture.picture_index = static_cast<uint8_t>(p.integer);
                }
            }
            for (Property& p : f.properties) {
                if (p.type == PropertyType::kPicture)
                    p.picture.picture_index = static_cast<uint8_t>(p.integer);
            }
        }
        for (Node& k : skin_.kinds) {
            for (Property& p : k.properties) {
                if (p.type == PropertyType::kPicture)
                    p.picture.picture_index = static_cast<uint8_t>(p.integer);
            }
        }
        return true;
    }

    std::string file_;
    Skin& skin_;
    Error& error_;
    // Counts from 1. It is the line that fail reports and the one stored in nodes and properties.
    int line_ = 0;
    int open_line_ = 0;
    Depth depth_ = Depth::kTop;
    // Points into the lists of skin_ at the node that receives properties; null until the first
    // form or kind.
    Node* current_ = nullptr;
    bool seen_name_ = false;
    bool seen_devices_ = false;
    std::set<std::u16string> form_names_, kind_names_, control_names_;
    // Pairs of source line and index for the @ references, kept for the range check in finish.
    std::vector<std::pair<int, int32_t>> picture_refs_, font_refs_;
};

}  // namespace

// Clears skin first. On failure the result is false, error is set, and skin holds whatever was
// read before the error, so it should not be used.
bool parse_source(const std::string& text, const std::string& file_name, Skin& skin, Error& error) {
    skin = Skin();
    // Nodes are addressed by pointer while parsing; reserve so that they never move.
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    // A form or kind statement takes a line of its own, so neither list can outgrow the number of
    // lines.
    skin.forms.reserve(lines);
    skin.kinds.reserve(lines);
    Parser parser(file_name, skin, error);
    if (!parser.run(text))
        return false;
    return true;
}

}  // namespace skinc
