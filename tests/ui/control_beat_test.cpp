// The beat display on a form of the test skin: made by the factory from its kind, the look of
// every mark from its state, the row's layout, and an event only when what it shows changes.
#include "ui/control_beat.h"
#include "ui/menu_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/strings.h"
#include "tests/ui/skin_form_fixture.h"
#include "ui/form.h"

namespace ui_test {
namespace {

// A listener that stores the sender of every on_changed in order, repeats included, so that a test
// can count the events and also check where they came from. The pointers are not owned.
struct Changes : skinner::Listener {
    void on_changed(skinner::Control* sender) override { senders.push_back(sender); }
    std::vector<skinner::Control*> senders;
};

class ControlBeatTest : public SkinFormTest {
protected:
    // The base SetUp runs first because the form is built on the fixture's skin. If find_control
    // gives null or a control of another kind, the cast leaves beat null, which is why the tests
    // start with ASSERT_NE.
    void SetUp() override {
        SkinFormTest::SetUp();
        form = std::make_unique<skinner::Form>(nullptr, &skin, L"UiBeat", &menus, &changes);
        form->get_impl()->show();
        beat = dynamic_cast<skinner::ControlBeat*>(form->find_control(L"beat"));
    }
    void TearDown() override { form.reset(); }

    // The centre of mark i.
    Point centre(int32_t i) const {
        // Halves round down: a 10 x 10 mark at (37, 15) has its centre at (42, 20).
        Point pos, size;
        beat->mark_rect(i, pos, size);
        return Point{pos.x + size.x / 2, pos.y + size.y / 2};
    }

