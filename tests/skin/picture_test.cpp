/*
 * Checks how a Picture finds its colour and mask files for a name and scale, when it decodes them,
 * and how pictures with the same path, name and scale share one bitmap. Each test puts bitmap
 * files into the fixture's folder, makes pictures from a skin path there or loads a skin that
 * names them, then looks at sizes, pixels and cache counts. Making a picture settles whether it is
 * loaded, while the first call to bitmap() or the first drawing decodes its pixels for all
 * sharers. Tests of lazy decoding must therefore check is_decoded() before they touch bitmap().
 */
#include "skin/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "skin/canvas.h"
#include "tests/skin/skin_fixture.h"

namespace {

using platform::Point;
using platform::rgb;
using skinner::Picture;

constexpr platform::Pixel kRed = rgb(255, 0, 0), kBlue = rgb(0, 0, 255), kLime = rgb(0, 255, 0);
constexpr platform::Pixel kWhite = rgb(255, 255, 255), kBlack = 0;
constexpr platform::Pixel kYellow = rgb(255, 255, 0), kNavy = rgb(0, 0, 128);

class Pictures : public skin_test::SkinFixture {
protected:
    // Bitmaps are looked for in the folder of this path. The whole path is also part of the cache
    // key, so use counts must be asked for with the same path the pictures were made with.
    std::wstring skin_path() const { return skin_test::wide(dir_ / "Test.skin"); }
};

TEST_F(Pictures, ScaleOneUsesTheFileAndItsTwoLevelMask) {
    pictures({"play.bmp", "play_1.bmp", "play_8.bmp"});
    Picture p(skin_path(), L"play", true, 1);
    ASSERT_TRUE(p.is_loaded());
    const auto* b = p.bitmap();
    EXPECT_EQ(b->width, 8);
    EXPECT_EQ(b->height, 4);
    EXPECT_EQ(b->color.at(0, 0), kRed);
    EXPECT_EQ(b->color.at(7, 3), kBlue);
    // The two-level mask wins over the opacity file.
    ASSERT_TRUE(b->has_mask());
    EXPECT_FALSE(b->alpha);
    // The mask changes from white to black between columns 3 and 4, halfway across the 8 pixel
    // picture.
    EXPECT_EQ(platform::grey_pixel(b->mask.at(3, 0)), kWhite);
    EXPECT_EQ(platform::grey_pixel(b->mask.at(4, 0)), kBlack);
    // A picture made directly, without a skin, starts at (0, 0), and its inner and outer
    // rectangles both cover the whole file.
    EXPECT_EQ(p.outer_top_left(), (Point{0, 0}));
    EXPECT_EQ(p.inner_top_left(), (Point{0, 0}));
    EXPECT_EQ(p.inner_bottom_right(), (Point{8, 4}));
    EXPECT_EQ(p.outer_bottom_right(), (Point{8, 4}));
    EXPECT_EQ(p.size(), (platform::Size{8, 4}));
    EXPECT_TRUE(p.stretch());
    EXPECT_EQ(p.bitmap_name(), L"play");
    EXPECT_EQ(p.base_path(), skin_path());
}

TEST_F(Pictures, AScaleSpecificFileIsUsedAsItIs) {
    pictures({"play.bmp", "play_1.bmp", "play_x2.bmp"});
    Picture p(skin_path(), L"play", false, 2);
    ASSERT_TRUE(p.is_loaded());
    const auto* b = p.bitmap();
    EXPECT_EQ(b->color.size(), (platform::Size{16, 8}));
    // Lime shows that play_x2.bmp was read: an enlarged play.bmp would be red in this corner.
    EXPECT_EQ(b->color.at(0, 0), kLime);
    EXPECT_EQ(b->color.at(15, 7), kLime);
    EXPECT_EQ(b->scale, 2);
    // Its own mask would be play_x2_1.bmp; play_1.bmp belongs to the other set.
    EXPECT_FALSE(b->has_mask());
}

TEST_F(Pictures, ABaseFileIsEnlargedWithItsMask) {
    pictures({"knob.bmp", "knob_1.bmp"});
    Picture p(skin_path(), L"knob", false, 2);
    ASSERT_TRUE(p.is_loaded());
    const auto* b = p.bitmap();
    // width and height stay in file pixels, while the colour and mask bitmaps hold the enlarged
    // ones: 3 by 2 at scale 2 gives 6 by 4.
    EXPECT_EQ(b->width, 3);  // of the file
    EXPECT_EQ(b->height, 2);
    ASSERT_EQ(b->color.size(), (platform::Size{6, 4}));
    ASSERT_EQ(b->mask.size(), (platform::Size{6, 4}));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Each file column covers two enlarged ones, so x 0 and 1 come from column 0, and x =
            // 3 comes from column 3 / 2 = 1. Colour and mask must be enlarged alike, or the mask
            // would hide the wrong pixels.
            EXPECT_EQ(b->color.at(x, y), x < 2 ? kYellow : kNavy) << x << "," << y;
            EXPECT_EQ(platform::grey_pixel(b->mask.at(x, y)), x < 2 ? kBlack : kWhite)
                << x << "," << y;
        }
    }
    // The picture's rectangle is also in file pixels here, not in enlarged ones.
    EXPECT_EQ(p.outer_bottom_right(), (Point{3, 2}));
}

