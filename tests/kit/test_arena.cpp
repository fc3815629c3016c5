// The arena's frame and a box outline, drawn through the projection on the real screen and
// read back from the back buffer.

#include "kit_support.h"

#include "render/arena.h"
#include "render/camera.h"
#include "render/drawing_primitives.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Lines are smoothed, so a lit pixel may fall a little short of the full colour.
const int LIT_TOLERANCE = 60; // per channel, of 255
const int DARK_LIMIT = 40;    // brightest channel of a pixel that counts as untouched

::testing::AssertionResult is_colour(int x, int y, Pixel want) {
    Pixel p = read_pixel(x, y);
    if (std::abs(p.r - want.r) <= LIT_TOLERANCE && std::abs(p.g - want.g) <= LIT_TOLERANCE &&
        std::abs(p.b - want.b) <= LIT_TOLERANCE)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << x << ", " << y << ") is " << p.r << " " << p.g << " " << p.b << ", want "
           << want.r << " " << want.g << " " << want.b;
}

::testing::AssertionResult is_dark(int x, int y) {
    Pixel p = read_pixel(x, y);
    if (p.r <= DARK_LIMIT && p.g <= DARK_LIMIT && p.b <= DARK_LIMIT)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << x << ", " << y << ") is " << p.r << " " << p.g << " " << p.b << ", want dark";
}

// A cleared screen, the camera at rest and an opaque arena colour of three distinct channels.
class ArenaDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_color = arena.color;
        camera.set_to_origin();
        arena.color = ol::Rgba(255, 160, 40, 255);
        clear_screen();
    }
    void TearDown() override {
        arena.color = saved_color;
        camera.set_to_origin();
    }
    const Pixel arena_pixel{255, 160, 40, 255};
    ol::Rgba saved_color;
};

TEST_F(ArenaDrawTest, NearFrameIsThreePixelsThickOnEachEdge) {
    arena.draw_frame(0);
    struct Probe {
        const char* edge;
        int lit[3][2];     // three pixels across the edge
        int outside[2][2]; // the pixels just beyond them on either side
    };
    const Probe probes[] = {
        {"top", {{400, 73}, {400, 74}, {400, 75}}, {{400, 72}, {400, 76}}},
        {"bottom", {{400, 525}, {400, 526}, {400, 527}}, {{400, 524}, {400, 528}}},
        {"left", {{100, 300}, {101, 300}, {102, 300}}, {{99, 300}, {103, 300}}},
        {"right", {{698, 300}, {699, 300}, {700, 300}}, {{697, 300}, {701, 300}}},
        // along the edges, well away from the corners
        {"top, left part", {{150, 73}, {150, 74}, {150, 75}}, {{150, 72}, {150, 76}}},
        {"left, low part", {{100, 500}, {101, 500}, {102, 500}}, {{99, 500}, {103, 500}}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.edge);
        for (const auto& xy : p.lit)
            EXPECT_TRUE(is_colour(xy[0], xy[1], arena_pixel));
        for (const auto& xy : p.outside)
            EXPECT_TRUE(is_dark(xy[0], xy[1]));
    }
    EXPECT_TRUE(is_dark(400, 300)) << "the cross-section's inside stays clear";
}

TEST_F(ArenaDrawTest, CameraOffsetSlidesTheNearFrame) {
    camera.x = 3;  // right by 3 pixels at z 0
    camera.y = -3; // down by 3 pixels at z 0
    arena.draw_frame(0);
    EXPECT_TRUE(is_colour(103, 300, arena_pixel));
    EXPECT_TRUE(is_colour(105, 300, arena_pixel));
    EXPECT_TRUE(is_dark(102, 300));
    EXPECT_TRUE(is_colour(400, 76, arena_pixel));
    EXPECT_TRUE(is_colour(400, 78, arena_pixel));
    EXPECT_TRUE(is_dark(400, 75));
}

TEST_F(ArenaDrawTest, DrawShowsTheFarFaceToo) {
    arena.draw();
    // The far face's edges lie at fractional pixels, its three lines less than a pixel apart
    // (the top edge's grow outwards, the side edges' inwards), so only the brightness of the
    // pixel that holds the middle line of each is checked.
    const int far_top = int(get_point_y(0, -arena_height / 2 - 1, arena_depth));
    const int far_left = int(get_point_x(-arena_width / 2 + 1, 0, arena_depth));
    Pixel top = read_pixel(400, far_top), left = read_pixel(far_left, 300);
    EXPECT_GT(top.r, 128) << "far top edge";
    EXPECT_GT(left.r, 128) << "far left edge";
    EXPECT_TRUE(is_colour(400, 74, arena_pixel)) << "near face";
    EXPECT_TRUE(is_dark(400, 300));
}

// The box from (-50, -40) to (50, 40) at z 0 projects to x 350..450, y 260..340; its outline is
// laid on the pixels just outside that rectangle.
TEST_F(ArenaDrawTest, BoxOutlineLiesJustOutsideItsRectangle) {
    ASSERT_EQ(draw_box(-50, -40, 50, 40, 0, arena.color), 0);
    const int lit[][2] = {{400, 259}, {400, 340}, {349, 300}, {450, 300},
                          {349, 259}, {450, 259}, {349, 340}, {450, 340}};
    for (const auto& xy : lit)
        EXPECT_TRUE(is_colour(xy[0], xy[1], arena_pixel));
    const int clear[][2] = {{400, 260}, {400, 339}, {350, 300}, {449, 300}, {400, 258},
                            {400, 341}, {348, 300}, {451, 300}, {400, 300}};
    for (const auto& xy : clear)
        EXPECT_TRUE(is_dark(xy[0], xy[1]));
}

} // namespace
