// The game's pictures, loaded once at start-up and kept to the end. Only render/ draws them;
// the loader hands the paddle picture's size to the mouse mapping in game/.
#pragma once

namespace ol {
class Bitmap;
} // namespace ol

// One row per picture: its bitmap (a global of that name) and its file, found beside the
// executable. The order is the loading order.
// clang-format off
#define PICTURE_TABLE(row)                             \
    row(paddle_img,      "images/paddle.tga")          \
    row(ball_img,        "images/ball.tga")            \
    row(life_img,        "images/life.bmp")            \
    row(Kelvo_title_img, "images/Kelvo_title2.bmp")
// clang-format on

#define DECLARE_PICTURE(bitmap, file) extern ol::Bitmap bitmap;
PICTURE_TABLE(DECLARE_PICTURE)
#undef DECLARE_PICTURE

#define COUNT_PICTURE_ROW(bitmap, file) +1
constexpr int picture_count = 0 PICTURE_TABLE(COUNT_PICTURE_ROW);
#undef COUNT_PICTURE_ROW

struct picture_row {
    const char* file;
    ol::Bitmap* bitmap;
};

// The rows of PICTURE_TABLE, for whatever goes through every picture (the loader, the tests).
extern const picture_row picture_table[picture_count];

// A picture that fails to load stays empty (0 x 0); nothing looks, it is simply not drawn.
void load_pictures();
// Loads paddle_img from the file and hands its size (0 x 0 when it failed) to the mouse
// mapping (game/paddle.h). True when it loaded.
bool load_paddle_picture(const char* filename);
