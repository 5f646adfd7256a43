#include "platform/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {

namespace {

// The wine package ships Tahoma here, outside fontconfig's own folders.
constexpr const char* kWineFontDir = "/usr/share/wine/fonts";
constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr const char* kSystemFamily = "Tahoma";

bool same_family(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A font file mapped once for every face opened from it (each size and style is a face of its
// own; mapping the file for each counted its pages again in the resident memory).
struct MappedFile {
    const FT_Byte* bytes = nullptr;
    size_t size = 0;
};

struct FaceChoice {
    std::string file;
    int index = 0;
};

// FreeType, HarfBuzz and fontconfig, set up once for the process. FreeType objects are not
// thread-safe, so every use of a face happens under the engine's lock. fontconfig is read only
// when a face other than the system one is asked for: its configuration and caches take
// milliseconds and memory that a skin drawn in Tahoma never needs.
struct Engine {
    std::recursive_mutex mutex;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    bool config_tried = false;
    std::unordered_map<std::string, MappedFile> files;  // kept to the end, like the faces
    // One FreeType face per face file, kept to the end; every font draws through a size object
    // of its own on it. A face per font carried the auto-hinter's tables of the whole face
    // (some 45 kB) once for every size and style a skin names.
    std::unordered_map<std::string, FT_Face> faces;
    // HarfBuzz's view of each face file, read from the same mapping; its tables are parsed
    // when a text first needs them.
    std::unordered_map<std::string, hb_face_t*> shaper_faces;
    hb_buffer_t* buffer = hb_buffer_create();  // reused by every shaping, under the lock

    Engine() {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }

    FcConfig* fontconfig() {
        if (!config_tried) {
            config_tried = true;
            config = FcInitLoadConfigAndFonts();
            if (config != nullptr)
                FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(kWineFontDir));
        }
        return config;
    }

    // The whole file, mapped read-only; nullptr when it cannot be read.
    const MappedFile* map(const std::string& path) {
        auto it = files.find(path);
        if (it != files.end())
            return &it->second;
        // Non-blocking: a fifo in a font folder must not hang the program (it is refused below).
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return nullptr;
        struct stat st {};
        void* at = MAP_FAILED;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (at == MAP_FAILED)
            return nullptr;
        MappedFile mapped{static_cast<const FT_Byte*>(at), static_cast<size_t>(st.st_size)};
        return &files.emplace(path, mapped).first->second;
    }

    // nullptr when the file cannot be read.
    hb_face_t* shaper_face(const FaceChoice& choice) {
        const std::string key = choice.file + '\n' + std::to_string(choice.index);
        auto it = shaper_faces.find(key);
        if (it != shaper_faces.end())
            return it->second;
        const MappedFile* file = map(choice.file);
        if (file == nullptr)
            return nullptr;
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file->bytes),
                                         static_cast<unsigned>(file->size), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(choice.index));
        hb_blob_destroy(blob);
        return shaper_faces.emplace(key, face).first->second;
    }
};

Engine& engine() {
    static Engine* instance = new Engine;  // lives to the end: fonts may be freed at exit
    return *instance;
}

// What a face lacks of the style asked for and has to be made up when glyphs are rendered.
struct Synthesis {
    bool embolden = false;          // thicker strokes and a wider advance
    bool embolden_outline = false;  // thicker strokes only: the face's advances are already bold
    bool oblique = false;
    FaceChoice regular;  // with embolden_outline: the face whose outlines these are
};

// What fontconfig matches for the family: an outline face of that very family, else none.
FaceChoice fontconfig_match(Engine& e, const std::string& family, bool bold, bool italic) {
    FaceChoice choice;
    if (e.fontconfig() == nullptr)
        return choice;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(e.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(e.config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return choice;
    FcChar8* matched_family = nullptr;
    FcChar8* file = nullptr;
    FcBool outline = FcFalse;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetBool(match, FC_OUTLINE, 0, &outline) == FcResultMatch && outline &&
        same_family(reinterpret_cast<const char*>(matched_family), family)) {
        choice.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &choice.index);
    }
    FcPatternDestroy(match);
    return choice;
}