TEST_F(Pictures, AnOpacityFileSetsTheAlphaFlag) {
    pictures({"glow.bmp", "glow_8.bmp"});
    Picture p(skin_path(), L"glow", false, 1);
    const auto* b = p.bitmap();
    ASSERT_TRUE(b && b->has_mask());
    EXPECT_TRUE(b->alpha);
    // The opacity in column x is x itself, so the samples show that levels between the two ends
    // come through unrounded.
    for (int x : {0, 1, 85, 170, 254, 255}) {
        EXPECT_EQ(platform::grey_pixel(b->mask.at(x, 1)),
                  rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(x), static_cast<uint8_t>(x)))
            << x;
    }
}

TEST_F(Pictures, BitmapsAreSharedPerPathNameAndScaleAndReleasedWithTheLastUser) {
    pictures({"play.bmp"});
    pictures({"play.bmp"}, "other");
    // Counts are compared with this start value, so entries that already exist do not disturb the
    // test.
    size_t before = Picture::cache_entry_count();
    {
        Picture a(skin_path(), L"play", false, 1);
        // The stretch flag differs from a's but is not part of the key, so both share one bitmap.
        Picture b(skin_path(), L"play", true, 1);
        EXPECT_EQ(a.bitmap(), b.bitmap());
        EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 2);
        Picture c = a;
        Picture d;
        d = b;
        // The four users are a, b, c and d. Assigning an empty picture to d gives one use back,
        // and moving c passes its use on, which leaves 3.
        EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 4);
        d = Picture();
        EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 3);
        Picture moved = std::move(c);
        EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 3);
        // Another folder, or another scale, is another bitmap.
        Picture e(skin_test::wide(dir_ / "other" / "Test.skin"), L"play", false, 1);
        // There is no file for scale 3, so the 8 by 4 base file is enlarged to 24 by 12.
        Picture f(skin_path(), L"play", false, 3);
        EXPECT_NE(e.bitmap(), a.bitmap());
        EXPECT_NE(f.bitmap(), a.bitmap());
        EXPECT_EQ(f.bitmap()->color.size(), (platform::Size{24, 12}));
        // Three keys are alive: the one shared by a, b and moved, the other folder's, and the one
        // for scale 3.
        EXPECT_EQ(Picture::cache_entry_count(), before + 3);
    }
    EXPECT_EQ(Picture::cache_entry_count(), before);
    EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 0);
}

TEST_F(Pictures, AFailedLoadIsKeptAndNotRetriedWhileInUse) {
    Picture missing(skin_path(), L"play", false, 1);
    EXPECT_FALSE(missing.is_loaded());
    // A failed load still has a bitmap object, unlike an empty picture, so a null check on
    // bitmap() does not tell whether loading worked; is_loaded() does.
    ASSERT_NE(missing.bitmap(), nullptr);
    EXPECT_EQ(missing.size(), (platform::Size{0, 0}));
    pictures({"play.bmp"});
    // The file exists by now, but missing still holds the failed entry, and a new picture with the
    // same key shares it.
    EXPECT_FALSE(Picture(skin_path(), L"play", false, 1).is_loaded());
    // Letting go of the last user drops the failed entry, so the next picture looks at the file
    // again.
    missing = Picture();
    EXPECT_TRUE(Picture(skin_path(), L"play", false, 1).is_loaded());
}

