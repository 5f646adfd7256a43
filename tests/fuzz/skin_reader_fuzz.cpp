// libFuzzer target: any bytes given to the skin reader are either refused by validate() or
// walked completely without reading outside them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "skin/skin_reader.h"

using skinner::PropertyType;

namespace {

void read_node(const skinner::SkinReader& r, uint32_t node) {
    for (size_t t = 0; t < skinner::kPropertyTypeCount; ++t) {
        auto type = static_cast<PropertyType>(t);
        for (uint32_t i = 0; i < r.entry_count(node, type) && i < 64; ++i) {
            uint32_t e = r.entry_at(node, type, i);
            std::wstring name = r.entry_name(e);
            r.find_entry(node, type, name);
        }
    }
    r.find_int(node, L"Size");
    r.find_point(node, L"Size");
    r.find_string(node, L"Devices");
    r.find_picture(node, L"Background");
    r.find_color(node, L"Normal");
    r.find_font(node, L"Normal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skinner::SkinReader r(std::span<const uint8_t>(data, size));
    bool valid = r.validate();
    // Lookups must stay inside the data whether or not it is valid.
    r.find_node(r.forms_root(), L"Main");
    r.picture_names();
    r.font_descriptions();
    if (!valid)
        return 0;
    r.walk_preorder(r.forms_root(), [&](uint32_t form) {
        read_node(r, form);
        for (uint32_t i = 0; i < r.control_count(form) && i < 64; ++i)
            r.creation_entry(form, i);
        r.walk_inorder(r.controls_root(form), [&](uint32_t c) { read_node(r, c); });
    });
    r.walk_inorder(r.kinds_root(), [&](uint32_t k) { read_node(r, k); });
    for (const auto& text : r.font_descriptions())
        skinner::parse_font_description(text);
    return 0;
}
