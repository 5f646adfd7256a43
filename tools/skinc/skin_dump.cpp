/*
 * Turns the bytes of a compiled skin into a Skin, and a Skin into source text. read_skin validates
 * the bytes, then follows their offsets through a SkinReader, copying kinds, forms and controls
 * with read_node. format_source works from the Skin alone and picks, for each name and value, a
 * spelling that the source parser accepts where one exists. The two halves share no state and meet
 * in the caller, which hands the result of the first to the second.
 */
#include <algorithm>
#include <set>

#include "platform/text_encoding.h"
#include "tools/skinc/skin_source.h"

namespace skinc {

using skinner::PropertyType;
using skinner::SkinReader;

namespace {

std::u16string units(const SkinReader& r, size_t offset) {
    return r.string_units(offset);
}

// Copies one node with its name and properties. The properties come out grouped by type, in the
// order of the PropertyType values, and by entry order within a type, so the order of the lines in
// the original source is not kept.
Node read_node(const SkinReader& r, uint32_t node) {
    Node n;
    n.name = units(r, r.u32(size_t{node} + 8));
    for (size_t t = 0; t < skinner::kPropertyTypeCount; ++t) {
        auto type = static_cast<PropertyType>(t);
        for (uint32_t i = 0; i < r.entry_count(node, type); ++i) {
            uint32_t e = r.entry_at(node, type, i);
            Property p;
            p.type = type;
            // An entry starts with the 16-bit offset of its name. For a string property the offset
            // of the text is in the next 16 bits, hence the + 2 below.
            p.name = units(r, r.u16(e));
            switch (type) {
                case PropertyType::kInteger:
                    p.integer = r.int_value(e);
                    break;
                case PropertyType::kPoint: {
                    auto pt = r.point_value(e);
                    p.x = static_cast<int16_t>(pt.x);
                    p.y = static_cast<int16_t>(pt.y);
                    break;
                }
                case PropertyType::kString:
                    p.text = units(r, r.u16(size_t{e} + 2));
                    break;
                case PropertyType::kPicture:
                    p.picture = r.picture_value(e);
                    // The picture index is kept in both places, as the parser leaves it after its
                    // last pass. The printer reads the one inside picture.
                    p.integer = p.picture.picture_index;
                    break;
                case PropertyType::kColor:
                    p.color = r.color_value(e);
                    break;
                case PropertyType::kFont:
                    // A font property holds an index into the font list; its text stays empty, and
                    // the printer looks the description up.
                    p.integer = static_cast<int32_t>(r.font_value(e));
                    break;
            }
            n.properties.push_back(std::move(p));
        }
    }
    return n;
}

}  // namespace

// The reads below follow offsets stored in the data itself, so nothing may be read before validate
// has passed. When it fails, skin is left as the caller gave it.
bool read_skin(const std::vector<uint8_t>& data, Skin& skin, std::string& error) {
    SkinReader r(data);
    if (!r.validate()) {
        error = "not a valid skin file";
        return false;
    }
    skin = Skin();
    skin.name = units(r, skinner::skin_layout::kNameOffset);
    skin.devices = units(r, skinner::skin_layout::kDevicesOffset);
    size_t used = 0;
    std::vector<ResolutionEntry> all;
    for (size_t i = 0; i < skinner::skin_layout::kResolutionCount; ++i) {
        size_t o =
            skinner::skin_layout::kResolutionsOffset + i * skinner::skin_layout::kResolutionSize;
        ResolutionEntry e{r.i32(o), r.i32(o + 4), r.u32(o + 8)};
        // used ends one past the last entry that is not all zero. Trailing empty entries are
        // dropped, but gaps stay: with entries 0 and 2 filled, used is 3 and entry 1 is kept as 0
        // 0, so the later one keeps its place.
        if (e.width != 0 || e.height != 0 || e.reserved != 0)
            used = i + 1;
        all.push_back(e);
    }
    skin.resolutions.assign(all.begin(), all.begin() + static_cast<long>(used));
    size_t o = r.string_list();
    for (uint32_t i = 0; i < r.picture_count() + r.font_count(); ++i) {
        std::u16string s = units(r, o);
        // The strings lie one after another, pictures first and then fonts, each with a closing
        // zero unit. A name of 5 units moves the offset by 2 * (5 + 1) = 12 bytes.
        o += 2 * (s.size() + 1);
        (i < r.picture_count() ? skin.pictures : skin.fonts).push_back(std::move(s));
    }
    r.walk_inorder(r.kinds_root(),
                   [&](uint32_t node) { skin.kinds.push_back(read_node(r, node)); });
    r.walk_inorder(r.forms_root(), [&](uint32_t node) {
        Form f;
        static_cast<Node&>(f) = read_node(r, node);
        std::vector<Node> tree;
        // The tree gives the controls in its own order. They are gathered here first, so they can
        // be put into creation order below.
        r.walk_inorder(r.controls_root(node), [&](uint32_t c) { tree.push_back(read_node(r, c)); });
        std::set<std::u16string> placed;
        for (uint32_t i = 0; i < r.control_count(node); ++i) {
            // Each creation entry takes 4 bytes: the 16-bit offset of the control's name, then
            // that of its kind.
            size_t e = size_t{node} + skinner::skin_layout::kCreationListOffset + 4 * size_t{i};
            CreationEntry c{units(r, r.u16(e)), units(r, r.u16(e + 2))};
            f.creation.push_back(c);
            // A control listed twice keeps both creation entries but becomes one node, at the
            // place of its first entry.
            if (!placed.insert(c.control).second)
                continue;
            auto it = std::find_if(tree.begin(), tree.end(),
                                   [&](const Node& n) { return n.name == c.control; });
            // A name in the creation list with no node in the tree still gets a control without
            // properties, so its entry appears in the printed source.
            Node n;
            n.name = c.control;
            if (it != tree.end())
                n = *it;
            f.controls.push_back(std::move(n));
        }
        // Controls that have no creation entry follow in tree order; they are printed without a
        // kind.
        for (const Node& n : tree) {
            if (!placed.count(n.name))
                f.controls.push_back(n);
        }
        skin.forms.push_back(std::move(f));
    });
    return true;
}

namespace {

std::string quoted(const std::u16string& s) {
    std::string out = "\"";
    // A lone surrogate stays as it is, and is escaped below.
    for (const wchar_t c : platform::utf16_to_wide(s)) {
        switch (c) {
            case L'\\':
                out += "\\\\";
                break;
            case L'"':
                out += "\\\"";
                break;
            case L'\n':
                out += "\\n";
                break;
            case L'\t':
                out += "\\t";
                break;
            case L'\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c < 0xE000)) {
                    char buf[16];
                    snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += platform::wide_to_utf8(std::wstring_view(&c, 1));
                }
        }
    }
    return out + "\"";
}

// A bare word when the parser reads it back as the same name, else quoted.
std::string word(const std::u16string& s) {
    // A leading @ would be read as a list index where a picture is expected, and an empty word
    // would vanish, so both need quotes. The test below goes unit by unit, so a name with a
    // surrogate pair is quoted too.
    bool bare = !s.empty() && s[0] != u'@';
    for (char16_t c : s) {
        if (c <= 0x20 || c == 0x7F || c == u'"' || c == u'#' || c == u'=' || c == u'{' ||
            c == u'}' || c == u':' || c == u'\\' || (c >= 0xD800 && c < 0xE000)) {
            bare = false;
        }
    }
    if (!bare)
        return quoted(s);
    return platform::wide_to_utf8(platform::utf16_to_wide(s));
}

// Gives the size of the list when the string is absent. Callers compare the result with an index
// they hold, to learn whether that entry is the first of its text.
size_t first_index(const std::vector<std::u16string>& list, const std::u16string& s) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), s) - list.begin());
}