TEST_F(Pictures, APathWithoutFolderLooksInTheCurrentOne) {
    pictures({"play.bmp"});
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // The result is only stored here and checked after the old folder is restored, because the
    // current folder belongs to the whole process and later tests would inherit a changed one.
    bool loaded = Picture(L"Test.skin", L"play", false, 1).is_loaded();
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
    EXPECT_TRUE(loaded);
}

// A default-made picture can be asked for everything: it answers with a null bitmap, zero sizes
// and empty names.
TEST_F(Pictures, AnEmptyPictureHasNothing) {
    Picture p;
    EXPECT_EQ(p.bitmap(), nullptr);
    EXPECT_FALSE(p.is_loaded());
    EXPECT_EQ(p.size(), (platform::Size{0, 0}));
    EXPECT_EQ(p.outer_bottom_right(), (Point{0, 0}));
    EXPECT_EQ(p.bitmap_name(), L"");
    EXPECT_EQ(p.base_path(), L"");
}

// The skin's own list keeps every bitmap of the current skin; copies handed to controls share it.
TEST_F(Pictures, ASkinHoldsItsBitmapsUntilReplaced) {
    pictures({"knob.bmp", "knob_1.bmp"});
    std::wstring path = skin("Test.skin",
                             "skin \"x\"\nresolution 240 320\nform F {\n"
                             "  picture A = knob 0 0 3 2\n  picture B = knob 1 0 3 2\n}\n");
    // The screen of 480 by 640 is twice the skin's 240 by 320, so the bitmaps are kept under scale
    // 2. Both pictures name knob, yet the skin's list counts as one user.
    load(path, {480, 640}, {480, 532});
    EXPECT_EQ(Picture::cache_use_count(path, L"knob", 2), 1);
    {
        Picture a = get_form_picture(props_, L"F", L"A", Picture());
        Picture b = get_form_picture(props_, L"F", L"B", Picture());
        EXPECT_EQ(a.bitmap(), b.bitmap());
        // B's x of 1 in the skin file becomes 2 at scale 2.
        EXPECT_EQ(b.outer_top_left(), (Point{2, 0}));
        // One use is the skin's own, the other two are a and b.
        EXPECT_EQ(Picture::cache_use_count(path, L"knob", 2), 3);
    }
    // Replacing the properties drops the old skin's list. The count reaches 0 only because a and b
    // have already gone out of scope.
    props_.install(std::make_unique<skinner::PropertiesImpl>());
    EXPECT_EQ(Picture::cache_use_count(path, L"knob", 2), 0);
}

// Making a picture only checks its files; the pixels are decoded when one is first drawn, and
// then shared by every picture of the key.
TEST_F(Pictures, PixelsAreDecodedWhenFirstAskedFor) {
    pictures({"knob.bmp", "knob_1.bmp"});
    Picture p(skin_path(), L"knob", false, 2);
    ASSERT_TRUE(p.is_loaded());
    EXPECT_FALSE(p.is_decoded());
    // The enlarged size is known without decoding, and draws_nothing() must not decode either; the
    // second is_decoded() check covers both calls.
    EXPECT_EQ(p.pixel_size(), (platform::Size{6, 4}));
    EXPECT_FALSE(skinner::draws_nothing(p));
    EXPECT_FALSE(p.is_decoded());
    Picture copy = p;
    // Asking the copy for its bitmap decodes the shared entry, so p reports decoded pixels
    // although its own bitmap() was not called.
    ASSERT_EQ(copy.bitmap()->color.size(), (platform::Size{6, 4}));
    EXPECT_TRUE(p.is_decoded());
    EXPECT_EQ(p.bitmap(), copy.bitmap());
    EXPECT_EQ(p.bitmap()->color.at(5, 3), kNavy);
}

