/*
 * Checks a reference-counted byte buffer whose views share one block until somebody writes, and
 * the frame arithmetic of the PCM block built on it. The tests watch sharing from outside through
 * use_count(), bytes() and offset(), and contents through two small text helpers. Writing through
 * a shared view must give that view its own copy and leave the others unchanged.
 */
#include "audio/shared_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "audio/pcm_data.h"
#include "tests/support/counting_new.h"

namespace {

// The terminating zero is not stored, which is why str() below builds its result from length().
liba::SharedBuffer text(const char* s) {
    return liba::SharedBuffer(s, static_cast<int32_t>(std::strlen(s)));
}

std::string str(const liba::SharedBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.bytes()), static_cast<size_t>(b.length()));
}

TEST(SharedBuffer, EmptyAndSizedViews) {
    liba::SharedBuffer empty;
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.use_count(), 1);
    liba::SharedBuffer sized(10);
    EXPECT_EQ(sized.length(), 10);
    // A negative size counts as zero and is not an error.
    liba::SharedBuffer negative(-3);
    EXPECT_EQ(negative.length(), 0);
    EXPECT_EQ(str(text("abc")), "abc");
}

TEST(SharedBuffer, EmptyViewsAllocateNothingYetGiveValidPointers) {
    test_support::counting_allocations = true;
    // The views live in an inner scope so that their destruction is counted too. Counting stops
    // before the final check, and a failing check inside would allocate for its message and upset
    // the total.
    const int64_t before = test_support::counted_allocations.load();
    {
        liba::SharedBuffer empty;
        liba::SharedBuffer zero(0);
        liba::SharedBuffer negative(-3);
        liba::SharedBuffer copied(nullptr, 0);
        liba::SharedBuffer copy = empty;
        copy = zero;
        const liba::SharedBuffer slice = liba::SharedBuffer::slice(empty, 0, 5);
        audio::PCMData none;
        const liba::SharedBuffer* views[] = {&empty, &zero,  &negative, &copied,
                                             &copy,  &slice, &none.data};
        for (const liba::SharedBuffer* b : views) {
            EXPECT_EQ(b->length(), 0);
            EXPECT_NE(b->bytes(), nullptr);
            // An empty view reports one user even when copied from another empty one, so callers
            // can treat it as a sole owner.
            EXPECT_EQ(b->use_count(), 1);
        }
        EXPECT_NE(empty.writable(), nullptr);
        EXPECT_EQ(empty.write_at(0, text("")), 0);
    }
    test_support::counting_allocations = false;
    EXPECT_EQ(test_support::counted_allocations.load(), before);
}

TEST(SharedBuffer, EmptyAndFullViewsReplaceEachOther) {
    liba::SharedBuffer full = text("abc");
    liba::SharedBuffer view;
    view = full;
    EXPECT_EQ(full.use_count(), 2);
    EXPECT_EQ(str(view), "abc");
    view = liba::SharedBuffer();
    EXPECT_EQ(full.use_count(), 1) << "the empty view let the block go";
    EXPECT_TRUE(view.empty());

    // An empty slice of a shared block still copies nothing when written.
    liba::SharedBuffer none = liba::SharedBuffer::slice(full, 1, 0);
    EXPECT_NE(none.writable(), nullptr);
    EXPECT_EQ(full.use_count(), 1);
    EXPECT_EQ(str(full), "abc");
}

TEST(SharedBuffer, CopiesShareAndReleaseTheBlock) {
    liba::SharedBuffer a = text("hello");
    {
        liba::SharedBuffer b = a;
        EXPECT_EQ(a.use_count(), 2);
        EXPECT_EQ(b.bytes(), a.bytes());
        liba::SharedBuffer c;
        c = b;
        EXPECT_EQ(a.use_count(), 3);
    }
    EXPECT_EQ(a.use_count(), 1);
    // At a count of one, releasing the old block before taking the new reference would free the
    // very bytes being assigned.
    a = a;  // self-assignment keeps the block alive
    EXPECT_EQ(str(a), "hello");
    EXPECT_EQ(a.use_count(), 1);
}