void properties(std::string& out, const Skin& skin, const Node& n, const std::string& indent) {
    // Indexed by the numeric value of PropertyType, so the order here must follow that of the
    // enum.
    static const char* kNames[] = {"int", "point", "string", "picture", "color", "font"};
    for (const Property& p : n.properties) {
        out += indent + kNames[static_cast<size_t>(p.type)] + " " + word(p.name) + " = ";
        switch (p.type) {
            case PropertyType::kInteger:
                out += std::to_string(p.integer);
                break;
            case PropertyType::kPoint:
                out += std::to_string(p.x) + " " + std::to_string(p.y);
                break;
            case PropertyType::kString:
                out += quoted(p.text);
                break;
            case PropertyType::kColor:
                out += std::to_string(p.color.r) + " " + std::to_string(p.color.g) + " " +
                       std::to_string(p.color.b);
                // The parser takes a missing fourth number as 0, so a zero alpha can be left out.
                if (p.color.a != 0)
                    out += " " + std::to_string(p.color.a);
                break;
            case PropertyType::kFont: {
                auto i = static_cast<size_t>(p.integer);
                // The text is used only if looking it up leads back to the same index. With fonts
                // A, B, A, index 2 is printed as @2, because the text A would resolve to 0.
                if (i < skin.fonts.size() && first_index(skin.fonts, skin.fonts[i]) == i) {
                    out += quoted(skin.fonts[i]);
                } else {
                    out += "@" + std::to_string(i);
                }
                break;
            }
            case PropertyType::kPicture: {
                const auto& e = p.picture;
                size_t i = e.picture_index;
                // The same test as for fonts, and the name must also be one the parser takes: not
                // empty and without a zero unit. Otherwise the index is printed.
                bool named = i < skin.pictures.size() &&
                             first_index(skin.pictures, skin.pictures[i]) == i &&
                             skin.pictures[i].find(u'\0') == std::u16string::npos &&
                             !skin.pictures[i].empty();
                out += named ? word(skin.pictures[i]) : "@" + std::to_string(i);
                auto n4 = [](int a, int b, int c, int d) {
                    return " " + std::to_string(a) + " " + std::to_string(b) + " " +
                           std::to_string(c) + " " + std::to_string(d);
                };
                out += n4(e.left, e.top, e.right, e.bottom);
                // Without an inner part the parser copies the outer rectangle, so equal rectangles
                // need no second set of numbers.
                if (e.inner_left != e.left || e.inner_top != e.top || e.inner_right != e.right ||
                    e.inner_bottom != e.bottom) {
                    out += " inner" + n4(e.inner_left, e.inner_top, e.inner_right, e.inner_bottom);
                }
                if (e.stretch)
                    out += " stretch";
                break;
            }
        }
        out += "\n";
    }
}

}  // namespace