// Faces taken from where Debian installs them without reading fontconfig's configuration: the
// skins' Tahoma (fonts-wine) and the fallback DejaVu Sans (fonts-dejavu-core), as fontconfig
// would pick them there. A style whose file is missing is left to fontconfig, except that
// Tahoma, which has no italic, draws bold from the regular file when its bold one is missing.
struct BundledFace {
    const char* family;
    const char* dir;
    const char* files[4];  // regular, bold, italic, bold italic
    bool bold_from_regular;
};
const BundledFace kBundledFaces[] = {
    {kSystemFamily,
     kWineFontDir,
     {"tahoma.ttf", "tahomabd.ttf", "tahoma.ttf", "tahomabd.ttf"},
     true},
    {kFallbackFamily,
     "/usr/share/fonts/truetype/dejavu",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
      "DejaVuSans-BoldOblique.ttf"},
     false},
};

FaceChoice bundled_face(Engine& e, const std::string& family, bool bold, bool italic) {
    for (const BundledFace& face : kBundledFaces) {
        if (!same_family(family, face.family))
            continue;
        const std::string dir = face.dir;
        const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
        std::string file = dir + "/" + face.files[style];
        if (e.map(file) == nullptr && bold && face.bold_from_regular)
            file = dir + "/" + face.files[style - 1];
        if (e.map(file) != nullptr)
            return FaceChoice{file, 0};
    }
    return FaceChoice{};
}

// The file fontconfig picks for the family; empty when the family is not installed. The bundled
// faces are found without it.
FaceChoice match_family(Engine& e, const std::string& family, bool bold, bool italic) {
    FaceChoice choice = bundled_face(e, family, bold, italic);
    if (!choice.file.empty())
        return choice;
    return fontconfig_match(e, family, bold, italic);
}

// The shared face of the file (owned by the engine); false when it cannot be used.
bool open_face(Engine& e, const FaceChoice& choice, FT_Face* out) {
    if (e.library == nullptr || choice.file.empty())
        return false;
    const std::string key = choice.file + '\n' + std::to_string(choice.index);
    if (auto it = e.faces.find(key); it != e.faces.end()) {
        *out = it->second;
        return true;
    }
    const MappedFile* file = e.map(choice.file);
    if (file == nullptr)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(e.library, file->bytes, static_cast<FT_Long>(file->size), choice.index,
                           &face) != 0)
        return false;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return false;
    }
    e.faces.emplace(key, face);
    *out = face;
    return true;
}

// The unscaled outline of 'o', to tell whether two faces draw the same strokes.
bool same_outline(FT_Face a, FT_Face b) {
    FT_BBox box[2];
    short points[2];
    FT_Face faces[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        if (FT_Load_Char(faces[i], 'o', FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
            return false;
        FT_Outline_Get_CBox(&faces[i]->glyph->outline, &box[i]);
        points[i] = faces[i]->glyph->outline.n_points;
    }
    return points[0] == points[1] && box[0].xMin == box[1].xMin && box[0].xMax == box[1].xMax &&
           box[0].yMin == box[1].yMin && box[0].yMax == box[1].yMax;
}

// fontconfig's own rules claim a synthesised style for the faces it matches, so the face file
// itself is asked. The wine Tahoma Bold has bold advances and bitmaps but the regular outlines.
Synthesis synthesis_for(Engine& e, FT_Face face, const std::string& family, bool bold,
                        bool italic) {
    Synthesis s;
    s.oblique = italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    if (!bold)
        return s;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) == 0) {
        s.embolden = true;
        return s;
    }
    FT_Face regular = nullptr;
    const FaceChoice choice = match_family(e, family, false, italic);
    if (open_face(e, choice, &regular)) {
        s.embolden_outline = same_outline(face, regular);
        if (s.embolden_outline)
            s.regular = choice;
    }
    return s;
}

struct Glyph {
    int32_t left = 0;  // from the pen position to the bitmap's first column
    int32_t top = 0;   // from the baseline up to the bitmap's first row
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
};

// Glyphs are placed at quarter pixels: closer steps would only multiply the cached bitmaps.
constexpr int32_t kPhases = 4;
constexpr int32_t kPhaseStep = 64 / kPhases;  // in 26.6 units

