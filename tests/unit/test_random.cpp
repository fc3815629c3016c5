// The random helpers draw from a 15-bit generator even though glibc's rand() is 31 bits wide.
#include "random/random.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

namespace {

const int draws = 300000; // enough for every value of random_int(900, 1100) to come up

// Many draws stay within the helper's range and come near both its ends.
TEST(Random, DrawsCoverTheirWholeRange) {
    struct Case {
        const char* helper;
        unsigned seed;
        double (*draw)();
        double low, high;
        double reach; // the extremes drawn come this close to the ends
    };
    const Case cases[] = {
        // The full 15 bits are used, not just the low ones.
        {"random15", 7, [] { return (double)random15(); }, 0, 32767, 16},
        {"random_float(-5, 5)", 11, [] { return (double)random_float(-5, 5); }, -5, 5, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helper);
        srand(c.seed);
        double lowest = 1e9, highest = -1e9;
        for (int i = 0; i < draws; i++) {
            const double v = c.draw();
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        EXPECT_GE(lowest, c.low);
        EXPECT_LE(highest, c.high);
        EXPECT_LT(lowest, c.low + c.reach);
        EXPECT_GT(highest, c.high - c.reach);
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

// Each helper takes one 15-bit draw, the one random15 would give from the same seed: the float
// divides it by 32767, the integer takes it modulo the range's size.
TEST(Random, EachHelperIsOneFifteenBitDraw) {
    struct Case {
        const char* helper;
        unsigned seed;
        float (*draw)();
        float (*from_draw)(int r);
    };
    const Case cases[] = {
        {"random_float(-5, 5)", 42, [] { return random_float(-5, 5); },
         [](int r) { return -5 + (float)r / 32767.0f * 10; }},
        {"random_float(0, 1)", 42, [] { return random_float(0, 1); },
         [](int r) { return (float)r / 32767.0f; }},
        {"random_float(900, 1100)", 42, [] { return random_float(900, 1100); },
         [](int r) { return 900 + (float)r / 32767.0f * 200; }},
        {"random_float(3, -3)", 42, [] { return random_float(3, -3); },
         [](int r) { return 3 + (float)r / 32767.0f * -6; }},
        {"random_int(900, 1100)", 99, [] { return (float)random_int(900, 1100); },
         [](int r) { return (float)(900 + r % 201); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helper);
        srand(c.seed);
        const int r = random15();
        srand(c.seed);
        EXPECT_FLOAT_EQ(c.draw(), c.from_draw(r));
    }
}

} // namespace
