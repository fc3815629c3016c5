// The pictures and their loader. A Bitmap's constructor only empties its members (no file, no
// library call), so these may be built in any order with the program's other globals; their
// textures are released at exit after Allegro has shut down, which the kit guards.
#include "pictures.h"

#include "../game/paddle.h"
#include "../kit/ol.h"

ol::Bitmap paddle_img;
ol::Bitmap ball_img;
ol::Bitmap life_img;
ol::Bitmap Kelvo_title_img;

bool load_paddle_picture(const char* filename) {
    const bool loaded = paddle_img.Load(filename, 0);
    set_paddle_picture_size(paddle_img.Width(), paddle_img.Height());
    return loaded;
}

void load_pictures() {
    load_paddle_picture("images/paddle.tga");
    ball_img.Load("images/ball.tga", 0);
    life_img.Load("images/life.bmp", 0);
    Kelvo_title_img.Load("images/Kelvo_title2.bmp", 0);
}
