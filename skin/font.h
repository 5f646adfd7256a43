#pragma once
// Skin fonts: descriptions, the shared font cache, and single-line text drawing and measuring.
//
// Fonts are made, copied and destroyed on the user-interface thread; the cache is locked
// anyway so that a test or tool may use it from any single thread.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/geometry.h"
#include "platform/text.h"
#include "skin/color.h"
#include "skin/shared_cache.h"

namespace skinner {

using Point = platform::Point;
class CanvasImpl;

// The key of a font, as a skin describes it.
struct FontDesc {
    int32_t size = 12;  // points
    int32_t scale = 1;  // the skin scale
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::wstring face = L"Tahoma";  // empty: the system face

    // Scale, size, bold, italic, underline (off first), then face in code-unit order.
    friend std::strong_ordering operator<=>(const FontDesc& a, const FontDesc& b) {
        if (auto c = a.scale <=> b.scale; c != 0)
            return c;
        if (auto c = a.size <=> b.size; c != 0)
            return c;
        if (auto c = a.bold <=> b.bold; c != 0)
            return c;
        if (auto c = a.italic <=> b.italic; c != 0)
            return c;
        if (auto c = a.underline <=> b.underline; c != 0)
            return c;
        return a.face.compare(b.face) <=> 0;
    }
    friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

// One font handle made from a description. Height = -(size * scale * 96) / 72, truncated and
// kept within -2048..2048 pixels; weight 700 when bold, 400 otherwise; the face cut to its first
// 31 characters.
class FontRep {
public:
    explicit FontRep(const FontDesc& desc);
    FontRep(const FontRep&) = delete;
    FontRep& operator=(const FontRep&) = delete;

    // nullptr when the font could not be made; text then uses the default font.
    const platform::Font* handle() const { return handle_.get(); }
    const platform::FontSpec& spec() const { return spec_; }

private:
    platform::FontSpec spec_;
    std::unique_ptr<platform::Font> handle_;
};

// A shared reference to a cached FontRep, or none (an empty font).
class Font {
public:
    Font() = default;
    // Finds or creates the cache entry for desc and takes a reference to it.
    explicit Font(const FontDesc& desc);

    bool is_empty() const { return entry_.get() == nullptr; }
    // nullptr for an empty font.
    const FontRep* rep() const;
    const FontDesc* desc() const;

    // How many cache entries exist / how many fonts use the entry for desc (tests).
    static size_t cache_entry_count();
    static int32_t cache_use_count(const FontDesc& desc);

private:
    using Cache = SharedCache<FontDesc, FontRep>;
    Cache::Ref entry_;
};

// Alignment codes as the controls store them.
enum HorizontalAlign : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };
enum VerticalAlign : int32_t { kAlignTop = 0, kAlignVCenter = 1, kAlignBottom = 2 };

// Draws text in one line inside position..position + size (clipped to it and to the canvas).
// An empty font draws nothing. Unknown alignment codes count as left / top.
void draw_text(const Font& font, CanvasImpl& canvas, Color colour, const std::wstring& text,
               Point position, Point size, int32_t horizontal, int32_t vertical);

// (width, height) the text needs in one line; an empty text is 0 wide and one line high.
// The font must not be empty (an empty one measures with the default font).
Point measure_text(const Font& font, const std::wstring& text);

// As draw_text; text wider than the rectangle is cut and ended with U+2026 (the ellipsis
// alone when not even one character fits before it).
void draw_text_fitted(const Font& font, CanvasImpl& canvas, Color colour, const std::wstring& text,
                      Point position, Point size, int32_t horizontal, int32_t vertical);

}  // namespace skinner
