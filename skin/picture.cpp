#include "skin/picture.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/bmp.h"
#include "runtime/file.h"
#include "runtime/log.h"
#include "runtime/paths.h"

namespace skinner {

namespace {

using Key = Picture::Key;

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
    : entry_(Cache::acquire(Key{scale, skin_path, name}, load_bitmap)), stretch_(stretch) {
    const SkinBitmap& bitmap = entry_.get()->value;
    outer_bottom_right_ = inner_bottom_right_ = {bitmap.width, bitmap.height};
}

platform::Size Picture::size() const {
    return {outer_bottom_right_.x - outer_top_left_.x, outer_bottom_right_.y - outer_top_left_.y};
}

const SkinBitmap* Picture::bitmap() const {
    return entry_.get() ? &entry_.get()->value : nullptr;
}

bool Picture::is_loaded() const {
    return entry_.get() && !entry_.get()->value.color.is_empty();
}

namespace {
const std::wstring kNoText;
}  // namespace

const std::wstring& Picture::bitmap_name() const {
    return entry_.get() ? entry_.get()->key.name : kNoText;
}

const std::wstring& Picture::base_path() const {
    return entry_.get() ? entry_.get()->key.path : kNoText;
}

size_t Picture::cache_entry_count() {
    return Cache::entry_count();
}

int32_t Picture::cache_use_count(const std::wstring& skin_path, const std::wstring& name,
                                 int32_t scale) {
    return Cache::use_count(Key{scale, skin_path, name});
}

}  // namespace skinner
