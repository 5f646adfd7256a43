/*
 * Makes fonts from skin descriptions, shares them through a cache, and draws and measures single
 * lines of text with them. A Font refers to a cache entry, and handle_of takes the platform handle
 * out of it, giving null both for an empty Font and for one that could not be created. draw_text
 * turns away the empty Font alone, so a failed one still draws. draw_text_fitted measures first,
 * shortens the text if it must and then hands over to draw_text.
 */
#include "skin/font.h"

#include <algorithm>

#include "platform/device.h"
#include "runtime/log.h"
#include "skin/canvas.h"

namespace skinner {

namespace {

constexpr size_t kMaxFaceLength = 31;
// Taller than any phone screen at any skin scale, and a glyph of it is still a few megabytes.
constexpr int64_t kMaxHeight = 2048;
constexpr wchar_t kEllipsis[] = L"\u2026";

uint32_t text_format(int32_t horizontal, int32_t vertical) {
    uint32_t format = platform::kTextSingleLine;
    if (horizontal == kAlignCenter)
        format |= platform::kTextCenter;
    if (horizontal == kAlignRight)
        format |= platform::kTextRight;
    if (vertical == kAlignVCenter)
        format |= platform::kTextVCenter;
    if (vertical == kAlignBottom)
        format |= platform::kTextBottom;
    return format;
}

const platform::Font* handle_of(const Font& font) {
    const FontRep* rep = font.rep();
    return rep != nullptr ? rep->handle() : nullptr;
}

int32_t width_of(const platform::Font* handle, std::wstring_view text) {
    return platform::measure_text(handle, text, platform::kTextVCenter).cx;
}

}  // namespace

FontRep::FontRep(const FontDesc& desc) {
    // Sizes are points at 96 dpi whatever the screen says; the dpi is only logged. A skin may
    // ask for any size, so the height is computed wide (from a product held below 2^40, far past
    // any height kept) and kept to what a screen can show.
    const int64_t points =
        std::clamp<int64_t>(int64_t{desc.size} * desc.scale, -(int64_t{1} << 40), int64_t{1} << 40);
    // Size 12 at scale 1 gives -(12 * 96) / 72 = -16; size 10 gives -13, cut from -13.33 towards
    // zero.
    spec_.height = static_cast<int32_t>(std::clamp(-(points * 96) / 72, -kMaxHeight, kMaxHeight));
    spec_.weight = desc.bold ? 700 : 400;
    spec_.italic = desc.italic;
    spec_.underline = desc.underline;
    spec_.face = desc.face.substr(0, kMaxFaceLength);
    os::get_log() << "dpiy=" << platform::device_profile().dpi
                  << " log_font.lfHeight=" << spec_.height << "}" << liba::endl;
    // A failure is only logged: the entry remains with a null handle, and fonts sharing it do not
    // try again.
    handle_ = platform::create_font(spec_);
    if (!handle_)
        os::get_log() << "ERROR: FontRep::FontRep() Failed to create font" << liba::endl;
}

// FontRep can be neither copied nor moved, so the lambda must return a fresh temporary, which is
// built in place.
Font::Font(const FontDesc& desc)
    : entry_(Cache::acquire(desc, [](const FontDesc& d) { return FontRep(d); })) {}

const FontRep* Font::rep() const {
    return entry_.get() ? &entry_.get()->value : nullptr;
}

const FontDesc* Font::desc() const {
    return entry_.get() ? &entry_.get()->key : nullptr;
}

size_t Font::cache_entry_count() {
    return Cache::entry_count();
}

int32_t Font::cache_use_count(const FontDesc& desc) {
    return Cache::use_count(desc);
}

void draw_text(const Font& font, CanvasImpl& canvas, Color colour, const std::wstring& text,
               Point position, Point size, int32_t horizontal, int32_t vertical) {
    if (font.is_empty())
        return;
    const platform::Rect rect{position.x, position.y, position.x + size.x, position.y + size.y};
    platform::draw_text(canvas.dc(), handle_of(font), text, rect, colour.to_pixel(),
                        text_format(horizontal, vertical));
}

Point measure_text(const Font& font, const std::wstring& text) {
    const platform::Size s = platform::measure_text(handle_of(font), text, platform::kTextVCenter);
    return Point{s.cx, s.cy};
}

void draw_text_fitted(const Font& font, CanvasImpl& canvas, Color colour, const std::wstring& text,
                      Point position, Point size, int32_t horizontal, int32_t vertical) {
    const platform::Font* handle = handle_of(font);
    if (text.empty() || width_of(handle, text) <= size.x) {
        draw_text(font, canvas, colour, text, position, size, horizontal, vertical);
        return;
    }
    const int32_t ellipsis = width_of(handle, kEllipsis);
    size_t low = 0, high = text.size();
    // Halves the range between low, the longest start taken as fitting, and high, one that does
    // not. With five 10-pixel characters, a 10-pixel ellipsis and 35 pixels of room, 2 fits (30),
    // 3 does not (40), and the search ends at 2 when the middle stops moving.
    while (true) {
        const size_t middle = (low + high) / 2;
        if (width_of(handle, std::wstring_view(text).substr(0, middle)) + ellipsis < size.x) {
            if (middle == low)
                break;
            low = middle;
        } else {
            // This holds only once high has dropped to 0, when the ellipsis by itself does not
            // fit; low is 0 then too, so the ellipsis is drawn alone.
            if (middle == high)
                break;
            high = middle;
        }
    }
    draw_text(font, canvas, colour, text.substr(0, low) + kEllipsis, position, size, horizontal,
              vertical);
}

}  // namespace skinner
