// The score reads the way a standard output stream writes a float by default.
#include "render/scene.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

std::string stream_text(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(ScoreText, KnownScores) {
    struct Case {
        float score;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {100.0f, "100"},
        {250.0f, "250"},
        {400.0f, "400"},
        {999999.0f, "999999"},
        {1000000.0f, "1e+06"},
        {1000100.0f, "1.0001e+06"},
        {1234567.0f, "1.23457e+06"},
        {12345678.0f, "1.23457e+07"},
        {0.5f, "0.5"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},
        {-100.0f, "-100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_score(c.score), c.text) << "score " << c.score;
    }
}

// Whatever the value, the text matches the stream's, including the values a score should
// never take but a broken rule might produce.
TEST(ScoreText, MatchesStreamEverywhere) {
    const float odd[] = {-0.0f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::denorm_min(),
                         123456.5f,
                         999999.5f};
    for (float v : odd) {
        EXPECT_EQ(format_score(v), stream_text(v)) << "bits of " << v;
    }
    // A sweep across many magnitudes, in steps that hit rounding boundaries.
    for (float v = 0.37f; v < 3e9f; v *= 1.37f) {
        ASSERT_EQ(format_score(v), stream_text(v));
        ASSERT_EQ(format_score(std::nextafter(v, 0.0f)), stream_text(std::nextafter(v, 0.0f)));
    }
    for (int s = 0; s <= 2000000; s += 50) {
        ASSERT_EQ(format_score(static_cast<float>(s)), stream_text(static_cast<float>(s)));
    }
}

} // namespace
