// Letter spacing of small text against FreeType's own layout of the same face: unhinted
// outlines at the exact positions of the face's advances and kerning (kerning read by
// HarfBuzz over FreeType, as FreeType reads only the old kern table).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/text_encoding.h"
#include "tests/support/case_name.h"

namespace {

using platform::Bitmap;
using platform::DrawContext;
using platform::Rect;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kCanvasWidth = 800;
constexpr int32_t kCanvasHeight = 48;
constexpr int32_t kLeft = 10;

// A font of the shipped skins at one of the sizes they use it in.
struct SkinFont {
    const char* name;
    int32_t points;
    bool bold;
    bool italic;
};

// Pixels of a skin's font size at scale 1 (the 176 x 220 and 240 x 320 forms), as the skin
// engine turns points into a font height.
int32_t em_pixels(int32_t points) {
    return points * 96 / 72;
}

// The smallest size of each font of the skins.
const SkinFont kSmallest[] = {
    {"Tahoma6pt", 6, false, false},
    {"TahomaBold7pt", 7, true, false},
    {"TahomaItalic9pt", 9, false, true},
};

// Every font and size of the skins.
const SkinFont kSkinFonts[] = {
    {"Tahoma6pt", 6, false, false},      {"Tahoma7pt", 7, false, false},
    {"Tahoma8pt", 8, false, false},      {"Tahoma9pt", 9, false, false},
    {"TahomaBold7pt", 7, true, false},   {"TahomaBold8pt", 8, true, false},
    {"TahomaBold9pt", 9, true, false},   {"TahomaBold10pt", 10, true, false},
    {"TahomaBold12pt", 12, true, false}, {"TahomaBold13pt", 13, true, false},
    {"TahomaBold15pt", 15, true, false}, {"TahomaBold20pt", 20, true, false},
    {"TahomaItalic9pt", 9, false, true}, {"TahomaItalic11pt", 11, false, true},
};

// Texts of the forms at 176 x 220 and 240 x 320: words, and phrases with spaces.
const std::vector<std::wstring> kTexts = {
    L"Tempo",
    L"Measure",
    L"Volume",
    L"Metronome",
    L"Moderato",
    L"Громкость",
    L"Размер",
    L"Темп",
    L"Allegro",
    L"Compact",
    L"Classic",
    L"Tap here to set the tempo",
    L"Стучите здесь, чтобы задать темп",
};

// How far ink reaches into the columns of one letter: edges measured to a fraction of a pixel
// from the coverage of the outermost columns, the same way for both layouts.
struct InkSpan {
    double left = 0;
    double right = 0;
};

// column_ink[c]: the strongest coverage (0..1) in column c.
InkSpan span_of(const std::vector<double>& column_ink, int32_t origin) {
    int32_t first = -1, last = -1;
    for (int32_t c = 0; c < static_cast<int32_t>(column_ink.size()); ++c) {
        if (column_ink[c] <= 0)
            continue;
        if (first < 0)
            first = c;
        last = c;
    }
    EXPECT_GE(first, 0) << "a letter without ink";
    if (first < 0)
        return {};
    return {origin + first + 1 - column_ink[first], origin + last + column_ink[last]};
}

// The ink of each character of text as draw_text places it: the columns that drawing the text
// up to that character changes over drawing it up to the character before.
std::vector<InkSpan> drawn_letters(const platform::Font& font, const std::wstring& text) {
    auto draw = [&](size_t length) {
        Bitmap b(kCanvasWidth, kCanvasHeight, kWhite);
        DrawContext dc(&b);
        platform::draw_text(dc, &font, std::wstring_view(text).substr(0, length),
                            Rect{kLeft, 0, kCanvasWidth, kCanvasHeight}, 0,
                            platform::kTextSingleLine);
        return b;
    };
    std::vector<InkSpan> spans;
    Bitmap before = draw(0);
    for (size_t i = 0; i < text.size(); ++i) {
        Bitmap after = draw(i + 1);
        std::vector<double> column_ink(kCanvasWidth, 0.0);
        for (int32_t y = 0; y < kCanvasHeight; ++y) {
            for (int32_t x = 0; x < kCanvasWidth; ++x) {
                const int32_t added = static_cast<int32_t>(before.at(x, y) & 0xFF) -
                                      static_cast<int32_t>(after.at(x, y) & 0xFF);
                column_ink[x] = std::max(column_ink[x], added / 255.0);
            }
        }
        spans.push_back(text[i] == L' ' ? InkSpan{} : span_of(column_ink, 0));
        before = std::move(after);
    }
    return spans;
}

// FreeType's layout of the font's own face file.
class FreeTypeLayout {
public:
    FreeTypeLayout(const std::string& file, int32_t em, bool bold, bool italic)
        : bold_(bold), italic_(italic) {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, file.c_str(), 0, &face_), 0) << file;
        FT_Set_Char_Size(face_, 0, em * 64, 72, 72);
        shaper_ = hb_ft_font_create_referenced(face_);
        hb_ft_font_set_load_flags(shaper_, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    }
    ~FreeTypeLayout() {
        hb_font_destroy(shaper_);
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    std::vector<InkSpan> letters(const std::wstring& text) {
        hb_buffer_t* buffer = hb_buffer_create();
        const std::string utf8 = platform::wide_to_utf8(text);
        hb_buffer_add_utf8(buffer, utf8.c_str(), static_cast<int>(utf8.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(shaper_, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        EXPECT_EQ(count, text.size()) << "one glyph per character";
        std::vector<InkSpan> spans;
        FT_Pos pen = kLeft * 64;
        for (unsigned i = 0; i < count && i < text.size(); ++i) {
            spans.push_back(text[i] == L' '
                                ? InkSpan{}
                                : glyph_span(infos[i].codepoint, pen + positions[i].x_offset));
            pen += positions[i].x_advance;
        }
        hb_buffer_destroy(buffer);
        return spans;
    }

private:
    InkSpan glyph_span(FT_UInt index, FT_Pos x) {
        EXPECT_EQ(FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        FT_GlyphSlot slot = face_->glyph;
        // What the face itself lacks, FreeType's own synthesis makes up.
        if (italic_ && (face_->style_flags & FT_STYLE_FLAG_ITALIC) == 0)
            FT_GlyphSlot_Oblique(slot);
        if (bold_ && (face_->style_flags & FT_STYLE_FLAG_BOLD) == 0)
            FT_GlyphSlot_Embolden(slot);
        FT_Outline_Translate(&slot->outline, x & 63, 0);
        EXPECT_EQ(FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bm = slot->bitmap;
        std::vector<double> column_ink(bm.width, 0.0);
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned c = 0; c < bm.width; ++c)
                column_ink[c] = std::max(column_ink[c], bm.buffer[y * bm.pitch + c] / 255.0);
        return span_of(column_ink, static_cast<int32_t>(x >> 6) + slot->bitmap_left);
    }

    bool bold_;
    bool italic_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t* shaper_ = nullptr;
};

class TextSpacing : public testing::TestWithParam<SkinFont> {
protected:
    void SetUp() override {
        const SkinFont& f = GetParam();
        platform::FontSpec spec;
        spec.height = -em_pixels(f.points);
        spec.weight = f.bold ? 700 : 400;
        spec.italic = f.italic;
        font_ = platform::create_font(spec);
        ASSERT_NE(font_, nullptr);
        reference_ =
            std::make_unique<FreeTypeLayout>(font_->file(), em_pixels(f.points), f.bold, f.italic);
    }

    std::unique_ptr<platform::Font> font_;
    std::unique_ptr<FreeTypeLayout> reference_;
};

std::string narrow(const std::wstring& text) {
    return platform::wide_to_utf8(text);
}

using SmallestText = TextSpacing;
using SkinText = TextSpacing;

TEST_P(SmallestText, GapsBetweenLettersFollowFreeTypesLayout) {
    for (const std::wstring& text : kTexts) {
        const std::vector<InkSpan> drawn = drawn_letters(*font_, text);
        const std::vector<InkSpan> ideal = reference_->letters(text);
        ASSERT_EQ(drawn.size(), ideal.size());
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == L' ' || text[i + 1] == L' ')
                continue;
            const double drawn_gap = drawn[i + 1].left - drawn[i].right;
            const double ideal_gap = ideal[i + 1].left - ideal[i].right;
            EXPECT_NEAR(drawn_gap, ideal_gap, 1.0)
                << "between '" << narrow(text.substr(i, 1)) << "' and '"
                << narrow(text.substr(i + 1, 1)) << "' of \"" << narrow(text) << "\"";
        }
    }
}

// A space only a fraction of a pixel wider than the gaps inside words does not read as one.
TEST_P(SkinText, ASpaceIsAPixelWiderThanAnyGapInsideAWord) {
    double widest_inside = -100, narrowest_space = 100;
    std::string widest_at, narrowest_at;
    for (const std::wstring& text : kTexts) {
        const std::vector<InkSpan> drawn = drawn_letters(*font_, text);
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == L' ')
                continue;
            const bool space = text[i + 1] == L' ';
            const size_t next = space ? i + 2 : i + 1;
            const double gap = drawn[next].left - drawn[i].right;
            const std::string at = "\"" + narrow(text.substr(i, next - i + 1)) + "\"";
            if (space && gap < narrowest_space) {
                narrowest_space = gap;
                narrowest_at = at;
            } else if (!space && gap > widest_inside) {
                widest_inside = gap;
                widest_at = at;
            }
        }
    }
    EXPECT_GE(narrowest_space, widest_inside + 1.0)
        << "space at " << narrowest_at << ", gap inside a word at " << widest_at;
}

INSTANTIATE_TEST_SUITE_P(SkinFonts, SmallestText, testing::ValuesIn(kSmallest),
                         test_support::CaseName{});
INSTANTIATE_TEST_SUITE_P(SkinFonts, SkinText, testing::ValuesIn(kSkinFonts),
                         test_support::CaseName{});

// The room a letter leaves before and after its ink, as drawn: from the pen to the ink, and
// from the ink to the next letter's pen (the advance measured over a row of the letter).
struct Bearings {
    double left = 0;
    double right = 0;
};

Bearings bearings_of(const platform::Font& font, wchar_t letter) {
    constexpr int kCopies = 6;
    const std::vector<InkSpan> row = drawn_letters(font, std::wstring(kCopies, letter));
    const double advance = (row[kCopies - 1].left - row[0].left) / (kCopies - 1);
    const double left = row[0].left - kLeft;
    return {left, advance - left - (row[0].right - row[0].left)};
}

// Wine's Tahoma Bold has the regular outlines in bold advances: a letter has to sit in the
// middle of its wider advance, or all the extra room opens after it ("Тем п", "4/ 4").
TEST(TextSpacingBold, LettersSitInTheMiddleOfTheirBoldAdvance) {
    auto make = [](int32_t weight) {
        platform::FontSpec spec;
        spec.height = -em_pixels(13);
        spec.weight = weight;
        return platform::create_font(spec);
    };
    auto regular = make(400), bold = make(700);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    for (const wchar_t letter : std::wstring(L"/4mм")) {
        const Bearings r = bearings_of(*regular, letter);
        const Bearings b = bearings_of(*bold, letter);
        EXPECT_NEAR(b.right - b.left, r.right - r.left, 0.5)
            << "'" << narrow(std::wstring(1, letter)) << "'";
    }
}

// The tables above hold every font and size the shipped skins use, and the smallest of each.
TEST(TextSpacingFonts, TheCasesAreTheFontsOfTheSkins) {
    std::set<std::string> used;               // "points bold italic face"
    std::map<std::string, int32_t> smallest;  // "bold italic face" -> points
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(METRONOME_SOURCE_DIR "/skins")) {
        if (entry.path().extension() != ".skinsrc")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            // font "8 1 0 0 Tahoma" or font Normal = "8 1 0 0 Tahoma"
            std::istringstream words(line);
            std::string keyword;
            const size_t open = line.find('"');
            const size_t close = line.rfind('"');
            if (!(words >> keyword) || keyword != "font" || open == std::string::npos ||
                close <= open)
                continue;
            std::istringstream fields(line.substr(open + 1, close - open - 1));
            int32_t points = 0, bold = 0, italic = 0, underline = 0;
            std::string face;
            ASSERT_TRUE(fields >> points >> bold >> italic >> underline) << line;
            std::getline(fields >> std::ws, face);
            const std::string font =
                std::to_string(bold) + " " + std::to_string(italic) + " " + face;
            used.insert(std::to_string(points) + " " + font);
            auto [it, added] = smallest.emplace(font, points);
            if (!added)
                it->second = std::min(it->second, points);
        }
    }
    auto font_of = [](const SkinFont& f) {
        return std::string(f.bold ? "1" : "0") + (f.italic ? " 1" : " 0") + " Tahoma";
    };
    std::set<std::string> cases;
    for (const SkinFont& f : kSkinFonts)
        cases.insert(std::to_string(f.points) + " " + font_of(f));
    EXPECT_EQ(used, cases);
    std::map<std::string, int32_t> smallest_cases;
    for (const SkinFont& f : kSmallest)
        smallest_cases[font_of(f)] = f.points;
    EXPECT_EQ(smallest, smallest_cases);
}

}  // namespace