// A file that is there but does not decode is a picture that did not load, checked when the
// picture is made (the skin load refuses the skin for it); a damaged mask is no mask.
TEST_F(Pictures, FilesThatDoNotDecodeAreFoundWhenThePictureIsMade) {
    struct Case {
        const char* what;
        const char* color;
        const char* mask;
        bool loaded;
        bool has_mask;
    };
    const Case cases[] = {
        {"damaged colour file", "BM\x10\0\0\0garbage", nullptr, false, false},
        {"empty colour file", "", nullptr, false, false},
        {"damaged mask", nullptr, "BMnot a bitmap", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, and with it a cache key of its own. The good files
        // go in first, as the damaged contents are written over them.
        pictures({"play.bmp"}, c.what);
        const std::wstring path = skin_test::wide(dir_ / c.what / "Test.skin");
        // Null keeps the good file, while an empty string counts as contents and leaves a file
        // without data.
        if (c.color != nullptr)
            write_text(std::filesystem::path(c.what) / "play.bmp", c.color);
        if (c.mask != nullptr)
            write_text(std::filesystem::path(c.what) / "play_1.bmp", c.mask);
        Picture p(path, L"play", false, 1);
        EXPECT_EQ(p.is_loaded(), c.loaded);
        // This has to come before the next line, where bitmap() would decode the pixels.
        EXPECT_FALSE(p.is_decoded());
        EXPECT_EQ(p.bitmap()->has_mask(), c.has_mask);
        EXPECT_EQ(p.bitmap()->color.is_empty(), !c.loaded);
    }
}

// A turn loads the skin again for the other screen: the landscape form's background, named by
// the skin but not decoded while the portrait form was shown, draws its pixels after the turn.
TEST_F(Pictures, APictureFirstDrawnAfterATurnDrawsItsFile) {
    pictures({"play.bmp", "knob.bmp", "knob_1.bmp"});
    const std::wstring path = skin("Test.skin",
                                   "skin \"x\"\nresolution 240 320\nresolution 320 240\n"
                                   "form Tall {\n  point Size = 240 320\n"
                                   "  picture Background = play 0 0 8 4\n}\n"
                                   "form Wide {\n  point Size = 320 240\n"
                                   "  picture Background = knob 0 0 3 2\n}\n");
    load(path, {240, 320}, {240, 320});
    Picture tall = get_form_picture(props_, L"Tall", L"Background", Picture());
    // The call to bitmap() is what decodes the portrait background, so the check after it must
    // hold.
    ASSERT_TRUE(tall.bitmap() != nullptr);
    EXPECT_TRUE(tall.is_decoded());
    // The list follows the order of the skin file, so index 1 is the landscape form's knob: its
    // files were checked, but its pixels not yet read.
    ASSERT_EQ(props_.impl().pictures().size(), 2u);
    EXPECT_TRUE(props_.impl().pictures()[1].is_loaded());
    EXPECT_FALSE(props_.impl().pictures()[1].is_decoded());

    load(path, {320, 240}, {320, 240});
    // Gives up the last picture kept from the first load before the landscape form is drawn.
    tall = Picture();
    Picture wide = get_form_picture(props_, L"Wide", L"Background", Picture());
    EXPECT_FALSE(wide.is_decoded());
    // Red does not occur in the part of knob checked here, so a red pixel after drawing can only
    // be background that the mask left alone; without the mask, column 0 would turn yellow.
    platform::Bitmap screen(3, 2, kRed);
    platform::DrawContext dc(&screen);
    skinner::CanvasImpl canvas(dc, {0, 0}, {3, 2});
    skinner::draw_picture(wide, canvas, {0, 0}, {3, 2});
    EXPECT_TRUE(wide.is_decoded());
    // The mask's black column leaves the background; the rest is the file's navy.
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(screen.at(0, y), kRed);
        EXPECT_EQ(screen.at(1, y), kNavy);
        EXPECT_EQ(screen.at(2, y), kNavy);
    }
}

}  // namespace