TEST(SharedBuffer, SliceSharesAndIsLimitedToTheView) {
    liba::SharedBuffer a = text("0123456789");
    liba::SharedBuffer mid = liba::SharedBuffer::slice(a, 2, 5);
    EXPECT_EQ(str(mid), "23456");
    EXPECT_EQ(mid.offset(), 2);
    EXPECT_EQ(a.use_count(), 2);
    liba::SharedBuffer inner = liba::SharedBuffer::slice(mid, 1, 2);
    EXPECT_EQ(str(inner), "34");
    // Offsets are measured from the start of the block, not of the parent view: 2 + 1 = 3.
    EXPECT_EQ(inner.offset(), 3);
    // Only two bytes are left in mid after position 3. The block goes on with 789, but a slice
    // cannot reach past the view it was cut from.
    EXPECT_EQ(str(liba::SharedBuffer::slice(mid, 3, 100)), "56");
    EXPECT_EQ(liba::SharedBuffer::slice(mid, 9, 1).length(), 0);
}

TEST(SharedBuffer, WritableCopiesOnlyWhenShared) {
    liba::SharedBuffer a = text("abcdef");
    const uint8_t* before = a.bytes();
    a.writable()[0] = 'X';
    EXPECT_EQ(a.bytes(), before) << "a sole owner writes in place";

    liba::SharedBuffer view = liba::SharedBuffer::slice(a, 2, 3);
    view.writable()[0] = 'Y';
    EXPECT_EQ(str(view), "Yde");
    // Only the three visible bytes were copied, into a new block that starts at 0. A pointer taken
    // from bytes() before such a write would still refer to the old block.
    EXPECT_EQ(view.offset(), 0);
    EXPECT_EQ(view.length(), 3);
    EXPECT_EQ(str(a), "Xbcdef") << "the other view's bytes stay as they were";
    EXPECT_EQ(a.use_count(), 1);
}

// The copy is cut at the end of the target: at position 4 of 6 bytes only two of ABCD fit. A
// negative position copies nothing at all, rather than the part that would land inside.
TEST(SharedBuffer, WriteAtCopiesWhatFits) {
    const struct {
        int32_t position;
        const char* source;
        int32_t copied;
        const char* result;
    } cases[] = {
        {0, "AB", 2, "AB2345"}, {4, "ABCD", 2, "0123AB"}, {5, "AB", 1, "01234A"},
        {6, "AB", 0, "012345"}, {-1, "AB", 0, "012345"},  {2, "", 0, "012345"},
    };
    for (const auto& c : cases) {
        liba::SharedBuffer target = text("012345");
        // A second owner, so that each case that writes has to separate the target from the shared
        // block first.
        liba::SharedBuffer other = target;
        EXPECT_EQ(target.write_at(c.position, text(c.source)), c.copied) << c.position;
        EXPECT_EQ(str(target), c.result) << c.position << " " << c.source;
        EXPECT_EQ(str(other), "012345");
    }
    liba::SharedBuffer self = text("abcdef");
    // The source overlaps the target. Copying byte by byte forwards in place would read bytes
    // already overwritten and give ababab.
    EXPECT_EQ(self.write_at(2, liba::SharedBuffer::slice(self, 0, 4)), 4);
    EXPECT_EQ(str(self), "ababcd") << "overlapping source and target";
}

// A frame is channels * bits / 8 bytes and a partial frame is dropped: 10 bytes of 16-bit stereo
// make 2 frames with 2 bytes left over. With no channels or bits the answer is 0, not a division
// by zero.
TEST(PCMData, FrameCountIsWholeFrames) {
    const struct {
        int32_t bytes, channels, bits, frames;
    } cases[] = {{10, 2, 16, 2}, {0, 2, 16, 0},  {8820, 1, 16, 4410}, {7, 1, 8, 7},
                 {9, 3, 8, 3},   {12, 2, 24, 2}, {10, 0, 0, 0}};
    for (const auto& c : cases) {
        audio::PCMData block(liba::SharedBuffer(c.bytes), c.channels, c.bits, 44100);
        EXPECT_EQ(block.frame_count(), c.frames)
            << c.bytes << " bytes, " << c.channels << " ch, " << c.bits << " bits";
    }
    audio::PCMData none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.channels, 0);
    EXPECT_EQ(none.frame_count(), 0);
}

}  // namespace