// One face of a font, as FreeType draws it and HarfBuzz places its glyphs.
struct FaceSlot {
    FT_Face face = nullptr;  // shared with every font of the file: activate size before use
    FT_Size size = nullptr;
    hb_font_t* shaper = nullptr;
    // With synthesis.embolden_outline: the regular face's advances, which its outlines were
    // drawn for.
    hb_font_t* regular = nullptr;
    Synthesis synthesis;
    FT_Pos extra_advance = 0;  // 26.6: what synthesised bold adds to every advance

    void release() {
        if (regular)
            hb_font_destroy(regular);
        if (shaper)
            hb_font_destroy(shaper);
        if (size)
            FT_Done_Size(size);
        regular = nullptr;
        shaper = nullptr;
        size = nullptr;
        face = nullptr;
    }

    // The face with this font's size in force; false when it has no size of its own.
    bool activate() const { return size != nullptr && FT_Activate_Size(size) == 0; }

    // A size of this font's own on the shared face, in force, set to the em height.
    bool set_size(FT_F26Dot6 em) {
        if (FT_New_Size(face, &size) != 0) {
            size = nullptr;
            return false;
        }
        return activate() && FT_Set_Char_Size(face, 0, em, 72, 72) == 0;
    }

    // After the face's size is set: the shaper works in the 26.6 pixels FreeType draws in.
    bool prepare(Engine& e, const FaceChoice& choice) {
        hb_face_t* shaper_face = e.shaper_face(choice);
        if (shaper_face == nullptr)
            return false;
        shaper = hb_font_create(shaper_face);
        const FT_Size_Metrics& m = face->size->metrics;
        const int x_scale = static_cast<int>(FT_MulFix(face->units_per_EM, m.x_scale));
        const int y_scale = static_cast<int>(FT_MulFix(face->units_per_EM, m.y_scale));
        hb_font_set_scale(shaper, x_scale, y_scale);
        if (synthesis.embolden_outline) {
            if (hb_face_t* regular_face = e.shaper_face(synthesis.regular)) {
                regular = hb_font_create(regular_face);
                hb_font_set_scale(regular, x_scale, y_scale);
            }
        }
        // The amount FT_GlyphSlot_Embolden widens a glyph by.
        if (synthesis.embolden)
            extra_advance = FT_MulFix(face->units_per_EM, m.y_scale) / 24;
        return true;
    }
};

// A glyph of a shaped line: which face, which glyph, where (26.6, from the pen's start on the
// baseline, y up).
struct PlacedGlyph {
    bool fallback = false;
    FT_UInt index = 0;
    FT_Pos x = 0;
    FT_Pos y = 0;
};

// Glyphs are positioned by HarfBuzz from the face's own advances and kerning, at sub-pixel
// positions, and drawn with vertical-only hinting, which leaves those advances true: hinting
// that also moves stems sideways changes every glyph's width, and at 8 to 12 pixels that opens
// gaps inside words and closes spaces.
class FontImpl final : public Font {
public:
    ~FontImpl() override {
        std::lock_guard lock(engine().mutex);  // the sizes live on shared faces
        primary_.release();
        fallback_.release();
    }

