#pragma once
// Fonts and single-line text, drawn with FreeType from faces that fontconfig finds and placed by
// HarfBuzz (the face's advances and kerning, at sub-pixel positions). "Tahoma" comes from the
// wine fonts folder, which is added to the program's font set; a face that is not installed
// falls back to "DejaVu Sans". Glyphs a face lacks are taken from the fallback. Tahoma and
// DejaVu Sans are taken from where Debian installs them; fontconfig's configuration is read
// only when another face is asked for, or when their files are elsewhere.
//
// Threads: any thread may create, measure and draw; the FreeType state is serialised inside.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/draw_context.h"
#include "platform/geometry.h"

namespace platform {

// What a font is made from, as the phone's logical font described it.
struct FontSpec {
    // Negative: the character (em) height in pixels; positive: the cell height (ascent plus
    // descent); 0: a default of 16 pixels em height.
    int32_t height = 0;
    int32_t weight = 400;  // 700 and above is bold
    bool italic = false;
    bool underline = false;
    std::wstring face = L"Tahoma";  // empty: the system face, Tahoma
};

// One face at one size with its glyph cache. Bold and italic are synthesised when the face
// has no such variant. Fonts come only from create_font (no other subclasses).
class Font {
public:
    virtual ~Font() = default;
    // The face file actually used (for tests and diagnostics).
    virtual std::string file() const = 0;
    virtual int32_t ascent() const = 0;
    virtual int32_t descent() const = 0;
    // ascent + descent: the height of one line of text.
    int32_t line_height() const { return ascent() + descent(); }
};

// nullptr when not even the fallback face can be loaded.
std::unique_ptr<Font> create_font(const FontSpec& spec);

// Tahoma at 13 pixels, used wherever no font is given.
const Font& default_font();

// Layout flags of draw_text and measure_text, combined with |.
enum TextFormat : uint32_t {
    kTextLeft = 0,
    kTextCenter = 1,
    kTextRight = 2,
    kTextTop = 0,
    kTextVCenter = 4,
    kTextBottom = 8,
    // One line: line breaks are drawn as glyphs, vertical alignment applies.
    kTextSingleLine = 0x20,
    // Draws outside the rectangle too (still inside the context's clip).
    kTextNoClip = 0x100,
};

// Width of the widest line and height of all lines (lines split at '\n' unless single-line);
// an empty text is 0 wide and one line high. A null font means default_font().
Size measure_text(const Font* font, std::wstring_view text, uint32_t format = kTextSingleLine);

// Draws text inside rect with the alignment flags, in colour, over a transparent background
// (glyph edges are blended with what is there). Ampersands are ordinary characters.
// Vertical alignment applies to single-line text only; multi-line text starts at the top.
void draw_text(DrawContext& dc, const Font* font, std::wstring_view text, const Rect& rect,
               Pixel colour, uint32_t format);

// Whether this process has read fontconfig's configuration (tests, diagnostics).
bool fontconfig_loaded();
// The file fontconfig matches for the face and style, reading its configuration; empty when it
// has no outline face of that family (tests compare the files found without it).
std::string fontconfig_font_file(std::wstring_view face, bool bold, bool italic);

}  // namespace platform