std::string format_source(const Skin& skin) {
    std::string out;
    out += "skin " + quoted(skin.name) + "\n";
    out += "devices " + quoted(skin.devices) + "\n";
    for (const auto& r : skin.resolutions) {
        out += "resolution " + std::to_string(r.width) + " " + std::to_string(r.height);
        if (r.reserved != 0)
            out += " " + std::to_string(r.reserved);
        out += "\n";
    }
    for (const auto& p : skin.pictures)
        out += "picture " + word(p) + "\n";
    for (const auto& f : skin.fonts)
        out += "font " + quoted(f) + "\n";
    for (const Node& k : skin.kinds) {
        out += "\nkind " + word(k.name) + " {\n";
        properties(out, skin, k, "    ");
        out += "}\n";
    }
    for (const Form& f : skin.forms) {
        out += "\nform " + word(f.name) + " {\n";
        properties(out, skin, f, "    ");
        for (const Node& c : f.controls) {
            // Where a control has several creation entries, the first one gives the printed kind.
            auto kind = std::find_if(f.creation.begin(), f.creation.end(),
                                     [&](const CreationEntry& e) { return e.control == c.name; });
            out += "    control " + word(c.name);
            if (kind != f.creation.end())
                out += " : " + word(kind->kind);
            if (c.properties.empty()) {
                out += " {}\n";
                continue;
            }
            out += " {\n";
            properties(out, skin, c, "        ");
            out += "    }\n";
        }
        out += "}\n";
    }
    return out;
}

}  // namespace skinc