    bool open(Engine& e, const FontSpec& spec) {
        std::string family = wide_to_utf8(spec.face);
        if (family.empty())
            family = kSystemFamily;
        const bool bold = spec.weight >= 700;
        FaceChoice choice = match_family(e, family, bold, spec.italic);
        if (!open_face(e, choice, &primary_.face)) {
            family = kFallbackFamily;
            choice = match_family(e, family, bold, spec.italic);
            if (!open_face(e, choice, &primary_.face))
                return false;
            is_fallback_ = true;
        }
        FT_Face face = primary_.face;
        file_ = choice.file;
        primary_.synthesis = synthesis_for(e, face, family, bold, spec.italic);
        bold_ = bold;
        italic_ = spec.italic;
        underline_ = spec.underline;

        const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
        double win_ascent = face->ascender, win_descent = -face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
            win_ascent = os2->usWinAscent;
            win_descent = os2->usWinDescent;
        }
        double em = 16.0;
        if (spec.height < 0) {
            em = -static_cast<double>(spec.height);
        } else if (spec.height > 0) {
            em = spec.height * upem / (win_ascent + win_descent);
        }
        em_26_6_ = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(em * 64.0)));
        if (!primary_.set_size(em_26_6_) || !primary_.prepare(e, choice))
            return false;
        ascent_ = static_cast<int32_t>(std::lround(win_ascent * em / upem));
        descent_ = static_cast<int32_t>(std::lround(win_descent * em / upem));
        underline_top_ =
            ascent_ - static_cast<int32_t>(std::lround(face->underline_position * em / upem));
        underline_thickness_ = std::max<int32_t>(
            1, static_cast<int32_t>(std::lround(face->underline_thickness * em / upem)));
        return true;
    }

    std::string file() const override { return file_; }
    int32_t ascent() const override { return ascent_; }
    int32_t descent() const override { return descent_; }

    // The rest runs under the engine lock.

    // Shapes one line: visit(const PlacedGlyph&) for each glyph in drawing order; returns the
    // line's advance in 26.6 units. Runs of characters the face lacks are shaped with the
    // fallback face.
    template <typename Visit>
    FT_Pos shape(std::wstring_view text, Visit&& visit) {
        static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide strings hold UTF-32");
        FT_Pos pen = 0;
        size_t start = 0;
        while (start < text.size()) {
            const bool fallback = uses_fallback(text[start]);
            size_t end = start + 1;
            while (end < text.size() && uses_fallback(text[end]) == fallback)
                ++end;
            const FaceSlot& slot = fallback ? fallback_ : primary_;
            if (slot.shaper == nullptr) {  // a font without any face draws nothing
                start = end;
                continue;
            }
            hb_buffer_t* buffer = engine().buffer;
            hb_buffer_clear_contents(buffer);
            // The whole line is the context, so shaping sees the neighbours of the run.
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()),
                                static_cast<int>(text.size()), static_cast<unsigned>(start),
                                static_cast<int>(end - start));
            hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
            // The same glyphs whatever the user's locale: no language-specific forms.
            static const hb_language_t neutral = hb_language_from_string("und", -1);
            hb_buffer_set_language(buffer, neutral);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(slot.shaper, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned i = 0; i < count; ++i) {
                const hb_glyph_position_t& p = positions[i];
                FT_Pos x = pen + p.x_offset;
                if (slot.regular != nullptr)
                    x += centring(slot, infos[i], text[infos[i].cluster]);
                visit(PlacedGlyph{fallback, infos[i].codepoint, x, p.y_offset});
                pen += p.x_advance;
                if (p.x_advance != 0)
                    pen += slot.extra_advance;
            }
            start = end;
        }
        return pen;
    }

    int32_t width_of(std::wstring_view text) {
        return static_cast<int32_t>((shape(text, [](const PlacedGlyph&) {}) + 32) >> 6);
    }

    // The glyph drawn at a pen position whose fraction of a pixel is phase / kPhases.
    const Glyph& glyph(const PlacedGlyph& placed, int32_t phase) {
        const uint64_t key = (static_cast<uint64_t>(placed.index) << 8) |
                             (placed.fallback ? 0x80u : 0u) | static_cast<uint64_t>(phase);
        auto it = glyphs_.find(key);
        if (it != glyphs_.end())
            return it->second;
        return glyphs_.emplace(key, render(placed, phase)).first->second;
    }

    bool underline() const { return underline_; }
    int32_t underline_top() const { return underline_top_; }
    int32_t underline_thickness() const { return underline_thickness_; }

