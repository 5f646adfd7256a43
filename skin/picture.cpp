#include "skin/picture.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/bmp.h"
#include "runtime/file.h"
#include "runtime/log.h"
#include "runtime/paths.h"

namespace skinner {

namespace {

struct Key {
    int32_t scale;
    std::wstring path;
    std::wstring name;
    friend bool operator<(const Key& a, const Key& b) {
        return std::tie(a.scale, a.path, a.name) < std::tie(b.scale, b.path, b.name);
    }
};

}  // namespace

struct Picture::CacheEntry {
    Key key;
    int32_t uses = 0;
    SkinBitmap bitmap;
};

namespace {

std::mutex& cache_lock() {
    static std::mutex lock;
    return lock;
}

std::map<Key, std::unique_ptr<Picture::CacheEntry>>& cache() {
    static std::map<Key, std::unique_ptr<Picture::CacheEntry>> map;
    return map;
}

std::optional<platform::Bitmap> load_bmp(const std::wstring& path) {
    os::File file(path, os::File::kRead);
    if (file.has_errors())
        return std::nullopt;
    uint32_t size = file.get_size();
    std::vector<uint8_t> bytes(size);
    if (size == 0 ||
        file.read(bytes.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size)) {
        return std::nullopt;
    }
    return platform::decode_bmp(bytes.data(), bytes.size());
}

// The colour file base + ".bmp" and its mask (two-level "_1" before opacity "_8").
bool load_set(const std::wstring& directory, const std::wstring& base, SkinBitmap& set) {
    auto file = [&](const std::wstring& suffix) {
        std::wstring name = base + suffix + L".bmp";
        return directory.empty() ? name : os::path_join(directory, name);
    };
    auto color = load_bmp(file(L""));
    if (!color)
        return false;
    set.color = std::move(*color);
    set.width = set.color.width();
    set.height = set.color.height();
    if (auto mask = load_bmp(file(L"_1"))) {
        set.mask = std::move(*mask);
    } else if (auto alpha = load_bmp(file(L"_8"))) {
        set.mask = std::move(*alpha);
        set.alpha = true;
    }
    return true;
}

// Each pixel becomes a scale x scale block, as a stretching copy by a whole factor does.
platform::Bitmap enlarge(const platform::Bitmap& source, int32_t scale) {
    platform::Bitmap out(source.width() * scale, source.height() * scale);
    for (int32_t y = 0; y < out.height(); ++y) {
        const platform::Pixel* from = source.row(y / scale);
        platform::Pixel* to = out.row(y);
        for (int32_t x = 0; x < out.width(); ++x)
            to[x] = from[x / scale];
    }
    return out;
}

SkinBitmap load_bitmap(const Key& key) {
    SkinBitmap set;
    set.scale = key.scale;
    size_t cut = key.path.find_last_of(L"\\/");
    std::wstring directory =
        cut == std::wstring::npos ? std::wstring() : key.path.substr(0, cut + 1);
    if (key.scale != 1) {
        SkinBitmap scaled;
        scaled.scale = key.scale;
        if (load_set(directory, key.name + L"_x" + std::to_wstring(key.scale), scaled)) {
            return scaled;
        }
    }
    if (!load_set(directory, key.name, set) || key.scale == 1)
        return set;
    auto& log = os::get_log();
    // Our bitmaps are always 32-bit, one plane.
    log << L"bmp: Width=" << set.width << L" Height=" << set.height << L" bmBitsPixel=" << 32
        << L" bmPlanes=" << 1 << liba::endl;
    if (set.has_mask()) {
        log << L"bitmap_info_a: bmBitsPixel=" << 32 << L" bmPlanes=" << 1 << liba::endl;
        set.mask = enlarge(set.mask, key.scale);
    }
    set.color = enlarge(set.color, key.scale);
    return set;
}

}  // namespace

Picture::Picture(const std::wstring& skin_path, const std::wstring& name, bool stretch,
                 int32_t scale)
    : stretch_(stretch) {
    {
        std::lock_guard<std::mutex> guard(cache_lock());
        Key key{scale, skin_path, name};
        auto& slot = cache()[key];
        if (!slot) {
            slot = std::make_unique<CacheEntry>();
            slot->key = key;
            slot->bitmap = load_bitmap(key);
        }
        ++slot->uses;
        entry_ = slot.get();
    }
    outer_bottom_right_ = inner_bottom_right_ = {entry_->bitmap.width, entry_->bitmap.height};
}

Picture::Picture(const Picture& other)
    : entry_(other.entry_),
      outer_top_left_(other.outer_top_left_),
      inner_top_left_(other.inner_top_left_),
      inner_bottom_right_(other.inner_bottom_right_),
      outer_bottom_right_(other.outer_bottom_right_),
      stretch_(other.stretch_) {
    if (entry_) {
        std::lock_guard<std::mutex> guard(cache_lock());
        ++entry_->uses;
    }
}

Picture& Picture::operator=(const Picture& other) {
    if (this == &other)
        return *this;
    Picture copy(other);
    *this = std::move(copy);
    return *this;
}

Picture::Picture(Picture&& other) noexcept
    : entry_(other.entry_),
      outer_top_left_(other.outer_top_left_),
      inner_top_left_(other.inner_top_left_),
      inner_bottom_right_(other.inner_bottom_right_),
      outer_bottom_right_(other.outer_bottom_right_),
      stretch_(other.stretch_) {
    other.entry_ = nullptr;
}

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this == &other)
        return *this;
    release();
    entry_ = other.entry_;
    other.entry_ = nullptr;
    outer_top_left_ = other.outer_top_left_;
    inner_top_left_ = other.inner_top_left_;
    inner_bottom_right_ = other.inner_bottom_right_;
    outer_bottom_right_ = other.outer_bottom_right_;
    stretch_ = other.stretch_;
    return *this;
}

Picture::~Picture() {
    release();
}

void Picture::release() {
    if (!entry_)
        return;
    std::lock_guard<std::mutex> guard(cache_lock());
    if (--entry_->uses == 0) {
        Key key = entry_->key;  // the entry dies inside erase
        cache().erase(key);
    }
    entry_ = nullptr;
}

platform::Size Picture::size() const {
    return {outer_bottom_right_.x - outer_top_left_.x, outer_bottom_right_.y - outer_top_left_.y};
}

const SkinBitmap* Picture::bitmap() const {
    return entry_ ? &entry_->bitmap : nullptr;
}

bool Picture::is_loaded() const {
    return entry_ && !entry_->bitmap.color.is_empty();
}

namespace {
const std::wstring kNoText;
}  // namespace

const std::wstring& Picture::bitmap_name() const {
    return entry_ ? entry_->key.name : kNoText;
}

const std::wstring& Picture::base_path() const {
    return entry_ ? entry_->key.path : kNoText;
}

size_t Picture::cache_entry_count() {
    std::lock_guard<std::mutex> guard(cache_lock());
    return cache().size();
}

int32_t Picture::cache_use_count(const std::wstring& skin_path, const std::wstring& name,
                                 int32_t scale) {
    std::lock_guard<std::mutex> guard(cache_lock());
    auto it = cache().find(Key{scale, skin_path, name});
    return it == cache().end() ? 0 : it->second->uses;
}

}  // namespace skinner
