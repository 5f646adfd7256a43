/*
 * Serialises a Skin into skin file bytes by appending to one growing buffer. The header is
 * reserved first, then come the strings reached through 16-bit offsets, the picture and font list,
 * and last the trees of forms and kinds. Child records and arrays go out before the record that
 * points at them, so their offsets are known by then. The string map links the steps: the first
 * pass interns the short strings, and the tree pass looks their offsets up.
 */
#include <algorithm>
#include <map>
#include <tuple>

#include "tools/skinc/skin_source.h"

namespace skinc {

using namespace skinner::skin_layout;
using skinner::PropertyType;

namespace {

class Writer {
public:
    Writer(const Skin& skin, std::vector<uint8_t>& out, Error& error)
        : skin_(skin), out_(out), error_(error) {}

    bool run() {
        // Reserves the header, so the puts by position land on existing bytes and appended data
        // starts right after it. Header bytes not set later stay zero.
        out_.assign(kHeaderSize, 0);
        for (size_t i = 0; i < 4; ++i)
            put16(kMagicOffset + 2 * i, kMagic[i]);
        for (size_t i = 0; i < skin_.name.size(); ++i)
            put16(kNameOffset + 2 * i, skin_.name[i]);
        for (size_t i = 0; i < skin_.devices.size(); ++i) {
            put16(kDevicesOffset + 2 * i, skin_.devices[i]);
        }
        for (size_t i = 0; i < skin_.resolutions.size(); ++i) {
            size_t o = kResolutionsOffset + i * kResolutionSize;
            put32(o, static_cast<uint32_t>(skin_.resolutions[i].width));
            put32(o + 4, static_cast<uint32_t>(skin_.resolutions[i].height));
            put32(o + 8, skin_.resolutions[i].reserved);
        }
        // Names and values with 16-bit offsets first, so they stay within the first 64 KiB.
        // In (type, name) order, so the bytes depend on what the source says, not its order.
        auto short_names = [&](const Node& n) {
            std::vector<const Property*> props;
            for (const Property& p : n.properties)
                props.push_back(&p);
            std::sort(props.begin(), props.end(), [](const Property* a, const Property* b) {
                return std::tie(a->type, a->name) < std::tie(b->type, b->name);
            });
            for (const Property* p : props) {
                short_string(p->name);
                if (p->type == PropertyType::kString)
                    short_string(p->text);
            }
        };
        for (const Form& f : sorted(skin_.forms)) {
            short_names(f);
            for (const CreationEntry& c : f.creation) {
                short_string(c.control);
                short_string(c.kind);
            }
            for (const Node& c : sorted(f.controls))
                short_names(c);
        }
        for (const Node& k : sorted(skin_.kinds))
            short_names(k);
        // Past this check every short string starts below the limit, so short_offset can narrow to
        // 16 bits without loss. A size equal to the limit passes, since the last string starts
        // before the end. On failure out_ is left partly filled.
        if (out_.size() > kShortOffsetLimit) {
            error_ = {"", 0,
                      "property names and string values take " + std::to_string(out_.size()) +
                          " bytes; they must fit in the first 65536 bytes of the file"};
            return false;
        }
        put32(kPictureCountOffset, static_cast<uint32_t>(skin_.pictures.size()));
        put32(kFontCountOffset, static_cast<uint32_t>(skin_.fonts.size()));
        put32(kStringListOffset, static_cast<uint32_t>(out_.size()));
        // The file stores one start offset and two counts, so these strings are found by position.
        // Sharing them through the map would leave one out and shift the rest. With 2 pictures and
        // 1 font, the font is the third string.
        for (const auto& s : skin_.pictures)
            append_string(s);
        for (const auto& s : skin_.fonts)
            append_string(s);
        auto forms = sorted(skin_.forms);
        // tree() may reallocate out_; put32 runs after it returns and indexes the buffer afresh. A
        // skin without forms stores 0 here.
        put32(kFormsRootOffset, tree(forms, 0, forms.size()));
        auto kinds = sorted(skin_.kinds);
        put32(kKindsRootOffset, tree(kinds, 0, kinds.size()));
        return true;
    }

private:
    template <typename T>
    static std::vector<const T*> sorted_ptrs(const std::vector<T>& v) {
        std::vector<const T*> out;
        for (const T& n : v)
            out.push_back(&n);
        std::sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->name < b->name; });
        return out;
    }
    template <typename T>
    static std::vector<std::reference_wrapper<const T>> sorted(const std::vector<T>& v) {
        std::vector<std::reference_wrapper<const T>> out;
        for (const T* p : sorted_ptrs(v))
            out.push_back(std::cref(*p));
        return out;
    }