private:
    // A regular outline in a bold advance would keep all the extra width on its right, which
    // opens a gap after every wide letter: the outline is moved to the middle instead.
    static FT_Pos centring(const FaceSlot& slot, const hb_glyph_info_t& info, wchar_t c) {
        hb_codepoint_t regular_glyph = 0;
        if (!hb_font_get_nominal_glyph(slot.regular, static_cast<hb_codepoint_t>(c),
                                       &regular_glyph))
            return 0;
        const hb_position_t extra = hb_font_get_glyph_h_advance(slot.shaper, info.codepoint) -
                                    hb_font_get_glyph_h_advance(slot.regular, regular_glyph);
        return extra > 0 ? extra / 2 : 0;
    }

    // Whether c is drawn from DejaVu Sans because the chosen face lacks it.
    bool uses_fallback(wchar_t c) {
        if (is_fallback_ || FT_Get_Char_Index(primary_.face, static_cast<FT_ULong>(c)) != 0)
            return false;
        if (!fallback_tried_) {
            fallback_tried_ = true;
            Engine& e = engine();
            const FaceChoice choice = match_family(e, kFallbackFamily, bold_, italic_);
            if (open_face(e, choice, &fallback_.face)) {
                fallback_.synthesis =
                    synthesis_for(e, fallback_.face, kFallbackFamily, bold_, italic_);
                if (!fallback_.set_size(em_26_6_) || !fallback_.prepare(e, choice))
                    fallback_.release();
            }
        }
        return fallback_.face != nullptr &&
               FT_Get_Char_Index(fallback_.face, static_cast<FT_ULong>(c)) != 0;
    }

    Glyph render(const PlacedGlyph& placed, int32_t phase) {
        Glyph g;
        const FaceSlot& slot = placed.fallback ? fallback_ : primary_;
        FT_Face face = slot.face;
        const Synthesis& synthesis = slot.synthesis;
        // Small sizes of the wine faces carry 1-bit bitmaps; the outlines look like the phone.
        if (!slot.activate() ||
            FT_Load_Glyph(face, placed.index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
            return g;
        FT_GlyphSlot glyph_slot = face->glyph;
        if (synthesis.oblique)
            FT_GlyphSlot_Oblique(glyph_slot);
        if (synthesis.embolden)
            FT_GlyphSlot_Embolden(glyph_slot);
        if (glyph_slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Pos shift = phase * kPhaseStep;
            if (synthesis.embolden_outline) {
                // The strength FreeType's own emboldening uses, applied to the strokes alone.
                const FT_Pos strength =
                    FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
                FT_Outline_Embolden(&glyph_slot->outline, strength);
                shift -= strength / 2;
            }
            FT_Outline_Translate(&glyph_slot->outline, shift, 0);
        }
        if (FT_Render_Glyph(glyph_slot, FT_RENDER_MODE_NORMAL) != 0)
            return g;
        const FT_Bitmap& bm = glyph_slot->bitmap;
        g.left = glyph_slot->bitmap_left;
        g.top = glyph_slot->bitmap_top;
        g.width = static_cast<int32_t>(bm.width);
        g.height = static_cast<int32_t>(bm.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        for (int32_t y = 0; y < g.height; ++y) {
            const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            std::copy(src, src + g.width, g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
        }
        return g;
    }

    FaceSlot primary_;
    FaceSlot fallback_;
    bool fallback_tried_ = false;
    bool is_fallback_ = false;
    std::string file_;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    FT_F26Dot6 em_26_6_ = 16 * 64;
    int32_t ascent_ = 0;
    int32_t descent_ = 0;
    int32_t underline_top_ = 0;
    int32_t underline_thickness_ = 1;
    std::unordered_map<uint64_t, Glyph> glyphs_;
};

// Lines of a text: the whole text when single-line, else split at '\n' with '\r' dropped.
std::vector<std::wstring_view> split_lines(std::wstring_view text, uint32_t format) {
    std::vector<std::wstring_view> lines;
    if (format & kTextSingleLine) {
        lines.push_back(text);
        return lines;
    }
    size_t start = 0;
    while (true) {
        const size_t end = text.find(L'\n', start);
        std::wstring_view line =
            text.substr(start, end == std::wstring_view::npos ? end : end - start);
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::wstring_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

FontImpl* impl_of(const Font* font) {
    // Every Font is a FontImpl; default_font() stands in for none.
    return const_cast<FontImpl*>(static_cast<const FontImpl*>(font ? font : &default_font()));
}

Pixel blend(Pixel d, Pixel s, uint32_t c) {
    const uint32_t ic = 255 - c;
    const uint32_t r = (red_of(s) * c + red_of(d) * ic + 127) / 255;
    const uint32_t g = (green_of(s) * c + green_of(d) * ic + 127) / 255;
    const uint32_t b = (blue_of(s) * c + blue_of(d) * ic + 127) / 255;
    return (r << 16) | (g << 8) | b;
}

// Draws shaped glyphs with the pen starting at x (whole pixels) on the line whose top is top.
void draw_line(Bitmap& target, const Rect& clip, FontImpl& font,
               const std::vector<PlacedGlyph>& glyphs, FT_Pos advance, int32_t x, int32_t top,
               Pixel colour) {
    const int32_t baseline = top + font.ascent();
    for (const PlacedGlyph& placed : glyphs) {
        // The nearest quarter pixel: its whole pixels move the bitmap, its fraction picks it.
        const FT_Pos quarters = (static_cast<FT_Pos>(x) * 64 + placed.x + kPhaseStep / 2) >> 4;
        const int32_t phase = static_cast<int32_t>(quarters & (kPhases - 1));
        const Glyph& g = font.glyph(placed, phase);
        const int32_t gx = static_cast<int32_t>(quarters >> 2) + g.left;
        const int32_t gy = baseline - static_cast<int32_t>((placed.y + 32) >> 6) - g.top;
        const Rect area = Rect{gx, gy, gx + g.width, gy + g.height}.intersected(clip);
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const uint8_t* cov = g.coverage.data() + static_cast<ptrdiff_t>(y - gy) * g.width;
            Pixel* row = target.row(y);
            for (int32_t px = area.left; px < area.right; ++px) {
                const uint32_t cv = cov[px - gx];
                if (cv == 0)
                    continue;
                row[px] = cv == 255 ? colour : blend(row[px], colour, cv);
            }
        }
    }
    const int32_t end_x = x + static_cast<int32_t>((advance + 32) >> 6);
    if (font.underline() && end_x > x) {
        const int32_t uy = baseline + (font.underline_top() - font.ascent());
        const Rect bar = Rect{x, uy, end_x, uy + font.underline_thickness()}.intersected(clip);
        for (int32_t y = bar.top; y < bar.bottom; ++y) {
            std::fill(target.row(y) + bar.left, target.row(y) + bar.right, colour);
        }
    }
}

}  // namespace

std::unique_ptr<Font> create_font(const FontSpec& spec) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    auto font = std::make_unique<FontImpl>();
    if (!font->open(e, spec))
        return nullptr;
    return font;
}

const Font& default_font() {
    static const Font* font = [] {
        FontSpec spec;
        spec.height = -13;
        std::unique_ptr<Font> made = create_font(spec);
        // Without any face the default still answers: it measures 0 and draws nothing.
        return made ? made.release() : new FontImpl;
    }();
    return *font;
}

Size measure_text(const Font* font, std::wstring_view text, uint32_t format) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    FontImpl* impl = impl_of(font);
    const std::vector<std::wstring_view> lines = split_lines(text, format);
    int32_t width = 0;
    for (std::wstring_view line : lines)
        width = std::max(width, impl->width_of(line));
    return {width, impl->line_height() * static_cast<int32_t>(lines.size())};
}

void draw_text(DrawContext& dc, const Font* font, std::wstring_view text, const Rect& rect,
               Pixel colour, uint32_t format) {
    if (dc.target() == nullptr || text.empty())
        return;
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    FontImpl* impl = impl_of(font);
    const Rect clip = (format & kTextNoClip) ? dc.clip() : dc.clip().intersected(rect);
    if (clip.is_empty())
        return;
    colour &= 0x00FFFFFFu;
    const std::vector<std::wstring_view> lines = split_lines(text, format);
    const int32_t line_height = impl->line_height();
    int32_t top = rect.top;
    if (format & kTextSingleLine) {
        if (format & kTextBottom) {
            top = rect.bottom - line_height;
        } else if (format & kTextVCenter) {
            top = (rect.top + rect.bottom - line_height) / 2;
        }
    }
    std::vector<PlacedGlyph> glyphs;
    for (std::wstring_view line : lines) {
        glyphs.clear();
        const FT_Pos advance =
            impl->shape(line, [&glyphs](const PlacedGlyph& g) { glyphs.push_back(g); });
        const int32_t width = static_cast<int32_t>((advance + 32) >> 6);
        int32_t x = rect.left;
        if (format & kTextRight) {
            x = rect.right - width;
        } else if (format & kTextCenter) {
            x = (rect.left + rect.right - width) / 2;
        }
        draw_line(*dc.target(), clip, *impl, glyphs, advance, x, top, colour);
        top += line_height;
    }
}

bool fontconfig_loaded() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    return e.config_tried;
}

std::string fontconfig_font_file(std::wstring_view face, bool bold, bool italic) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    return fontconfig_match(e, wide_to_utf8(face), bold, italic).file;
}

}  // namespace platform

// fontconfig 2.14 loses a few bytes while it parses its configuration; not ours to fix, and it
// would fail every leak-checked run that draws text.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
