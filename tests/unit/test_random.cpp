// The random helpers draw from a 15-bit generator even though glibc's rand() is 31 bits wide.
#include "random/random.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

const int draws = 300000; // enough for every value of random_int(900, 1100) to come up

TEST(Random, FifteenBitDrawsCoverTheirWholeRange) {
    srand(7);
    int lowest = 1 << 30, highest = -1;
    for (int i = 0; i < draws; i++) {
        int r = random15();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, 32767);
    // The full 15 bits are used, not just the low ones.
    EXPECT_LT(lowest, 16);
    EXPECT_GT(highest, 32767 - 16);
}

TEST(Random, FloatStaysWithinBothEnds) {
    srand(11);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < draws; i++) {
        float f = random_float(-5, 5);
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    EXPECT_GE(lowest, -5.0f);
    EXPECT_LE(highest, 5.0f);
    EXPECT_LT(lowest, -4.99f);
    EXPECT_GT(highest, 4.99f);
}

TEST(Random, FloatDividesTheDrawBy32767) {
    struct Case {
        float min, max;
    };
    const Case cases[] = {{-5, 5}, {0, 1}, {900, 1100}, {3, -3}};
    for (const Case& c : cases) {
        srand(42);
        int r = random15();
        srand(42);
        float f = random_float(c.min, c.max);
        EXPECT_FLOAT_EQ(f, c.min + (float)r / 32767.0f * (c.max - c.min)) << c.min << " " << c.max;
    }
}

TEST(Random, IntegerHitsEveryValueOfItsRangeAndNothingElse) {
    srand(3);
    int seen[201] = {};
    for (int i = 0; i < draws; i++) {
        int v = random_int(900, 1100);
        ASSERT_GE(v, 900);
        ASSERT_LE(v, 1100);
        seen[v - 900]++;
    }
    for (int i = 0; i <= 200; i++)
        EXPECT_GT(seen[i], 0) << "never drew " << 900 + i;
}

TEST(Random, IntegerUsesTheSameDrawAsTheOtherHelpers) {
    srand(99);
    int r = random15();
    srand(99);
    EXPECT_EQ(random_int(900, 1100), 900 + r % 201);
}

} // namespace
