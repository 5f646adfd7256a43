#include "skin/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
    EXPECT_EQ(b->mask.at(3, 0), kWhite);
    EXPECT_EQ(b->mask.at(4, 0), kBlack);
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
    EXPECT_EQ(b->width, 3);  // of the file
    EXPECT_EQ(b->height, 2);
    ASSERT_EQ(b->color.size(), (platform::Size{6, 4}));
    ASSERT_EQ(b->mask.size(), (platform::Size{6, 4}));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(b->color.at(x, y), x < 2 ? kYellow : kNavy) << x << "," << y;
            EXPECT_EQ(b->mask.at(x, y), x < 2 ? kBlack : kWhite) << x << "," << y;
        }
    }
    EXPECT_EQ(p.outer_bottom_right(), (Point{3, 2}));
}

TEST_F(Pictures, AnOpacityFileSetsTheAlphaFlag) {
    pictures({"glow.bmp", "glow_8.bmp"});
    Picture p(skin_path(), L"glow", false, 1);
    const auto* b = p.bitmap();
    ASSERT_TRUE(b && b->has_mask());
    EXPECT_TRUE(b->alpha);
    for (int x : {0, 1, 85, 170, 254, 255}) {
        EXPECT_EQ(b->mask.at(x, 1),
                  rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(x), static_cast<uint8_t>(x)))
            << x;
    }
}

TEST_F(Pictures, BitmapsAreSharedPerPathNameAndScaleAndReleasedWithTheLastUser) {
    pictures({"play.bmp"});
    pictures({"play.bmp"}, "other");
    size_t before = Picture::cache_entry_count();
    {
        Picture a(skin_path(), L"play", false, 1);
        Picture b(skin_path(), L"play", true, 1);
        EXPECT_EQ(a.bitmap(), b.bitmap());
        EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 2);
        Picture c = a;
        Picture d;
        d = b;
        EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 4);
        d = Picture();
        EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 3);
        Picture moved = std::move(c);
        EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 3);
        // Another folder, or another scale, is another bitmap.
        Picture e(skin_test::wide(dir_ / "other" / "Test.skin"), L"play", false, 1);
        Picture f(skin_path(), L"play", false, 3);
        EXPECT_NE(e.bitmap(), a.bitmap());
        EXPECT_NE(f.bitmap(), a.bitmap());
        EXPECT_EQ(f.bitmap()->color.size(), (platform::Size{24, 12}));
        EXPECT_EQ(Picture::cache_entry_count(), before + 3);
    }
    EXPECT_EQ(Picture::cache_entry_count(), before);
    EXPECT_EQ(Picture::cache_use_count(skin_path(), L"play", 1), 0);
}

TEST_F(Pictures, AFailedLoadIsKeptAndNotRetriedWhileInUse) {
    Picture missing(skin_path(), L"play", false, 1);
    EXPECT_FALSE(missing.is_loaded());
    ASSERT_NE(missing.bitmap(), nullptr);
    EXPECT_EQ(missing.size(), (platform::Size{0, 0}));
    pictures({"play.bmp"});
    EXPECT_FALSE(Picture(skin_path(), L"play", false, 1).is_loaded());
    missing = Picture();
    EXPECT_TRUE(Picture(skin_path(), L"play", false, 1).is_loaded());
}

TEST_F(Pictures, APathWithoutFolderLooksInTheCurrentOne) {
    pictures({"play.bmp"});
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    bool loaded = Picture(L"Test.skin", L"play", false, 1).is_loaded();
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
    EXPECT_TRUE(loaded);
}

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
    load(path, {480, 640}, {480, 532});
    EXPECT_EQ(Picture::cache_use_count(path, L"knob", 2), 1);
    {
        Picture a = get_form_picture(props_, L"F", L"A", Picture());
        Picture b = get_form_picture(props_, L"F", L"B", Picture());
        EXPECT_EQ(a.bitmap(), b.bitmap());
        EXPECT_EQ(b.outer_top_left(), (Point{2, 0}));
        EXPECT_EQ(Picture::cache_use_count(path, L"knob", 2), 3);
    }
    props_.install(std::make_unique<skinner::PropertiesImpl>());
    EXPECT_EQ(Picture::cache_use_count(path, L"knob", 2), 0);
}

}  // namespace
