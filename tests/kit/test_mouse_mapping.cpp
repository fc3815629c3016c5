// The player's paddle follows the mouse less the paddle picture's size: with the real picture
// loaded (a texture needs the OpenGL context, hence a kit test), which hands its size to the
// mapping, its edges reach the walls at the screen's edges. The unit tests run with no picture
// loaded, where any size passes.
#include <gtest/gtest.h>

#include "game/paddle.h"
#include "kit/ol.h"
#include "render/pictures.h"

#include <allegro.h>
#include <string>

namespace {

TEST(MouseMapping, UsesTheLoadedPaddlePicture) {
    ASSERT_EQ(SCREEN_W, 800);
    ASSERT_EQ(SCREEN_H, 600);
    // Loaded as the game loads it: the loader hands the size to the mapping.
    ASSERT_TRUE(load_paddle_picture((std::string(KELVO_DATA_DIR) + "/images/paddle.tga").c_str()));
    // The picture has the hit rectangle's size, in pixels.
    ASSERT_EQ(paddle_img.Width(), paddle_width);
    ASSERT_EQ(paddle_img.Height(), paddle_height);

    struct Case {
        int mx, my;
        float x, y;
    };
    // The arena is 600 x 450: the paddle's centre moves over 525 x 400.
    const Case cases[] = {
        {0, 0, -262.5f, -200},
        {400, 300, 0, 0},
        {799, 599, 399.0f / 800 * 525, 299.0f / 600 * 400},
        {200, 450, -131.25f, 100},
    };
    for (const Case& c : cases) {
        float x = -1, y = -1;
        map_mouse_to_paddle(c.mx, c.my, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.mx;
        EXPECT_FLOAT_EQ(y, c.y) << c.my;
    }
}

} // namespace