    // Little-endian: 0x1234 becomes the bytes 34 12. Both bytes must already exist.
    void put16(size_t o, uint16_t v) {
        out_[o] = static_cast<uint8_t>(v);
        out_[o + 1] = static_cast<uint8_t>(v >> 8);
    }
    void put32(size_t o, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_[o + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    void append16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void append32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Returns where the string starts; a zero unit ends it. Two characters take 6 bytes, and an
    // empty string still takes 2.
    uint32_t append_string(const std::u16string& s) {
        auto offset = static_cast<uint32_t>(out_.size());
        for (char16_t c : s)
            append16(c);
        append16(0);
        return offset;
    }
    // Repeated strings share one offset. Strings for 16-bit references must pass through here
    // before the limit check in run().
    uint32_t short_string(const std::u16string& s) {
        auto it = strings_.find(s);
        if (it != strings_.end())
            return it->second;
        uint32_t o = append_string(s);
        strings_[s] = o;
        return o;
    }
    // at() throws if the first pass did not intern the string, so a new 16-bit reference needs a
    // matching short_string call there.
    uint16_t short_offset(const std::u16string& s) const {
        return static_cast<uint16_t>(strings_.at(s));
    }
    // Serves node names, whose 32-bit offsets may lie beyond the first 64 KiB. A name already
    // interned as a short string is reused.
    uint32_t long_string(const std::u16string& s) {
        auto it = strings_.find(s);
        if (it != strings_.end())
            return it->second;
        uint32_t o = append_string(s);
        strings_[s] = o;
        return o;
    }

    // The six arrays of a node; returns the (begin, end) pairs.
    std::vector<uint32_t> arrays(const Node& n) {
        std::vector<uint32_t> ranges;
        // The index is the numeric PropertyType, so the position of a pair tells its type. A type
        // without properties gives equal begin and end.
        for (size_t t = 0; t < skinner::kPropertyTypeCount; ++t) {
            std::vector<const Property*> props;
            for (const Property& p : n.properties) {
                if (static_cast<size_t>(p.type) == t)
                    props.push_back(&p);
            }
            std::sort(props.begin(), props.end(),
                      [](const Property* a, const Property* b) { return a->name < b->name; });
            ranges.push_back(static_cast<uint32_t>(out_.size()));
            for (const Property* p : props)
                entry(*p);
            ranges.push_back(static_cast<uint32_t>(out_.size()));
        }
        return ranges;
    }

    // Entry sizes are fixed per type, name offset included: integer and font 8 bytes, point and
    // color 6, string 4, picture 20. A range divided by that size gives the number of entries.
    void entry(const Property& p) {
        append16(short_offset(p.name));
        switch (p.type) {
            case PropertyType::kInteger:
                append16(0);
                append32(static_cast<uint32_t>(p.integer));
                break;
            case PropertyType::kPoint:
                append16(static_cast<uint16_t>(p.x));
                append16(static_cast<uint16_t>(p.y));
                break;
            case PropertyType::kString:
                append16(short_offset(p.text));
                break;
            case PropertyType::kPicture: {
                const auto& e = p.picture;
                for (uint16_t v : {e.left, e.top, e.inner_left, e.inner_top, e.inner_right,
                                   e.inner_bottom, e.right, e.bottom}) {
                    append16(v);
                }
                out_.push_back(e.picture_index);
                out_.push_back(e.stretch);
                break;
            }
            case PropertyType::kColor:
                for (uint8_t v : {p.color.r, p.color.g, p.color.b, p.color.a})
                    out_.push_back(v);
                break;
            case PropertyType::kFont:
                append16(0);
                append32(static_cast<uint32_t>(p.integer));
                break;
        }
    }

    uint32_t node_record(const Node& n, uint32_t left, uint32_t right) {
        uint32_t name = long_string(n.name);
        // Name and arrays are appended before the offset is taken, so the record itself is
        // contiguous. With six types it has 3 + 12 values of 4 bytes, 60 bytes in all.
        std::vector<uint32_t> ranges = arrays(n);
        auto offset = static_cast<uint32_t>(out_.size());
        append32(left);
        append32(right);
        append32(name);
        for (uint32_t r : ranges)
            append32(r);
        return offset;
    }

    // A balanced tree over sorted nodes [lo, hi); children are written before their parent.
    uint32_t tree(const std::vector<std::reference_wrapper<const Node>>& nodes, size_t lo,
                  size_t hi) {
        // 0 stands for no child. It cannot be a real record, because the header sits there.
        if (lo >= hi)
            return 0;
        // Four nodes give mid 2: indices 0 and 1 go left, 3 goes right, and 2 becomes the parent.
        size_t mid = lo + (hi - lo) / 2;
        uint32_t left = tree(nodes, lo, mid);
        uint32_t right = tree(nodes, mid + 1, hi);
        return node_record(nodes[mid], left, right);
    }

    uint32_t tree(const std::vector<std::reference_wrapper<const Form>>& forms, size_t lo,
                  size_t hi) {
        if (lo >= hi)
            return 0;
        size_t mid = lo + (hi - lo) / 2;
        uint32_t left = tree(forms, lo, mid);
        uint32_t right = tree(forms, mid + 1, hi);
        const Form& f = forms[mid];
        auto controls = sorted(f.controls);
        uint32_t controls_root = tree(controls, 0, controls.size());
        uint32_t offset = node_record(f, left, right);
        // These fields must follow the node record directly, which is why the control tree is
        // written before it and nothing else may be appended in between.
        append32(controls_root);
        append32(static_cast<uint32_t>(f.creation.size()));
        for (const CreationEntry& c : f.creation) {
            append16(short_offset(c.control));
            append16(short_offset(c.kind));
        }
        return offset;
    }

    const Skin& skin_;
    std::vector<uint8_t>& out_;
    Error& error_;
    std::map<std::u16string, uint32_t> strings_;
};

}  // namespace

bool compile_skin(const Skin& skin, std::vector<uint8_t>& out, Error& error) {
    return Writer(skin, out, error).run();
}

}  // namespace skinc
