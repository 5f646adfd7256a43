/*
 * Finds the files of a skin picture, checks them when the picture enters the cache, and decodes
 * the pixels for keeping when they are first asked for. CachedBitmap's constructor settles the
 * base name, mask suffix and sizes and drops what it decoded; pixels() later reads the same files
 * again from those fields. A Picture adds its own corners and stretch flag to a shared entry, so
 * pictures with equal scale, path and name use the same pixels. is_loaded and pixel_size are
 * answered from the check, while bitmap() sets off the decoding.
 */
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
    // The whole file is read in one go; an empty file or a short read counts as no picture.
    uint32_t size = file.get_size();
    std::vector<uint8_t> bytes(size);
    if (size == 0 ||
        file.read(bytes.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size)) {
        return std::nullopt;
    }
    return platform::decode_bmp(bytes.data(), bytes.size());
}

std::wstring file_of(const std::wstring& directory, const std::wstring& base,
                     const std::wstring& suffix) {
    std::wstring name = base + suffix + L".bmp";
    return directory.empty() ? name : os::path_join(directory, name);
}

// Each pixel becomes a scale x scale block, as a stretching copy by a whole factor does.
template <typename Bitmap>
Bitmap enlarge(const Bitmap& source, int32_t scale) {
    // Whole-number division picks the source: at scale 3, output columns 0 to 2 come from column 0
    // and 3 to 5 from column 1.
    Bitmap out(source.width() * scale, source.height() * scale);
    for (int32_t y = 0; y < out.height(); ++y) {
        const auto* from = source.row(y / scale);
        auto* to = out.row(y);
        for (int32_t x = 0; x < out.width(); ++x)
            to[x] = from[x / scale];
    }
    return out;
}

std::wstring directory_of(const std::wstring& path) {
    // The separator stays on the directory, and a path without one gives an empty directory, for
    // which file_of uses the bare file name.
    size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

}  // namespace

// One file at a time is decoded and dropped, so the check never holds more than one picture.
CachedBitmap::CachedBitmap(const Key& key) : key_(key) {
    const std::wstring directory = directory_of(key.path);
    // The colour file base + ".bmp" and its mask (two-level "_1" before opacity "_8").
    auto check_set = [&](const std::wstring& base) {
        auto color = load_bmp(file_of(directory, base, L""));
        if (!color)
            return false;
        // The fields are set only once the colour file has decoded, so a failed try under the
        // scaled name leaves nothing behind for the second try.
        base_ = base;
        width_ = color->width();
        height_ = color->height();
        color.reset();
        if (load_bmp(file_of(directory, base, L"_1"))) {
            mask_suffix_ = L"_1";
        } else if (load_bmp(file_of(directory, base, L"_8"))) {
            mask_suffix_ = L"_8";
        }
        return true;
    };
    bitmap_.scale = key.scale;
    // At scale 2 the name with "_x2" is tried first and used as it is, being drawn for that scale
    // already. Failing that, the plain file is taken and marked for enlarging.
    if (key.scale != 1 && check_set(key.name + L"_x" + std::to_wstring(key.scale))) {
        loaded_ = true;
        pixel_size_ = {width_, height_};
        return;
    }
    if (!check_set(key.name))
        return;
    loaded_ = true;
    enlarge_ = key.scale != 1;
    pixel_size_ = {width_ * key.scale, height_ * key.scale};
    if (!enlarge_)
        return;
    auto& log = os::get_log();
    // Our bitmaps are always 32-bit, one plane.
    log << L"bmp: Width=" << width_ << L" Height=" << height_ << L" bmBitsPixel=" << 32
        << L" bmPlanes=" << 1 << liba::endl;
    if (!mask_suffix_.empty())
        log << L"bitmap_info_a: bmBitsPixel=" << 32 << L" bmPlanes=" << 1 << liba::endl;
}

const SkinBitmap& CachedBitmap::pixels() const {
    std::lock_guard lock(mutex_);
    if (decoded_ || !loaded_)
        return bitmap_;
    // Set before the files are read, so a failed read is not repeated: later calls get the empty
    // bitmap.
    decoded_ = true;
    const std::wstring directory = directory_of(key_.path);
    auto color = load_bmp(file_of(directory, base_, L""));
    if (!color)
        return bitmap_;
    bitmap_.color = enlarge_ ? enlarge(*color, key_.scale) : std::move(*color);
    color.reset();
    bitmap_.width = width_;
    bitmap_.height = height_;
    if (!mask_suffix_.empty()) {
        // If the mask can no longer be read, the colours are kept without one and the picture is
        // drawn as opaque.
        if (auto mask = load_bmp(file_of(directory, base_, mask_suffix_))) {
            platform::GreyBitmap levels = platform::grey_of(*mask);
            mask.reset();
            bitmap_.mask = enlarge_ ? enlarge(levels, key_.scale) : std::move(levels);
            bitmap_.alpha = mask_suffix_ == L"_8";
        }
    }
    return bitmap_;
}

bool CachedBitmap::is_decoded() const {
    std::lock_guard lock(mutex_);
    return decoded_;
}

Picture::Picture(const std::wstring& skin_path, const std::wstring& name, bool stretch,
                 int32_t scale)
    : entry_(Cache::acquire(Key{scale, skin_path, name},
                            [](const Key& key) { return CachedBitmap(key); })),
      stretch_(stretch) {
    const CachedBitmap& bitmap = entry_.get()->value;
    // Both lower corners start at the far corner of the bitmap, so the right and bottom borders
    // are 0 until other corners are set.
    outer_bottom_right_ = inner_bottom_right_ = {bitmap.width(), bitmap.height()};
}

platform::Size Picture::size() const {
    return {outer_bottom_right_.x - outer_top_left_.x, outer_bottom_right_.y - outer_top_left_.y};
}

const SkinBitmap* Picture::bitmap() const {
    // Null means no cache entry. A picture that failed to load gives a pointer to an empty bitmap
    // instead.
    return entry_.get() ? &entry_.get()->value.pixels() : nullptr;
}

bool Picture::is_loaded() const {
    return entry_.get() && entry_.get()->value.loaded();
}

platform::Size Picture::pixel_size() const {
    return entry_.get() ? entry_.get()->value.pixel_size() : platform::Size{};
}

bool Picture::is_decoded() const {
    return entry_.get() && entry_.get()->value.is_decoded();
}

namespace {
// The getters below return references, so the empty text has to outlive the call.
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
