/*
 * Compares the menu bars, menus, toolbar pictures and icons built into the program with fixed
 * expected values. Resources are looked up by id or size, required to be there, and then compared
 * field by field or pixel by pixel. Ids and sizes that are not held must give an empty result, and
 * the two parsers must refuse data that was cut short.
 */
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using platform::shell::PopupMenu;

TEST(MenuBarData, ToolbarBarsHoldOnePlaceholderButtonOverTheirOwnMenu) {
    for (uint32_t id : resources::kToolbarMenuBars) {
        SCOPED_TRACE(id);
        EXPECT_EQ(resources::menu_bar_data(id).size(), 21u);
        const auto bar = resources::menu_bar(id);
        ASSERT_TRUE(bar.has_value());
        EXPECT_EQ(bar->menu_id, id);
        // Has to be an ASSERT: with no button, buttons[0] on the next line would read past the
        // end.
        ASSERT_EQ(bar->buttons.size(), 1u);
        const auto& b = bar->buttons[0];
        EXPECT_EQ(b.image, platform::shell::kImageNone);
        EXPECT_EQ(b.command, 40011u);
        EXPECT_EQ(b.state, platform::shell::kButtonStateEnabled);
        EXPECT_EQ(b.style, platform::shell::kButtonStyleAutoSize);
        EXPECT_EQ(b.text, L"Empty");
    }
}

TEST(MenuBarData, SoftKeyBarsHoldTwoButtonsTheSecondDroppingDown) {
    for (uint32_t id : resources::kSoftKeyMenuBars) {
        SCOPED_TRACE(id);
        EXPECT_EQ(resources::menu_bar_data(id).size(), 32u);
        const auto bar = resources::menu_bar(id);
        ASSERT_TRUE(bar.has_value());
        EXPECT_EQ(bar->menu_id, id);
        ASSERT_EQ(bar->buttons.size(), 2u);
        EXPECT_EQ(bar->buttons[0].command, 40000u);
        EXPECT_EQ(bar->buttons[0].style, 0x10);
        EXPECT_EQ(bar->buttons[0].string_id, 103u);
        // -1 goes with the button that has no menu. The 0 expected of the second button is a real
        // value, so it must not be read as "none".
        EXPECT_EQ(bar->buttons[0].submenu, -1);
        EXPECT_EQ(bar->buttons[1].command, 40001u);
        // Differs from the first button's style in one bit: 0x18 is 0x10 with 0x08 added.
        EXPECT_EQ(bar->buttons[1].style, 0x18);
        EXPECT_EQ(bar->buttons[1].string_id, 104u);
        EXPECT_EQ(bar->buttons[1].submenu, 0);
    }
}

TEST(MenuBarData, UnknownIdsAndDamagedDataGiveNothing) {
    EXPECT_TRUE(resources::menu_bar_data(116).empty());
    EXPECT_FALSE(resources::menu_bar(1122).has_value());
    struct Cut {
        uint32_t id;
        size_t length;
    };
    // The cuts run from no bytes at all to 31, one less than the 32 expected of soft key bars; 15
    // falls short of the 21 of a toolbar bar. A length here must not exceed the resource's own, as
    // first() cannot take more than there is.
    for (Cut c : {Cut{1117, 0}, Cut{1117, 3}, Cut{1117, 10}, Cut{1117, 31}, Cut{117, 15}}) {
        SCOPED_TRACE(testing::Message() << c.id << " cut at " << c.length);
        const auto whole = resources::menu_bar_data(c.id);
        EXPECT_FALSE(resources::parse_menu_bar(whole.first(c.length)).has_value());
    }
}

TEST(Menus, ToolbarMenuIsOneEmptyEntryAndSoftKeyMenuAPopupWithNew) {
    const auto toolbar = resources::menu(119);
    ASSERT_TRUE(toolbar.has_value());
    ASSERT_EQ(toolbar->size(), 1u);
    EXPECT_EQ(toolbar->entries()[0].kind, PopupMenu::Kind::Command);
    EXPECT_EQ(toolbar->entries()[0].label, L"Empty");
    EXPECT_EQ(toolbar->entries()[0].command, 40011u);

    const auto soft = resources::menu(1121);
    ASSERT_TRUE(soft.has_value());
    ASSERT_EQ(soft->size(), 1u);
    const auto& popup = soft->entries()[0];
    EXPECT_EQ(popup.kind, PopupMenu::Kind::Submenu);
    EXPECT_EQ(popup.label, L"Menu");
    ASSERT_EQ(popup.submenu->size(), 1u);
    EXPECT_EQ(popup.submenu->entries()[0].label, L"New");
    EXPECT_EQ(popup.submenu->entries()[0].command, 40002u);

    EXPECT_FALSE(resources::menu(100).has_value());
    // 1117 also names a menu bar above: bars and menus are looked up separately, so one id can
    // serve both.
    const auto data = resources::menu_data(1117);
    EXPECT_FALSE(resources::parse_menu(data.first(data.size() - 2)).has_value());
}

TEST(ToolbarStrips, HoldSixteenDistinctPicturesOnTheGreyBackground) {
    struct Case {
        uint32_t id;
        int32_t size;
    };
    for (Case c : {Case{resources::kToolbarStrip16, 16}, Case{resources::kToolbarStrip32, 32}}) {
        SCOPED_TRACE(c.id);
        const auto strip = resources::load_bitmap(c.id);
        ASSERT_TRUE(strip.has_value());
        // The loops below read every pixel up to this size, so a wrong size has to stop the test
        // here.
        ASSERT_EQ(strip->width(), 16 * c.size);
        ASSERT_EQ(strip->height(), c.size);
        std::set<std::vector<platform::Pixel>> seen;
        for (int32_t i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            std::vector<platform::Pixel> picture;
            int drawn = 0;
            for (int32_t y = 0; y < c.size; ++y) {
                for (int32_t x = 0; x < c.size; ++x) {
                    const platform::Pixel p = strip->at(i * c.size + x, y);
                    picture.push_back(p);
                    drawn += p != 0xC0C0C0;
                }
            }
            EXPECT_EQ(strip->at(i * c.size, 0), 0xC0C0C0u);
            // The division drops the remainder: size 16 gives 256 / 10 = 25, so at least 26 pixels
            // must differ from the grey; size 32 needs at least 103.
            EXPECT_GT(drawn, c.size * c.size / 10) << "picture is almost empty";
            seen.insert(picture);
        }
        // The set drops equal pictures, so one repeated picture would leave 15.
        EXPECT_EQ(seen.size(), 16u);
    }
    EXPECT_FALSE(resources::load_bitmap(116).has_value());
}

TEST(ApplicationIcon, HasFiveSquareSizesAndNoOthers) {
    for (int32_t size : resources::kIconSizes) {
        SCOPED_TRACE(size);
        const auto icon = resources::application_icon(size);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->width(), size);
        EXPECT_EQ(icon->height(), size);
    }
    // A size that is not held gives nothing, not the nearest icon scaled to fit.
    EXPECT_FALSE(resources::application_icon(48).has_value());
    EXPECT_FALSE(resources::application_icon(0).has_value());
    EXPECT_EQ(resources::high_resolution_aware(), 1u);
}

}  // namespace
