#pragma once
// Skin pictures: a shared bitmap set plus the part of it a property shows.
//
// Bitmaps live in one process-wide cache keyed by (skin path as passed, picture name, scale).
// Every Picture holding a bitmap counts as one use; the entry and its bitmaps go away with the
// last user. Pictures are made and destroyed on the user-interface thread; the cache is locked
// anyway, so a test or a tool may use it from any single thread.
//
// The first picture of a key decodes its files only to check that they load, and keeps their
// sizes; the pixels are decoded again, and kept, when a picture of that key is first drawn. A
// skin names pictures for every screen (a landscape background on a portrait screen); those
// the chosen forms never draw take no memory.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "skin/shared_cache.h"

namespace skinner {

// One loaded bitmap set, already enlarged to its scale when no scale-specific file existed.
struct SkinBitmap {
    int32_t width = 0;  // of the colour file as loaded (before any enlarging)
    int32_t height = 0;
    platform::Bitmap color;  // is_empty(): the file did not load
    // Two-level mask (255 = drawn, 0 = transparent) or, with alpha set, per-pixel opacity. The
    // files are grey; their blue channel is kept. is_empty(): no mask.
    platform::GreyBitmap mask;
    bool alpha = false;
    int32_t scale = 1;

    bool has_mask() const { return !mask.is_empty(); }
};

// What the cache holds for one key: the checked files and their sizes, and the pixels once a
// picture of the key asked for them.
class CachedBitmap {
public:
    struct Key {
        int32_t scale = 1;
        std::wstring path;
        std::wstring name;
        friend auto operator<=>(const Key&, const Key&) = default;
    };

    // Decodes the files once to check them; writes the enlarging lines to the log.
    explicit CachedBitmap(const Key& key);
    CachedBitmap(const CachedBitmap&) = delete;
    CachedBitmap& operator=(const CachedBitmap&) = delete;

    bool loaded() const { return loaded_; }
    int32_t width() const { return width_; }  // of the colour file as loaded
    int32_t height() const { return height_; }
    // The colour bitmap's extent at the key's scale (after enlarging).
    platform::Size pixel_size() const { return pixel_size_; }
    // The decoded set, decoded by the first call. A set that did not load, or whose files are
    // gone since, has no colour bitmap.
    const SkinBitmap& pixels() const;
    bool is_decoded() const;

private:
    Key key_;
    bool loaded_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    platform::Size pixel_size_;
    std::wstring base_;         // the base name whose files load (NAME_xS or NAME)
    std::wstring mask_suffix_;  // "_1", "_8" or empty
    bool enlarge_ = false;
    mutable std::mutex mutex_;
    mutable bool decoded_ = false;
    mutable SkinBitmap bitmap_;
};

class Picture {
public:
    // An empty picture: no bitmap, every corner (0, 0). Draws nothing.
    Picture() = default;
    // Takes the bitmap for (skin_path, name, scale) from the cache, loading it on first use.
    // The corners span the whole bitmap file (width x height as loaded). The bitmap files are
    // NAME[_xS].bmp with masks NAME[_xS]_1.bmp or NAME[_xS]_8.bmp in the skin path's folder.
    Picture(const std::wstring& skin_path, const std::wstring& name, bool stretch, int32_t scale);

    void set_outer_top_left(platform::Point p) { outer_top_left_ = p; }
    void set_inner_top_left(platform::Point p) { inner_top_left_ = p; }
    void set_inner_bottom_right(platform::Point p) { inner_bottom_right_ = p; }
    void set_outer_bottom_right(platform::Point p) { outer_bottom_right_ = p; }
    void set_stretch(bool stretch) { stretch_ = stretch; }

    // Coordinates in pixels of the (scaled) bitmap; bottom-right corners are exclusive.
    platform::Point outer_top_left() const { return outer_top_left_; }
    platform::Point inner_top_left() const { return inner_top_left_; }
    platform::Point inner_bottom_right() const { return inner_bottom_right_; }
    platform::Point outer_bottom_right() const { return outer_bottom_right_; }
    // Centre and edges are stretched when set, repeated (tiled) when clear.
    bool stretch() const { return stretch_; }

    // Outer bottom-right minus outer top-left.
    platform::Size size() const;
    // nullptr for an empty picture. Owned by the cache; valid while this picture refers to it.
    // Decodes the pixels when no picture of the same key has asked for them yet.
    const SkinBitmap* bitmap() const;
    // Refers to a bitmap whose colour file loads (known without decoding its pixels).
    bool is_loaded() const;
    // The extent of the bitmap's pixels at its scale, without decoding them; 0 x 0 when empty.
    platform::Size pixel_size() const;
    // Whether the pixels have been decoded (tests).
    bool is_decoded() const;
    // The cache key's picture name and skin path (as passed); empty for an empty picture.
    const std::wstring& bitmap_name() const;
    const std::wstring& base_path() const;

    // How many cache entries exist / how many pictures use the entry for a key (tests).
    static size_t cache_entry_count();
    static int32_t cache_use_count(const std::wstring& skin_path, const std::wstring& name,
                                   int32_t scale);

    // What a bitmap is cached by: the skin path as passed, the picture name and the scale.
    using Key = CachedBitmap::Key;

private:
    using Cache = SharedCache<Key, CachedBitmap>;
    Cache::Ref entry_;
    platform::Point outer_top_left_;
    platform::Point inner_top_left_;
    platform::Point inner_bottom_right_;
    platform::Point outer_bottom_right_;
    bool stretch_ = false;
};

}  // namespace skinner
