#pragma once
// The in-place reader of a skin file: every lookup works directly on the file's bytes (binary
// search over sorted property arrays, descent of the name-ordered node trees); no parsed copy
// is built. The reader does not own the bytes; they must outlive it.
//
// validate() checks the whole file once (header, every offset and range against the data,
// picture and font indexes against their lists, trees free of cycles). The lookups below
// assume a file that passed it; on a file that did not, they still never read outside the data
// but their answers are meaningless.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "skin/color.h"

namespace skinner {

namespace skin_layout {
constexpr size_t kHeaderSize = 540;
constexpr size_t kMagicOffset = 0;
constexpr size_t kNameOffset = 8;
constexpr size_t kFormsRootOffset = 72;
constexpr size_t kKindsRootOffset = 76;
constexpr size_t kPictureCountOffset = 80;
constexpr size_t kFontCountOffset = 84;
constexpr size_t kStringListOffset = 88;
constexpr size_t kResolutionsOffset = 92;
constexpr size_t kResolutionCount = 32;
constexpr size_t kResolutionSize = 12;
constexpr size_t kDevicesOffset = 476;
constexpr size_t kFixedStringUnits = 32;
constexpr char16_t kMagic[4] = {0x0421, 0x043A, 0x0438, 0x043D};

constexpr size_t kSkinNodeSize = 60;
constexpr size_t kFormNodeSize = 68;  // plus 4 bytes per creation-list entry
constexpr size_t kControlsRootOffset = 60;
constexpr size_t kControlCountOffset = 64;
constexpr size_t kCreationListOffset = 68;
constexpr size_t kShortOffsetLimit = 65536;  // 16-bit name and value offsets reach this far
}  // namespace skin_layout

// The six property arrays of a node, in the order of their ranges in the node.
enum class PropertyType {
    kInteger = 0,
    kPoint = 1,
    kString = 2,
    kPicture = 3,
    kColor = 4,
    kFont = 5
};
constexpr size_t kPropertyTypeCount = 6;
// Entry sizes in bytes, indexed by PropertyType.
constexpr size_t kEntrySize[kPropertyTypeCount] = {8, 6, 4, 20, 6, 8};

struct Resolution {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// A picture property as stored: coordinates at skin scale 1.
struct PictureEntry {
    uint16_t left = 0, top = 0, inner_left = 0, inner_top = 0;
    uint16_t inner_right = 0, inner_bottom = 0, right = 0, bottom = 0;
    uint8_t picture_index = 0;
    uint8_t stretch = 0;
    friend bool operator==(const PictureEntry&, const PictureEntry&) = default;
};

// A font description split into its fields (defaults as an absent field leaves them).
struct FontFields {
    int32_t size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::wstring face = L"Tahoma";
    friend bool operator==(const FontFields&, const FontFields&) = default;
};
// Parses "size bold italic underline face words..." with the skin's lenient rules.
FontFields parse_font_description(std::wstring_view text);

// Ordinal comparison of UTF-16 code units; a prefix sorts first. <0, 0, >0.
int compare_skin_names(std::u16string_view a, std::u16string_view b);

class SkinReader {
public:
    SkinReader() = default;
    explicit SkinReader(std::span<const uint8_t> data) : data_(data) {}

    std::span<const uint8_t> data() const { return data_; }

    // At least a header long, magic right, name and devices well-formed. Reads 540 bytes only.
    bool header_valid() const;
    // header_valid() and every offset, range and index of the file checked against the data.
    bool validate() const;

    std::wstring name() const;
    std::wstring devices() const;
    uint32_t forms_root() const;
    uint32_t kinds_root() const;
    uint32_t picture_count() const;
    uint32_t font_count() const;
    uint32_t string_list() const;
    Resolution resolution(size_t index) const;  // index < 32
    // Picture names, then font descriptions, as the string list holds them.
    std::vector<std::wstring> picture_names() const;
    std::vector<std::wstring> font_descriptions() const;

    // Node offset of the named node in the tree starting at root; 0 when absent.
    uint32_t find_node(uint32_t root, std::wstring_view name) const;
    // Forms-tree order of form selection: node, then left subtree, then right subtree.
    void walk_preorder(uint32_t root, const std::function<void(uint32_t node)>& visit) const;
    // In-order (sorted by name) walk.
    void walk_inorder(uint32_t root, const std::function<void(uint32_t node)>& visit) const;
    std::wstring node_name(uint32_t node) const;
    uint32_t left(uint32_t node) const;
    uint32_t right(uint32_t node) const;

    // Form nodes only.
    uint32_t controls_root(uint32_t form) const;
    uint32_t control_count(uint32_t form) const;
    // (control name, kind name) of creation entry index.
    std::pair<std::wstring, std::wstring> creation_entry(uint32_t form, uint32_t index) const;

    // Offset of the entry named name in the node's array of that type; 0 when absent.
    uint32_t find_entry(uint32_t node, PropertyType type, std::wstring_view name) const;
    // Entry count of an array and the offset of entry i (for listing a node).
    uint32_t entry_count(uint32_t node, PropertyType type) const;
    uint32_t entry_at(uint32_t node, PropertyType type, uint32_t index) const;
    std::wstring entry_name(uint32_t entry) const;

    std::optional<int32_t> find_int(uint32_t node, std::wstring_view name) const;
    std::optional<platform::Point> find_point(uint32_t node, std::wstring_view name) const;
    std::optional<std::wstring> find_string(uint32_t node, std::wstring_view name) const;
    std::optional<PictureEntry> find_picture(uint32_t node, std::wstring_view name) const;
    std::optional<Color> find_color(uint32_t node, std::wstring_view name) const;
    std::optional<uint32_t> find_font(uint32_t node, std::wstring_view name) const;

    // Values of an entry at a known offset.
    int32_t int_value(uint32_t entry) const;
    platform::Point point_value(uint32_t entry) const;
    std::wstring string_value(uint32_t entry) const;
    PictureEntry picture_value(uint32_t entry) const;
    Color color_value(uint32_t entry) const;
    uint32_t font_value(uint32_t entry) const;

    // Raw little-endian reads; 0 beyond the data.
    uint8_t u8(size_t offset) const;
    uint16_t u16(size_t offset) const;
    uint32_t u32(size_t offset) const;
    int32_t i32(size_t offset) const { return static_cast<int32_t>(u32(offset)); }
    // The 0-terminated UTF-16 string at offset, cut at the end of the data.
    size_t string_length(size_t offset) const;
    std::u16string string_units(size_t offset) const;
    std::wstring string_at(size_t offset) const;

private:
    int compare_at(std::wstring_view wanted, size_t offset) const;
    bool fixed_string_ok(size_t offset) const;

    std::span<const uint8_t> data_;
};

// Whether a devices string admits a device: empty admits all, else it must hold "S" on a
// Smartphone and "P" on a Pocket PC.
bool devices_admit(std::wstring_view devices, bool smartphone);

}  // namespace skinner
