#include "skin/font.h"

#include <map>
#include <mutex>

#include "platform/device.h"
#include "runtime/log.h"
#include "skin/canvas.h"

namespace skinner {

struct Font::CacheEntry {
    FontDesc desc;
    int32_t uses = 0;
    std::unique_ptr<FontRep> rep;
};

namespace {

constexpr size_t kMaxFaceLength = 31;
constexpr wchar_t kEllipsis[] = L"\u2026";

// The cache exists while some Font refers to it.
std::mutex g_cache_mutex;
std::map<FontDesc, Font::CacheEntry*>* g_cache = nullptr;

uint32_t text_format(int32_t horizontal, int32_t vertical) {
    uint32_t format = platform::kTextSingleLine;
    if (horizontal == kAlignCenter) format |= platform::kTextCenter;
    if (horizontal == kAlignRight) format |= platform::kTextRight;
    if (vertical == kAlignVCenter) format |= platform::kTextVCenter;
    if (vertical == kAlignBottom) format |= platform::kTextBottom;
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
    // Sizes are points at 96 dpi whatever the screen says; the dpi is only logged.
    spec_.height = -(desc.size * desc.scale * 96) / 72;
    spec_.weight = desc.bold ? 700 : 400;
    spec_.italic = desc.italic;
    spec_.underline = desc.underline;
    spec_.face = desc.face.substr(0, kMaxFaceLength);
    os::get_log() << "dpiy=" << platform::device_profile().dpi
                  << " log_font.lfHeight=" << spec_.height << "}" << liba::endl;
    handle_ = platform::create_font(spec_);
    if (!handle_) os::get_log() << "ERROR: FontRep::FontRep() Failed to create font" << liba::endl;
}

Font::Font(const FontDesc& desc) {
    std::lock_guard lock(g_cache_mutex);
    if (g_cache == nullptr) g_cache = new std::map<FontDesc, CacheEntry*>;
    auto it = g_cache->find(desc);
    if (it == g_cache->end()) {
        auto* entry = new CacheEntry{desc, 0, std::make_unique<FontRep>(desc)};
        it = g_cache->emplace(desc, entry).first;
    }
    entry_ = it->second;
    ++entry_->uses;
}

Font::Font(const Font& other) : entry_(other.entry_) {
    if (entry_ != nullptr) {
        std::lock_guard lock(g_cache_mutex);
        ++entry_->uses;
    }
}

Font& Font::operator=(const Font& other) {
    if (this != &other && entry_ != other.entry_) {
        Font copy(other);
        release();
        entry_ = copy.entry_;
        copy.entry_ = nullptr;
    }
    return *this;
}

Font::Font(Font&& other) noexcept : entry_(other.entry_) { other.entry_ = nullptr; }

Font& Font::operator=(Font&& other) noexcept {
    if (this != &other) {
        release();
        entry_ = other.entry_;
        other.entry_ = nullptr;
    }
    return *this;
}

Font::~Font() { release(); }

void Font::release() {
    if (entry_ == nullptr) return;
    CacheEntry* gone = nullptr;
    {
        std::lock_guard lock(g_cache_mutex);
        if (--entry_->uses == 0) {
            g_cache->erase(entry_->desc);
            gone = entry_;
            if (g_cache->empty()) {
                delete g_cache;
                g_cache = nullptr;
            }
        }
    }
    entry_ = nullptr;
    delete gone;
}

const FontRep* Font::rep() const { return entry_ != nullptr ? entry_->rep.get() : nullptr; }

const FontDesc* Font::desc() const { return entry_ != nullptr ? &entry_->desc : nullptr; }

size_t Font::cache_entry_count() {
    std::lock_guard lock(g_cache_mutex);
    return g_cache != nullptr ? g_cache->size() : 0;
}

int32_t Font::cache_use_count(const FontDesc& desc) {
    std::lock_guard lock(g_cache_mutex);
    if (g_cache == nullptr) return 0;
    auto it = g_cache->find(desc);
    return it != g_cache->end() ? it->second->uses : 0;
}

void draw_text(const Font& font, CanvasImpl& canvas, Color colour, const std::wstring& text,
               Point position, Point size, int32_t horizontal, int32_t vertical) {
    if (font.is_empty()) return;
    const platform::Rect rect{position.x, position.y, position.x + size.x, position.y + size.y};
    platform::draw_text(canvas.dc(), handle_of(font), text, rect, colour.to_pixel(),
                        text_format(horizontal, vertical));
}

Point measure_text(const Font& font, const std::wstring& text) {
    const platform::Size s = platform::measure_text(handle_of(font), text, platform::kTextVCenter);
    return Point{s.cx, s.cy};
}

void draw_text_fitted(const Font& font, CanvasImpl& canvas, Color colour,
                      const std::wstring& text, Point position, Point size, int32_t horizontal,
                      int32_t vertical) {
    const platform::Font* handle = handle_of(font);
    if (text.empty() || width_of(handle, text) <= size.x) {
        draw_text(font, canvas, colour, text, position, size, horizontal, vertical);
        return;
    }
    const int32_t ellipsis = width_of(handle, kEllipsis);
    size_t low = 0, high = text.size();
    while (true) {
        const size_t middle = (low + high) / 2;
        if (width_of(handle, std::wstring_view(text).substr(0, middle)) + ellipsis < size.x) {
            if (middle == low) break;
            low = middle;
        } else {
            if (middle == high) break;
            high = middle;
        }
    }
    draw_text(font, canvas, colour, text.substr(0, low) + kEllipsis, position, size, horizontal,
              vertical);
}

}  // namespace skinner