    // The form is given pointers to menus and changes, so both are declared before it and
    // destroyed after it.
    skinner::MenuLayer menus;
    Changes changes;
    std::unique_ptr<skinner::Form> form;
    skinner::ControlBeat* beat = nullptr;
};

TEST_F(ControlBeatTest, TheFactoryMakesItFromItsKind) {
    ASSERT_NE(beat, nullptr);
    EXPECT_FALSE(beat->wants_focus());
    // The point lies inside the control's 100 x 20 rectangle at (10, 10), so the refusal comes
    // from the control itself and not from a miss.
    EXPECT_FALSE(beat->hit_test(Point{20, 20})) << "taps go through to what lies under it";
    EXPECT_EQ(beat->get_count(), 0);
}

TEST_F(ControlBeatTest, EveryMarkShowsItsLook) {
    ASSERT_NE(beat, nullptr);
    // Bits 0 and 2 accent the first and third beats, which splits five beats into groups of three
    // and two.
    beat->set_beats(5, 0b101);  // "3+2"
    beat->set_lit(2, false);
    const platform::Pixel off = kNormal, lit = kNormalFocus, dimmed = kPressed;
    const platform::Pixel accent = kHighlighted, accent_lit = kHighlightedFocus,
                          accent_dimmed = kDisabled;
    const platform::Pixel want[] = {accent, off, accent_lit, off, off};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(pixel(*form, centre(i)), want[i]) << "mark " << i;
    // Lighting mark 3 puts mark 2 out, and mark 2 falls back to its accent colour, not to the
    // plain one. The true asks for the dimmed variant of the lit look.
    beat->set_lit(3, true);
    EXPECT_EQ(pixel(*form, centre(2)), accent);
    EXPECT_EQ(pixel(*form, centre(3)), dimmed);
    beat->set_lit(0, true);
    EXPECT_EQ(pixel(*form, centre(0)), accent_dimmed);
    beat->set_lit(1, false);
    EXPECT_EQ(pixel(*form, centre(1)), lit);
    // Between the marks the form shows through.
    Point pos, size;
    beat->mark_rect(0, pos, size);
    // pos.x + size.x is the first column to the right of mark 0, inside the gap of 2 pixels.
    EXPECT_EQ(pixel(*form, Point{pos.x + size.x, pos.y + 1}), rgb(30, 30, 30));
}

TEST_F(ControlBeatTest, MarksAreCentredAndShrinkToShareTheWidth) {
    ASSERT_NE(beat, nullptr);
    // The expected positions come from centring: four marks take 4 * 10 + 3 * 2 = 46 of 100, and
    // half of the remaining 54 puts the first at 10 + 27 = 37. Sixteen take 95, and half of 5
    // rounds down to 2, which gives 12.
    struct Case {
        int32_t count;
        Point first_pos, size;
        int32_t step;
    };
    // The control is 100 x 20 at (10, 10); marks 10 x 10, 2 apart.
    for (const Case& c : {Case{1, {55, 15}, {10, 10}, 12}, Case{4, {37, 15}, {10, 10}, 12},
                          Case{7, {19, 15}, {10, 10}, 12},
                          // 16 marks need 190: marks and gaps shrink by 100 / 190 to 5 and
                          // 1, 95 used of 100.
                          Case{16, {12, 17}, {5, 5}, 6}}) {
        beat->set_beats(c.count, 1);
        Point pos, size;
        beat->mark_rect(0, pos, size);
        EXPECT_EQ(pos, c.first_pos) << c.count;
        EXPECT_EQ(size, c.size) << c.count;
        beat->mark_rect(c.count - 1, pos, size);
        EXPECT_EQ(pos.x, c.first_pos.x + (c.count - 1) * c.step) << c.count;
    }
}

TEST_F(ControlBeatTest, ARowTooLargeForItsControlShrinksWithItsGapsAndStaysInside) {
    // Five marks in small would need 5 * 14 + 4 * 6 = 94 of 30, so 14 becomes 4 and 6 becomes 1,
    // both rounded down. Sixteen in tiny would round to nothing, yet a mark stays at least 1
    // pixel. A lone mark shrinks to the height of its control.
    struct Case {
        const wchar_t* control;
        int32_t count;
        Point size;  // of each mark
        int32_t gap;
    };
    // small: 30 x 10, marks 14 x 14 and 6 apart; tiny: 10 x 4, marks 10 x 10 and 2 apart.
    for (const Case& c : {Case{L"small", 1, {10, 10}, 0}, Case{L"small", 5, {4, 4}, 1},
                          Case{L"small", 7, {3, 3}, 1}, Case{L"small", 16, {1, 1}, 0},
                          Case{L"tiny", 3, {2, 2}, 0}, Case{L"tiny", 16, {1, 1}, 0}}) {
        SCOPED_TRACE(testing::Message() << "control " << liba::wide_to_narrow(c.control) << ", "
                                        << c.count << " marks");
        auto* row = dynamic_cast<skinner::ControlBeat*>(form->find_control(c.control));
        ASSERT_NE(row, nullptr);
        row->set_beats(c.count, 1);
        const Point box_pos = row->get_position(), box = row->get_size();
        Point pos, size, next;
        row->mark_rect(0, pos, size);
        EXPECT_EQ(size, c.size);
        if (c.count > 1) {
            row->mark_rect(1, next, size);
            EXPECT_EQ(next.x - pos.x - size.x, c.gap);
        }
        // Sixteen marks of 1 pixel cannot all stand in the 10 columns of tiny, so there the last
        // one checked is the tenth. In the other cases it is the last mark of the row.
        const int32_t fit = std::min(c.count, box.x);
        row->mark_rect(fit - 1, pos, size);
        EXPECT_GE(pos.y, box_pos.y);
        EXPECT_LE(pos.x + size.x, box_pos.x + box.x);
        EXPECT_LE(pos.y + size.y, box_pos.y + box.y);
        // Nothing is drawn beside the control.
        const int32_t y = box_pos.y + box.y / 2;
        EXPECT_EQ(pixel(*form, Point{box_pos.x - 1, y}), rgb(30, 30, 30));
        EXPECT_EQ(pixel(*form, Point{box_pos.x + box.x, y}), rgb(30, 30, 30));
    }
}

TEST_F(ControlBeatTest, TellsOnlyWhenWhatItShowsChanges) {
    ASSERT_NE(beat, nullptr);
    changes.senders.clear();
    beat->set_beats(4, 1);
    beat->set_beats(4, 1 | 1u << 7);  // bits past the bar do not count
    beat->set_lit(1, false);
    beat->set_lit(1, false);
    beat->set_lit(1, true);
    beat->set_lit(9, true);  // past the bar: none lit
    EXPECT_EQ(beat->get_lit(), -1);
    beat->set_lit(-1, true);
    // The four events are the new bar, beat 1 lit, beat 1 dimmed, and the light going out at 9.
    // The repeated calls, the extra accent bit and the -1 after it change nothing that shows.
    EXPECT_EQ(changes.senders.size(), 4u);
    for (skinner::Control* c : changes.senders)
        EXPECT_EQ(c, beat);

    beat->set_lit(3, false);
    changes.senders.clear();
    beat->set_beats(3, 1);  // the lit beat is past the shorter bar
    EXPECT_EQ(beat->get_lit(), -1);
    // The bar gets shorter and the light goes out in one call, and that gives a single event.
    EXPECT_EQ(changes.senders.size(), 1u);
    beat->set_beats(40, 1);
    EXPECT_EQ(beat->get_count(), skinner::ControlBeat::max_beats);
}

TEST_F(ControlBeatTest, ABeatRepaintsOnlyTheMarksWhoseLookChanges) {
    ASSERT_NE(beat, nullptr);
    beat->set_beats(7, 1);
    beat->set_lit(1, false);
    pixel(*form, Point{0, 0});  // painted: nothing is dirty
    skinner::FormImpl* impl = form->get_impl();
    ASSERT_EQ(impl->get_dirty_size(), (Point{0, 0}));
    // The light moves from mark 1 to mark 2, so exactly these two change. With marks at x 31 and
    // 43, the dirty box is 22 x 10 and leaves out the other five.
    beat->set_lit(2, false);
    Point first, second, size;
    beat->mark_rect(1, first, size);
    beat->mark_rect(2, second, size);
    EXPECT_EQ(impl->get_dirty_origin(), first);
    EXPECT_EQ(impl->get_dirty_size(), (Point{second.x + size.x - first.x, size.y}));
}

}  // namespace
}  // namespace ui_test
