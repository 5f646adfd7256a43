/*
 * Serves menu bars, menus and pictures by resource number, from byte tables below and from the
 * embedded image list. A menu id first selects raw bytes, and an unknown id gives an empty span
 * that menu_bar and menu turn into nullopt. Known bytes go through a Reader, a forward-only cursor
 * whose failed reads make the parsers give up the whole result. Pictures take a separate path:
 * find_image picks the entry and decode hands its BMP bytes to the platform. The tables are
 * constant and each parse has its own Reader, so no state is shared between calls.
 */
#include "resources/resources.h"

#include <string>

#include "platform/backend.h"
#include "platform/bmp.h"
#include "resources/embedded_images.h"

namespace resources {

namespace {

// clang-format off
// Little-endian 16-bit words.
#define W(v) static_cast<uint8_t>((v) & 0xFF), static_cast<uint8_t>(((v) >> 8) & 0xFF)

// Toolbar mode: one placeholder button "Empty" (command 40011) over menu <id>.
#define TOOLBAR_BAR(id) \
    {W(id), W(1), W(0xFFFE), W(40011), W(0x0004), W(0x0010), 'E', 'm', 'p', 't', 'y', 0, 0, 0, 0}
// Soft-key mode: two placeholder buttons (40000, and 40001 dropping down submenu 0).
#define SOFTKEY_BAR(id)                                                                      \
    {W(id),     W(2),      W(0xFFFE), W(40000), W(0x0004), W(0x0010), W(103), W(0), W(0xFFFF), \
     W(0xFFFE), W(40001), W(0x0004), W(0x0018), W(104),    W(0),      W(0)}

// Rows follow the order of kToolbarMenuBars, because slot_of's result indexes them. The three zero
// bytes after the label's terminator matter: with them 17 bytes follow the header, without them
// 14, which parse_menu_bar would take for one seven-word button.
const uint8_t kToolbarBarData[5][21] = {TOOLBAR_BAR(117), TOOLBAR_BAR(118), TOOLBAR_BAR(119),
                                        TOOLBAR_BAR(120), TOOLBAR_BAR(121)};
// Rows follow the order of kSoftKeyMenuBars. After the 4-byte header 28 bytes remain, which is 2 *
// 14, so parse_menu_bar picks the seven-word form.
const uint8_t kSoftKeyBarData[5][32] = {SOFTKEY_BAR(1117), SOFTKEY_BAR(1118), SOFTKEY_BAR(1119),
                                        SOFTKEY_BAR(1120), SOFTKEY_BAR(1121)};

// Menu templates: header (version 0, offset 0); item flags 0x80 end the level, 0x10 a popup.
const uint8_t kToolbarMenu[] = {W(0), W(0), W(0x80), W(40011), W('E'), W('m'), W('p'), W('t'),
                                W('y'), W(0)};
// 0x90 is popup and end together: the popup is the last item of the top level, but its own items
// still follow. The 0x80 on "New" then closes the inner level.
const uint8_t kSoftKeyMenu[] = {W(0),   W(0),   W(0x90), W('M'),   W('e'), W('n'), W('u'), W(0),
                                W(0x80), W(40002), W('N'), W('e'), W('w'), W(0)};

#undef SOFTKEY_BAR
#undef TOOLBAR_BAR
#undef W
// clang-format on

constexpr uint16_t kMenuPopup = 0x10;
constexpr uint16_t kMenuEnd = 0x80;

// Gives the position of id in ids, which doubles as the row in the matching data table: 119 gives
// 2 in kToolbarMenuBars. -1 means not found.
int slot_of(uint32_t id, const uint32_t (&ids)[5]) {
    for (int i = 0; i < 5; ++i) {
        if (ids[i] == id)
            return i;
    }
    return -1;
}

class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}
    bool word(uint32_t& out) {
        // A single leftover byte is not a word: the read fails and leaves both out and the
        // position unchanged.
        if (pos_ + 2 > data_.size())
            return false;
        out = static_cast<uint32_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    // Appends to out up to the zero word, which is consumed but not stored. If the data ends first
    // the result is false, and out keeps what was read so far.
    bool wide_text(std::wstring& out) {
        uint32_t c = 0;
        while (word(c)) {
            if (c == 0)
                return true;
            out += static_cast<wchar_t>(c);
        }
        return false;
    }
    bool narrow_text(std::wstring& out) {
        while (pos_ < data_.size()) {
            const uint8_t c = data_[pos_++];
            if (c == 0)
                return true;
            out += static_cast<wchar_t>(c);
        }
        return false;
    }
    // Cannot wrap below zero, as the reads advance pos_ only within the data.
    size_t left() const { return data_.size() - pos_; }
    bool only_padding_left() const {
        if (left() > 3)
            return false;
        for (size_t i = pos_; i < data_.size(); ++i) {
            if (data_[i] != 0)
                return false;
        }
        return true;
    }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// Reads items into menu until one carries the end flag, calling itself for each popup. Data that
// stops before an end flag fails at the next read.
bool parse_menu_level(Reader& in, platform::shell::PopupMenu& menu, int depth) {
    // Limits the recursion that the input can cause: depths 0 to 8 are accepted, a deeper popup
    // fails the whole parse.
    if (depth > 8)
        return false;
    for (;;) {
        uint32_t flags = 0;
        if (!in.word(flags))
            return false;
        if ((flags & kMenuPopup) != 0) {
            std::wstring text;
            if (!in.wide_text(text))
                return false;
            if (!parse_menu_level(in, menu.append_submenu(text, 0), depth + 1))
                return false;
        } else {
            uint32_t command = 0;
            std::wstring text;
            if (!in.word(command) || !in.wide_text(text))
                return false;
            menu.append_command(text, 0, command);
        }
        // Tested after the item is handled, since the last item of a level carries the flag
        // itself; for a popup its whole submenu has been read by now.
        if ((flags & kMenuEnd) != 0)
            return true;
    }
}

// The kind must match as well as the id, because icon sizes and bitmap numbers are separate
// numberings. The first match wins.
const EmbeddedImage* find_image(ImageKind kind, uint32_t id) {
    for (const EmbeddedImage& image : embedded_images()) {
        if (image.kind == kind && image.id == id)
            return &image;
    }
    return nullptr;
}

std::optional<platform::Bitmap> decode(const EmbeddedImage* image) {
    if (image == nullptr)
        return std::nullopt;
    return platform::decode_bmp(image->data, image->size);
}

}  // namespace

std::span<const uint8_t> menu_bar_data(uint32_t id) {
    if (int i = slot_of(id, kToolbarMenuBars); i >= 0)
        return kToolbarBarData[i];
    if (int i = slot_of(id, kSoftKeyMenuBars); i >= 0)
        return kSoftKeyBarData[i];
    return {};
}

std::optional<platform::shell::MenuBarTemplate> parse_menu_bar(std::span<const uint8_t> data) {
    Reader in(data);
    platform::shell::MenuBarTemplate bar;
    uint32_t count = 0;
    if (!in.word(bar.menu_id) || !in.word(count) || count > 64)
        return std::nullopt;
    // Buttons either name a string and a submenu (seven words each) or carry their label as
    // narrow text after four words.
    const bool with_strings = in.left() == size_t{count} * 14;
    // With a count of 0 the loop is skipped and the result has no buttons, provided at most three
    // zero bytes follow the header.
    for (uint32_t i = 0; i < count; ++i) {
        platform::shell::MenuBarButtonTemplate button;
        uint32_t image = 0, state = 0, style = 0;
        if (!in.word(image) || !in.word(button.command) || !in.word(state) || !in.word(style)) {
            return std::nullopt;
        }
        // Both 0xFFFE and 0xFFFF mean no image; smaller values are kept as the image index.
        button.image = image >= 0xFFFE ? platform::shell::kImageNone : static_cast<int32_t>(image);
        button.state = static_cast<uint8_t>(state);
        button.style = static_cast<uint8_t>(style);
        if (with_strings) {
            uint32_t reserved = 0, submenu = 0;
            if (!in.word(button.string_id) || !in.word(reserved) || !in.word(submenu)) {
                return std::nullopt;
            }
            // 0xFFFF marks a button without a submenu and becomes -1, so that 0 stays usable as
            // the first submenu.
            button.submenu = submenu == 0xFFFF ? -1 : static_cast<int32_t>(submenu);
        } else if (!in.narrow_text(button.text)) {
            return std::nullopt;
        }
        bar.buttons.push_back(std::move(button));
    }
    // After narrow labels only a few bytes of zero padding may follow.
    if (!with_strings && !in.only_padding_left())
        return std::nullopt;
    return bar;
}

std::optional<platform::shell::MenuBarTemplate> menu_bar(uint32_t id) {
    const auto data = menu_bar_data(id);
    if (data.empty())
        return std::nullopt;
    return parse_menu_bar(data);
}

std::span<const uint8_t> menu_data(uint32_t id) {
    // All five ids of a mode share one menu, so only membership counts here, not the slot.
    if (slot_of(id, kToolbarMenuBars) >= 0)
        return kToolbarMenu;
    if (slot_of(id, kSoftKeyMenuBars) >= 0)
        return kSoftKeyMenu;
    return {};
}

std::optional<platform::shell::PopupMenu> parse_menu(std::span<const uint8_t> data) {
    Reader in(data);
    uint32_t version = 0, offset = 0;
    if (!in.word(version) || !in.word(offset) || version != 0 || offset != 0)
        return std::nullopt;
    platform::shell::PopupMenu menu;
    // A failure drops the partly filled menu. Bytes after the item that ends the top level are not
    // looked at.
    if (!parse_menu_level(in, menu, 0))
        return std::nullopt;
    return menu;
}

std::optional<platform::shell::PopupMenu> menu(uint32_t id) {
    const auto data = menu_data(id);
    if (data.empty())
        return std::nullopt;
    return parse_menu(data);
}

std::optional<platform::Bitmap> load_bitmap(uint32_t id) {
    return decode(find_image(ImageKind::Bitmap, id));
}

std::optional<platform::Bitmap> application_icon(int32_t size) {
    // Rejected before the cast, which would turn -1 into 4294967295. Other sizes need an exact
    // match among the embedded icons; nothing is scaled.
    if (size <= 0)
        return std::nullopt;
    return decode(find_image(ImageKind::Icon, static_cast<uint32_t>(size)));
}

// Relies on kIconSizes being sorted largest first. If that image is absent or does not decode, the
// desktop icon is left as it was.
void install_desktop_icon() {
    if (const auto icon = application_icon(kIconSizes[0]))
        platform::set_desktop_icon(*icon);
}

uint32_t high_resolution_aware() {
    return 1;
}

}  // namespace resources
