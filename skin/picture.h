#pragma once
// Skin pictures: a shared bitmap set plus the part of it a property shows.
//
// Bitmaps live in one process-wide cache keyed by (skin path as passed, picture name, scale).
// Every Picture holding a bitmap counts as one use; the entry and its bitmaps go away with the
// last user. Pictures are made and destroyed on the user-interface thread; the cache is locked
// anyway, so a test or a tool may use it from any single thread.
#include <cstdint>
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
    // Two-level mask (white = drawn, black = transparent) or, with alpha set, per-pixel
    // opacity as a grey level (any channel; the files are grey). is_empty(): no mask.
    platform::Bitmap mask;
    bool alpha = false;
    int32_t scale = 1;

    bool has_mask() const { return !mask.is_empty(); }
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
    const SkinBitmap* bitmap() const;
    // Refers to a bitmap whose colour bitmap exists.
    bool is_loaded() const;
    // The cache key's picture name and skin path (as passed); empty for an empty picture.
    const std::wstring& bitmap_name() const;
    const std::wstring& base_path() const;

    // How many cache entries exist / how many pictures use the entry for a key (tests).
    static size_t cache_entry_count();
    static int32_t cache_use_count(const std::wstring& skin_path, const std::wstring& name,
                                   int32_t scale);

    // What a bitmap is cached by: the skin path as passed, the picture name and the scale.
    struct Key {
        int32_t scale = 1;
        std::wstring path;
        std::wstring name;
        friend auto operator<=>(const Key&, const Key&) = default;
    };

private:
    using Cache = SharedCache<Key, SkinBitmap>;
    Cache::Ref entry_;
    platform::Point outer_top_left_;
    platform::Point inner_top_left_;
    platform::Point inner_bottom_right_;
    platform::Point outer_bottom_right_;
    bool stretch_ = false;
};

}  // namespace skinner
