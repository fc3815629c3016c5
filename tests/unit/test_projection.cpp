// Projection of world points through the camera, and the helpers' refusal to draw anything
// at or behind the camera.
#include "null_platform.h"
#include "render/camera.h"
#include "render/drawing_primitives.h"
#include <allegro.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The screen has only a size (800 x 600 unless a case says otherwise).
class ProjectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        null_platform::fake_screen();
        camera.set_to_origin();
    }
    void TearDown() override {
        null_platform::no_screen();
        camera.set_to_origin();
    }
};

struct ProjectionCase {
    const char* name;
    int screen_w, screen_h;
    float camera_x, camera_y;
    float xx, yy, zz;
    float screen_x, screen_y;
};

// Far-face values: 400 -/+ 300 * 512 / 1212 and 300 -/+ 225 * 512 / 1212; a camera offset of 3
// moves the far face by 3 * 512 / 1212 = 1.2673 pixels.
const ProjectionCase projection_cases[] = {
    {"near top-left", 800, 600, 0, 0, -300, -225, 0, 100, 75},
    {"near top-right", 800, 600, 0, 0, 300, -225, 0, 700, 75},
    {"near bottom-right", 800, 600, 0, 0, 300, 225, 0, 700, 525},
    {"near bottom-left", 800, 600, 0, 0, -300, 225, 0, 100, 525},
    {"far top-left", 800, 600, 0, 0, -300, -225, -700, 273.2673f, 204.9505f},
    {"far top-right", 800, 600, 0, 0, 300, -225, -700, 526.7327f, 204.9505f},
    {"far bottom-right", 800, 600, 0, 0, 300, 225, -700, 526.7327f, 395.0495f},
    {"far bottom-left", 800, 600, 0, 0, -300, 225, -700, 273.2673f, 395.0495f},
    {"camera right, near", 800, 600, 3, 0, -300, -225, 0, 103, 75},
    {"camera right, far", 800, 600, 3, 0, -300, -225, -700, 274.5347f, 204.9505f},
    {"camera up, near", 800, 600, 0, -3, 300, 225, 0, 700, 528},
    {"camera up, far", 800, 600, 0, -3, 300, 225, -700, 526.7327f, 396.3168f},
    {"centre of the view", 800, 600, 0, 0, 0, 0, -350, 400, 300},
    // The screen halves are whole numbers: 801 x 601 still centres on (400, 300).
    {"odd screen size", 801, 601, 0, 0, 0, 0, 0, 400, 300},
    {"odd screen size, off centre", 801, 601, 0, 0, 10, -10, 0, 410, 290},
};

TEST_F(ProjectionTest, WorldPointsLandWhereTheTableSays) {
    for (const ProjectionCase& c : projection_cases) {
        SCOPED_TRACE(c.name);
        null_platform::fake_screen(c.screen_w, c.screen_h);
        camera.set_to_origin();
        camera.x = c.camera_x;
        camera.y = c.camera_y;
        EXPECT_NEAR(get_point_x(c.xx, c.yy, c.zz), c.screen_x, 1e-3);
        EXPECT_NEAR(get_point_y(c.xx, c.yy, c.zz), c.screen_y, 1e-3);
    }
}

// Every helper that can refuse: called at a given depth, with a real (never drawn) picture.
struct Helper {
    const char* name;
    std::function<int(float zz)> call;
};

std::vector<Helper> helpers_at(ol::Bitmap* img) {
    const ol::Rgba c = ol::Rgba::WHITE;
    return {
        {"draw_line, both ends", [=](float zz) { return draw_line(0, 0, zz, 10, 10, zz, c); }},
        {"draw_line, near end first", [=](float zz) { return draw_line(0, 0, zz, 1, 1, 0, c); }},
        {"draw_line, near end last", [=](float zz) { return draw_line(0, 0, 0, 1, 1, zz, c); }},
        {"draw_box", [=](float zz) { return draw_box(-5, -5, 5, 5, zz, c); }},
        {"draw_crosshair", [=](float zz) { return draw_crosshair(0, 0, zz, c); }},
        {"draw_box_filled", [=](float zz) { return draw_box_filled(-5, -5, 5, 5, zz, c); }},
        {"draw_box_filled_trans_bottom",
         [=](float zz) { return draw_box_filled_trans_bottom(-5, -5, 5, 5, zz, c); }},
        {"draw_image_aligned",
         [=](float zz) { return draw_image_aligned(img, 0, 0, zz, 0.5f, 0.5f, 1); }},
        {"draw_image", [=](float zz) { return draw_image(img, 0, 0, zz, 1); }},
        {"draw_image_aligned__flip_horizontal",
         [=](float zz) { return draw_image_aligned__flip_horizontal(img, 0, 0, zz, 0, 0, 1); }},
        {"draw_image_rotated", [=](float zz) { return draw_image_rotated(img, 0, 0, zz, 1, 1); }},
        {"draw_image_rotated, pivot",
         [=](float zz) { return draw_image_rotated(img, 0, 0, zz, 2, 2, 1, 1); }},
    };
}

// One unit behind the camera at rest, and exactly level with it (a division by zero if drawn).
TEST_F(ProjectionTest, NothingAtOrBehindTheCameraIsDrawn) {
    ol::Bitmap img;
    for (float zz : {513.0f, 512.0f, 100000.0f}) {
        for (const Helper& h : helpers_at(&img)) {
            SCOPED_TRACE(std::string(h.name) + " at z " + std::to_string(zz));
            EXPECT_EQ(h.call(zz), 1);
        }
    }
}

TEST_F(ProjectionTest, TheDepthTestFollowsTheCamera) {
    camera.z = 600; // level with the camera, and one unit behind it
    for (float zz : {600.0f, 601.0f})
        EXPECT_EQ(draw_box(-5, -5, 5, 5, zz, ol::Rgba::WHITE), 1) << "z " << zz;
}

TEST_F(ProjectionTest, ImageHelpersRefuseANullPicture) {
    // In front of the camera, so only the missing picture stops them.
    EXPECT_EQ(draw_image_aligned(nullptr, 0, 0, -100, 0.5f, 0.5f, 1), 1);
    EXPECT_EQ(draw_image(nullptr, 0, 0, -100, 1), 1);
    EXPECT_EQ(draw_image_aligned__flip_horizontal(nullptr, 0, 0, -100, 0, 0, 1), 1);
    EXPECT_EQ(draw_image_rotated(nullptr, 0, 0, -100, 1, 1), 1);
    EXPECT_EQ(draw_image_rotated(nullptr, 0, 0, -100, 2, 2, 1, 1), 1);
}

} // namespace
