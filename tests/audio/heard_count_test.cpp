// The heard count of a card whose asks come late by varying amounts, as a sound server's
// answers do: it must never run ahead of what the card has sounded, and it must run on evenly.
#include "platform/audio/heard_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::HeardCount;

constexpr int32_t kRate = 44100;
constexpr uint32_t kBlock = 8192;
constexpr double kBlockMs = kBlock * 1000.0 / kRate;  // 185.8 ms
constexpr double kStartMs = 1000.0;                   // the first block starts to sound

// A card that plays its blocks back to back from kStartMs, each kBlock frames long (a block it
// was handed less of ends in silence), and asks for block k as block k - 1 starts to sound,
// late by lateness(k) ms.
struct Card {
    std::vector<uint32_t> taken;  // per block, from block 0
    std::vector<double> late_ms;  // per ask, from the ask for block 1

    uint32_t start_of(size_t block) const {
        uint32_t s = 0;
        for (size_t j = 0; j < block; ++j)
            s += taken[j];
        return s;
    }
    // What the card has sounded by ms.
    double sounded(double ms) const {
        if (ms < kStartMs)
            return 0;
        const auto block = static_cast<size_t>((ms - kStartMs) / kBlockMs);
        if (block >= taken.size())
            return start_of(taken.size());
        const double into = (ms - kStartMs - static_cast<double>(block) * kBlockMs) * kRate / 1000;
        return start_of(block) + std::min<double>(taken[block], into);
    }
    double ask_ms(size_t block) const {
        return kStartMs + (static_cast<double>(block) - 1) * kBlockMs + late_ms[block - 1];
    }

    // Plays every block but the last into count, and hands look(ms, heard) the count every
    // millisecond from the second ask on. The first block is handed at the open, a block before
    // it sounds.
    template <typename Look>
    void play(HeardCount& count, Look look) const {
        count.reset(0);
        count.asked(0, taken[0], kBlock, static_cast<uint64_t>(kStartMs - kBlockMs));
        size_t next = 1;
        const auto last = static_cast<uint64_t>(ask_ms(taken.size() - 1));
        for (auto ms = static_cast<uint64_t>(std::ceil(ask_ms(1))); ms < last; ++ms) {
            for (; ask_ms(next) <= static_cast<double>(ms); ++next)
                count.asked(start_of(next), taken[next], kBlock,
                            static_cast<uint64_t>(ask_ms(next)));
            look(ms, count.heard(ms));
        }
    }
};

struct Lateness {
    std::string name;
    std::vector<double> late_ms;  // repeated over the asks
};
void PrintTo(const Lateness& l, std::ostream* os) {
    *os << l.name;
}

class HeardCountLateAsks : public testing::TestWithParam<Lateness> {};

// The count is looked at every millisecond from the second ask on, against the card's own.
TEST_P(HeardCountLateAsks, NeverRunsAheadOfTheCardAndRunsOnEvenly) {
    constexpr size_t kBlocks = 40;
    Card card;
    card.taken.assign(kBlocks, kBlock);
    for (size_t k = 0; k < kBlocks; ++k)
        card.late_ms.push_back(GetParam().late_ms[k % GetParam().late_ms.size()]);

    HeardCount count(kRate);
    uint32_t before = 0;
    int32_t largest_step = 0;
    int still = 0;
    int longest_still = 0;
    double furthest_behind = 0;
    int ahead = 0;
    const double settled_ms = card.ask_ms(1) + 1500;  // the count has seen its punctual asks
    card.play(count, [&](uint64_t ms, uint32_t heard) {
        const double sounded = card.sounded(static_cast<double>(ms));
        if (heard > sounded && ahead++ == 0)
            ADD_FAILURE() << "ahead of the card at " << ms << " ms: " << heard << " > " << sounded;
        if (static_cast<double>(ms) > settled_ms) {
            largest_step = std::max(largest_step, static_cast<int32_t>(heard - before));
            still = heard == before ? still + 1 : 0;
            longest_still = std::max(longest_still, still);
            furthest_behind = std::max(furthest_behind, sounded - heard);
        }
        before = heard;
    });
    // Times are whole milliseconds, and the punctual ask is given up by a thousandth: the most
    // punctual one coming again moves the count on by a few milliseconds.
    EXPECT_LE(largest_step, 5 * kRate / 1000) << "a jump ahead";
    EXPECT_LE(longest_still, 2) << "milliseconds standing still";
    // The most punctual ask of each stretch is at most this late, plus the count's rounding.
    double least_late = 1e9;
    for (double l : GetParam().late_ms)
        least_late = std::min(least_late, l);
    EXPECT_LE(furthest_behind, (least_late + 5) * kRate / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Asks, HeardCountLateAsks,
    testing::Values(Lateness{"OnTime", {0.4}},
                    // PulseAudio's null sink: asks on its 73 ms period, two or three apart.
                    Lateness{"OnTheServersPeriod", {0.5, 33.5, 67.0, 27.3, 60.8, 21.1, 54.6, 14.9}},
                    Lateness{"Scattered", {12.0, 70.0, 3.5, 41.0, 66.6, 29.0, 55.5}}),
    [](const testing::TestParamInfo<Lateness>& p) { return p.param.name; });

// A block the card was handed less of ends in silence: asks from before it would place the
// blocks after it early by that silence.
TEST(HeardCount, AShortBlockDoesNotCarryTheCountAheadOfTheBlocksAfterIt) {
    Card card;
    card.taken.assign(12, kBlock);
    card.taken[5] = kBlock / 4;
    card.late_ms.assign(12, 30.0);
    card.late_ms[3] = 0.5;  // one punctual ask, before the short block
    HeardCount count(kRate);
    int ahead = 0;
    card.play(count, [&](uint64_t ms, uint32_t heard) {
        if (heard > card.sounded(static_cast<double>(ms)) && ahead++ == 0)
            ADD_FAILURE() << "ahead of the card at " << ms << " ms";
    });
}

// A card that stops asking has sounded no more than it took.
TEST(HeardCount, NeverCountsBeyondWhatTheCardTook) {
    HeardCount count(kRate);
    count.reset(100);
    count.asked(100, kBlock, kBlock, 1000);
    count.asked(100 + kBlock, 500, kBlock, 1186);
    EXPECT_EQ(count.heard(60000), 100 + kBlock + 500);
    EXPECT_EQ(count.sounded_by(60000), 100 + kBlock + 500);
}

}  // namespace
