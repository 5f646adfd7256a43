/*
 * Decodes a little-endian skin image straight from a byte span and answers name lookups on it. The
 * raw reads turn anything past the end into 0, and the code above them takes 0 as a string end, an
 * absent link or a missing entry. A typical query descends a tree with find_node to get a node
 * offset, binary-searches one of that node's arrays with find_entry, then decodes the entry it
 * found. The span is the reader's only state, so lookups can come in any order; the tables and
 * marks of validate() live in a Validator that exists for one pass. Font descriptions and device
 * strings are handled by free functions that need no reader.
 */
#include "skin/skin_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/text_encoding.h"

namespace skinner {

using namespace skin_layout;

namespace {

// Covers the blank and the five control characters from tab to carriage return, whatever the
// locale.
bool is_space(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}
bool is_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

}  // namespace

// Compares unsigned code units, not characters, so a surrogate pair (from 0xD800) sorts before a
// unit such as 0xFF01.
int compare_skin_names(std::u16string_view a, std::u16string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Fields are read in a fixed order and the first one that fails ends the parse, leaving the later
// ones at their defaults. "14 1" gives size 14 and bold, with italic and underline off and the
// default face.
FontFields parse_font_description(std::wstring_view text) {
    FontFields f;
    size_t p = 0;
    // Reads one integer field; false ends parsing. A size field that is not a number at all
    // becomes 0, as the reader of old skins did.
    auto field = [&](int32_t& value, bool is_size) {
        // Matters only for a size that is not a number: "x" gives size 0, while " x" keeps the
        // default 12.
        bool leading_space = p < text.size() && is_space(text[p]);
        while (p < text.size() && is_space(text[p]))
            ++p;
        if (p >= text.size())
            return false;
        size_t q = p;
        bool negative = false;
        if (text[q] == L'+' || text[q] == L'-') {
            negative = text[q] == L'-';
            ++q;
        }
        // A sign without a digit after it counts as no number, so "+" alone also gives size 0.
        if (q >= text.size() || !is_digit(text[q])) {
            if (is_size && !leading_space)
                value = 0;
            return false;
        }
        int64_t v = 0;
        while (q < text.size() && is_digit(text[q])) {
            // Capping at 2^32 keeps v * 10 far inside 64 bits however many digits follow, yet
            // stays beyond the 32-bit range so that the clamp below still saturates: "99999999999"
            // becomes 2147483647.
            v = std::min<int64_t>(v * 10 + (text[q] - L'0'), int64_t{1} << 32);
            ++q;
        }
        if (negative)
            v = -v;
        v = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max());
        value = static_cast<int32_t>(v);
        // The position moves only past the digits, and no separator is required: "12-1" reads as
        // size 12, then -1 for bold, which counts as set.
        p = q;
        return true;
    };
    int32_t size = f.size, bold = 0, italic = 0, underline = 0;
    bool all = field(size, true);
    // Stored before the result is tested, because a failed size field may still have changed size
    // to 0.
    f.size = size;
    if (!all)
        return f;
    if (!field(bold, false))
        return f;
    f.bold = bold != 0;
    if (!field(italic, false))
        return f;
    f.italic = italic != 0;
    if (!field(underline, false))
        return f;
    f.underline = underline != 0;
    while (p < text.size() && is_space(text[p]))
        ++p;
    // Takes the rest of the text, inner and trailing spaces included. When the text ends right
    // after the underline field, as in "12 0 0 0", the face becomes empty instead of keeping the
    // default.
    f.face = std::wstring(text.substr(p));
    return f;
}

bool devices_admit(std::wstring_view devices, bool smartphone) {
    if (devices.empty())
        return true;
    return devices.find(smartphone ? L'S' : L'P') != std::wstring_view::npos;
}

uint8_t SkinReader::u8(size_t offset) const {
    return offset < data_.size() ? data_[offset] : 0;
}

uint16_t SkinReader::u16(size_t offset) const {
    // Testing the offset first keeps the unsigned subtraction from wrapping; offset + 2 > size
    // could itself overflow for a huge offset.
    if (offset > data_.size() || data_.size() - offset < 2)
        return 0;
    return static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
}

uint32_t SkinReader::u32(size_t offset) const {
    if (offset > data_.size() || data_.size() - offset < 4)
        return 0;
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int.
    return uint32_t{data_[offset]} | (uint32_t{data_[offset + 1]} << 8) |
           (uint32_t{data_[offset + 2]} << 16) | (uint32_t{data_[offset + 3]} << 24);
}

// Counts units up to the terminator, which is not included. An offset outside the data gives 0, as
// does a lone last byte.
size_t SkinReader::string_length(size_t offset) const {
    size_t units = 0;
    for (size_t o = offset; o < data_.size() && data_.size() - o >= 2 && u16(o) != 0; o += 2)
        ++units;
    return units;
}

std::u16string SkinReader::string_units(size_t offset) const {
    std::u16string out(string_length(offset), u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(u16(offset + 2 * i));
    return out;
}

std::wstring SkinReader::string_at(size_t offset) const {
    const size_t units = string_length(offset);
    // The zero case also covers offsets past the end, for which data() + offset must not be
    // formed.
    return units == 0 ? std::wstring() : platform::utf16le_to_wide(data_.data() + offset, units);
}

// Gives the sign of wanted against stored, encoding wanted to UTF-16 one character at a time so
// that a lookup builds no string. The end of the data counts as a terminator.
int SkinReader::compare_at(std::wstring_view wanted, size_t offset) const {
    size_t o = offset;
    auto stored = [&]() -> char16_t {
        if (o > data_.size() || data_.size() - o < 2)
            return 0;
        return static_cast<char16_t>(u16(o));
    };
    for (wchar_t wc : wanted) {
        char16_t units[2];
        const int n = platform::utf16_units(wc, units);
        for (int i = 0; i < n; ++i) {
            char16_t s = stored();
            if (s == 0)
                return 1;  // the stored name is a prefix of the wanted one
            if (units[i] != s)
                return units[i] < s ? -1 : 1;
            o += 2;
        }
    }
    // All of wanted matched here, so anything left in the stored name makes wanted the shorter and
    // smaller one: "ab" against a stored "abc" gives -1.
    return stored() == 0 ? 0 : -1;
}

// The field needs a terminator within its 32 units and nothing but zeros after it; 32 non-zero
// units in a row are refused.
bool SkinReader::fixed_string_ok(size_t offset) const {
    size_t i = 0;
    while (i < kFixedStringUnits && u16(offset + 2 * i) != 0)
        ++i;
    if (i == kFixedStringUnits)
        return false;
    for (; i < kFixedStringUnits; ++i) {
        if (u16(offset + 2 * i) != 0)
            return false;
    }
    return true;
}

bool SkinReader::header_valid() const {
    // Has to come first: reads past the end give 0, and an all-zero name or devices field would
    // pass as well-formed.
    if (data_.size() < kHeaderSize)
        return false;
    if (!fixed_string_ok(kNameOffset) || !fixed_string_ok(kDevicesOffset))
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (u16(kMagicOffset + 2 * i) != kMagic[i])
            return false;
    }
    return true;
}

std::wstring SkinReader::name() const {
    return string_at(kNameOffset);
}
std::wstring SkinReader::devices() const {
    return string_at(kDevicesOffset);
}
uint32_t SkinReader::forms_root() const {
    return u32(kFormsRootOffset);
}
uint32_t SkinReader::kinds_root() const {
    return u32(kKindsRootOffset);
}
uint32_t SkinReader::picture_count() const {
    return u32(kPictureCountOffset);
}
uint32_t SkinReader::font_count() const {
    return u32(kFontCountOffset);
}
uint32_t SkinReader::string_list() const {
    return u32(kStringListOffset);
}

Resolution SkinReader::resolution(size_t index) const {
    // A record takes 12 bytes, of which the first 8 are read. Record 2 starts at 92 + 24 = 116;
    // index 32 would land on 476, where the devices field begins.
    size_t o = kResolutionsOffset + index * kResolutionSize;
    return {i32(o), i32(o + 4)};
}

namespace {

// Offsets of the strings of the string list; stops early at the end of the data.
std::vector<size_t> list_offsets(const SkinReader& r, uint64_t count) {
    std::vector<size_t> out;
    size_t o = r.string_list();
    size_t size = r.data().size();
    for (uint64_t i = 0; i < count && o < size; ++i) {
        out.push_back(o);
        // Steps over the units and their terminator: "ab" takes 6 bytes, an empty string 2.
        o += 2 * (r.string_length(o) + 1);
    }
    return out;
}

}  // namespace

std::vector<std::wstring> SkinReader::picture_names() const {
    std::vector<std::wstring> out;
    for (size_t o : list_offsets(*this, picture_count()))
        out.push_back(string_at(o));
    return out;
}

std::vector<std::wstring> SkinReader::font_descriptions() const {
    std::vector<std::wstring> out;
    // The sum is made in 64 bits because two 32-bit counts can overflow 32. If the list was cut
    // short before the fonts, the loop below runs zero times.
    auto all = list_offsets(*this, uint64_t{picture_count()} + font_count());
    for (size_t i = picture_count(); i < all.size(); ++i)
        out.push_back(string_at(all[i]));
    return out;
}

// A node begins with its left link, right link and name offset, 4 bytes each. Six begin/end offset
// pairs follow from byte 12, one per property type, and fill the node: 12 + 6 * 8 = 60.
uint32_t SkinReader::left(uint32_t node) const {
    return u32(node);
}
uint32_t SkinReader::right(uint32_t node) const {
    return u32(size_t{node} + 4);
}
std::wstring SkinReader::node_name(uint32_t node) const {
    return string_at(u32(size_t{node} + 8));
}

// Relies on the tree being ordered the way compare_at compares. 0 can stand for "none" because the
// file header occupies offset 0.
uint32_t SkinReader::find_node(uint32_t root, std::wstring_view name) const {
    // The step bound keeps a damaged (cyclic) tree from looping.
    size_t steps = data_.size() / kSkinNodeSize + 1;
    for (uint32_t node = root; node != 0 && steps-- > 0;) {
        int c = compare_at(name, u32(size_t{node} + 8));
        if (c == 0)
            return node;
        node = c < 0 ? left(node) : right(node);
    }
    return 0;
}

void SkinReader::walk_preorder(uint32_t root,
                               const std::function<void(uint32_t node)>& visit) const {
    std::vector<uint32_t> stack;
    // Limits the visits by how many separate nodes the data could hold: 6000 bytes allow 101.
    size_t steps = data_.size() / kSkinNodeSize + 1;
    if (root != 0)
        stack.push_back(root);
    while (!stack.empty() && steps-- > 0) {
        uint32_t node = stack.back();
        stack.pop_back();
        visit(node);
        // Right goes on the stack first so that left comes off first, with its whole subtree,
        // before right is visited.
        if (right(node) != 0)
            stack.push_back(right(node));
        if (left(node) != 0)
            stack.push_back(left(node));
    }
}

void SkinReader::walk_inorder(uint32_t root,
                              const std::function<void(uint32_t node)>& visit) const {
    std::vector<uint32_t> stack;
    size_t steps = data_.size() / kSkinNodeSize + 1;
    uint32_t node = root;
    while ((node != 0 || !stack.empty()) && steps > 0) {
        // The size test is what ends this descent when left links form a loop, as steps does not
        // change in here.
        while (node != 0 && stack.size() <= steps) {
            stack.push_back(node);
            node = left(node);
        }
        // The stack cannot be empty here: either it already held nodes, or node was non-zero and
        // was pushed just above.
        node = stack.back();
        stack.pop_back();
        --steps;
        visit(node);
        node = right(node);
    }
}

uint32_t SkinReader::controls_root(uint32_t form) const {
    return u32(size_t{form} + kControlsRootOffset);
}
uint32_t SkinReader::control_count(uint32_t form) const {
    return u32(size_t{form} + kControlCountOffset);
}

std::pair<std::wstring, std::wstring> SkinReader::creation_entry(uint32_t form,
                                                                 uint32_t index) const {
    // An entry is two 16-bit string offsets, control name then kind name. Entry 2 of a form at
    // 1000 lies at 1000 + 68 + 8 = 1076. The index is not checked, so it must be below
    // control_count(form).
    size_t o = size_t{form} + kCreationListOffset + 4 * size_t{index};
    return {string_at(u16(o)), string_at(u16(o + 2))};
}

// Divides the length of the array's byte range by the entry size, dropping a partial tail: 50
// bytes of pictures are 2 entries. For pictures (type 3) the range sits at node + 36 and node +
// 40. A reversed range counts as empty.
uint32_t SkinReader::entry_count(uint32_t node, PropertyType type) const {
    size_t t = static_cast<size_t>(type);
    uint32_t begin = u32(size_t{node} + 12 + 8 * t);
    uint32_t end = u32(size_t{node} + 16 + 8 * t);
    if (end < begin)
        return 0;
    return static_cast<uint32_t>((end - begin) / kEntrySize[t]);
}

uint32_t SkinReader::entry_at(uint32_t node, PropertyType type, uint32_t index) const {
    size_t t = static_cast<size_t>(type);
    return u32(size_t{node} + 12 + 8 * t) + index * static_cast<uint32_t>(kEntrySize[t]);
}

std::wstring SkinReader::entry_name(uint32_t entry) const {
    return string_at(u16(entry));
}

// Searches the half-open range [low, high) and needs entries sorted in compare_at order. With five
// entries and the wanted one at index 3, it probes 2, 4, then 3. Among duplicate names it returns
// whichever is probed first.
uint32_t SkinReader::find_entry(uint32_t node, PropertyType type, std::wstring_view name) const {
    uint32_t low = 0;
    uint32_t high = entry_count(node, type);
    while (low != high) {
        uint32_t middle = low + (high - low) / 2;
        uint32_t entry = entry_at(node, type, middle);
        int c = compare_at(name, u16(entry));
        if (c == 0)
            return entry;
        if (c > 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return 0;
}

int32_t SkinReader::int_value(uint32_t entry) const {
    // The value sits at byte 4 although the name offset takes only 2; bytes 2 and 3 are not read.
    // Font entries have the same shape, while the other types start their value at byte 2.
    return i32(size_t{entry} + 4);
}

platform::Point SkinReader::point_value(uint32_t entry) const {
    // The cast through int16_t restores the sign: a stored 0xFFFF is -1.
    return {static_cast<int16_t>(u16(size_t{entry} + 2)),
            static_cast<int16_t>(u16(size_t{entry} + 4))};
}

std::wstring SkinReader::string_value(uint32_t entry) const {
    return string_at(u16(size_t{entry} + 2));
}

PictureEntry SkinReader::picture_value(uint32_t entry) const {
    size_t o = size_t{entry} + 2;
    PictureEntry p;
    p.left = u16(o);
    p.top = u16(o + 2);
    p.inner_left = u16(o + 4);
    p.inner_top = u16(o + 6);
    p.inner_right = u16(o + 8);
    p.inner_bottom = u16(o + 10);
    p.right = u16(o + 12);
    p.bottom = u16(o + 14);
    // Falls on entry + 18, the same byte that arrays_ok checks against the picture count; the two
    // must change together.
    p.picture_index = u8(o + 16);
    p.stretch = u8(o + 17);
    return p;
}

Color SkinReader::color_value(uint32_t entry) const {
    size_t o = size_t{entry} + 2;
    return {u8(o), u8(o + 1), u8(o + 2), u8(o + 3)};
}

uint32_t SkinReader::font_value(uint32_t entry) const {
    return u32(size_t{entry} + 4);
}

// An empty result means the property is absent, which callers can tell apart from a stored 0. The
// other find_ methods follow the same pattern.
std::optional<int32_t> SkinReader::find_int(uint32_t node, std::wstring_view name) const {
    uint32_t e = find_entry(node, PropertyType::kInteger, name);
    if (e == 0)
        return std::nullopt;
    return int_value(e);
}

std::optional<platform::Point> SkinReader::find_point(uint32_t node, std::wstring_view name) const {
    uint32_t e = find_entry(node, PropertyType::kPoint, name);
    if (e == 0)
        return std::nullopt;
    return point_value(e);
}

std::optional<std::wstring> SkinReader::find_string(uint32_t node, std::wstring_view name) const {
    uint32_t e = find_entry(node, PropertyType::kString, name);
    if (e == 0)
        return std::nullopt;
    return string_value(e);
}

std::optional<PictureEntry> SkinReader::find_picture(uint32_t node, std::wstring_view name) const {
    uint32_t e = find_entry(node, PropertyType::kPicture, name);
    if (e == 0)
        return std::nullopt;
    return picture_value(e);
}

std::optional<Color> SkinReader::find_color(uint32_t node, std::wstring_view name) const {
    uint32_t e = find_entry(node, PropertyType::kColor, name);
    if (e == 0)
        return std::nullopt;
    return color_value(e);
}

std::optional<uint32_t> SkinReader::find_font(uint32_t node, std::wstring_view name) const {
    uint32_t e = find_entry(node, PropertyType::kFont, name);
    if (e == 0)
        return std::nullopt;
    return font_value(e);
}

namespace {

// One pass over a file for validate(): strings are checked through a table of where the next
// 0 unit is, so that many names sharing one long string cost nothing extra.
class Validator {
public:
    explicit Validator(const SkinReader& r) : r_(r), size_(r.data().size()) {}

    // The order matters: the header must hold before its offsets are used, and the terminator
    // table must exist before string_ok is asked anything.
    bool run() {
        if (!r_.header_valid())
            return false;
        build_terminators();
        uint64_t count = uint64_t{r_.picture_count()} + r_.font_count();
        // Even an empty string takes 2 bytes, so a larger count cannot fit. This also bounds the
        // loop below.
        if (count > size_ / 2)
            return false;
        size_t o = r_.string_list();
        for (uint64_t i = 0; i < count; ++i) {
            if (!string_ok(o))
                return false;
            // Goes to the unit after this string's terminator. If that is past the end, string_ok
            // refuses it on the next round.
            o = next_zero_[o] + 2;
        }
        return tree_ok(r_.forms_root(), kFormNodeSize, true) &&
               tree_ok(r_.kinds_root(), kSkinNodeSize, false);
    }

private:
    // Fills the table from the end backwards, each offset taking over the answer of the one 2
    // bytes later, so odd and even offsets form separate chains and the cost is linear. It holds
    // one size_t per byte of data.
    void build_terminators() {
        next_zero_.assign(size_, kNone);
        for (size_t o = size_; o-- > 0;) {
            // The last byte cannot hold a whole unit and keeps kNone.
            if (size_ - o < 2)
                continue;
            if (r_.u16(o) == 0) {
                next_zero_[o] = o;
            } else if (o + 2 < size_) {
                next_zero_[o] = next_zero_[o + 2];
            }
        }
    }

    bool string_ok(size_t offset) const { return offset < size_ && next_zero_[offset] != kNone; }

    // Compares against the space left instead of adding, so a large length cannot wrap. A zero
    // length exactly at the end is accepted.
    bool range_ok(uint64_t offset, uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }

    // A node is checked once however many links lead to it (two forms may share one controls
    // tree); only a link back to a node on the way down to it is a cycle.
    bool tree_ok(uint32_t root, size_t node_size, bool forms) {
        std::unordered_map<uint32_t, Mark>& marks = forms ? form_marks_ : node_marks_;
        // Each node goes on the stack twice: once to be checked, and once with leaving set, to be
        // closed after everything below it.
        struct Step {
            uint32_t node;
            bool leaving;
        };
        std::vector<Step> stack;
        if (root != 0)
            stack.push_back({root, false});
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            const uint32_t node = step.node;
            if (step.leaving) {
                marks[node] = Mark::kChecked;
                continue;
            }
            if (!range_ok(node, node_size))
                return false;
            // Marks the node on its first visit or finds the existing mark, in one lookup.
            const auto [mark, first_visit] = marks.try_emplace(node, Mark::kOnPath);
            if (!first_visit) {
                // Children get no mark until they are popped, so a node still kOnPath is an
                // ancestor of this one, not a waiting sibling.
                if (mark->second == Mark::kOnPath)
                    return false;  // a cycle
                continue;
            }
            if (!string_ok(r_.u32(size_t{node} + 8)))
                return false;
            if (!arrays_ok(node))
                return false;
            if (forms) {
                uint64_t count = r_.control_count(node);
                // Needed before the loop, since the count comes from the file. A form with 3
                // controls spans 68 + 12 = 80 bytes.
                if (!range_ok(node, kFormNodeSize + 4 * count))
                    return false;
                for (uint64_t i = 0; i < count; ++i) {
                    size_t e = size_t{node} + kCreationListOffset + 4 * i;
                    if (!string_ok(r_.u16(e)) || !string_ok(r_.u16(e + 2)))
                        return false;
                }
                // Recursion goes one level deep only, as this call passes false for forms. A
                // controls tree already checked for another form ends at its root.
                if (!tree_ok(r_.controls_root(node), kSkinNodeSize, false))
                    return false;
            }
            // Pushed before the children, so it is popped after both subtrees are done.
            stack.push_back({node, true});
            if (r_.left(node) != 0)
                stack.push_back({r_.left(node), false});
            if (r_.right(node) != 0)
                stack.push_back({r_.right(node), false});
        }
        return true;
    }

    bool arrays_ok(uint32_t node) const {
        for (size_t t = 0; t < kPropertyTypeCount; ++t) {
            uint32_t begin = r_.u32(size_t{node} + 12 + 8 * t);
            uint32_t end = r_.u32(size_t{node} + 16 + 8 * t);
            // With end inside the data, each whole entry visited below can be read in full.
            if (end < begin || end > size_)
                return false;
            // A tail too short for one more entry is not read, as lookups count whole entries.
            const size_t last = end - (end - begin) % kEntrySize[t];
            // For pictures from 100 to 150, last is 140 and the entries at 100 and 120 are
            // checked.
            for (size_t e = begin; e < last; e += kEntrySize[t]) {
                if (!string_ok(r_.u16(e)))
                    return false;
                auto type = static_cast<PropertyType>(t);
                if (type == PropertyType::kString && !string_ok(r_.u16(e + 2)))
                    return false;
                // With an empty picture list, any picture entry fails the file.
                if (type == PropertyType::kPicture && r_.u8(e + 18) >= r_.picture_count()) {
                    return false;
                }
                if (type == PropertyType::kFont && r_.u32(e + 4) >= r_.font_count())
                    return false;
            }
        }
        return true;
    }

    // kOnPath is a node whose subtrees are still being checked; kChecked is one that is finished
    // and need not be entered again.
    enum class Mark : uint8_t { kOnPath, kChecked };
    // Cannot clash with a real offset, as those are all below the data size.
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();
    const SkinReader& r_;
    size_t size_;
    std::vector<size_t> next_zero_;
    // Forms are checked as forms, controls and kinds as plain nodes: one offset may be both.
    std::unordered_map<uint32_t, Mark> form_marks_;
    // Shared by the kinds tree and the controls trees of all forms, and kept between tree_ok
    // calls, so a node reached from several of them is checked once.
    std::unordered_map<uint32_t, Mark> node_marks_;
};

}  // namespace

bool SkinReader::validate() const {
    return Validator(*this).run();
}

}  // namespace skinner
