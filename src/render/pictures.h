// The game's pictures, loaded once at start-up and kept to the end. Only render/ draws them;
// the loader hands the paddle picture's size to the mouse mapping in game/.
#pragma once

namespace ol {
class Bitmap;
} // namespace ol

extern ol::Bitmap paddle_img;
extern ol::Bitmap ball_img;
extern ol::Bitmap life_img;
extern ol::Bitmap Kelvo_title_img;

// A picture that fails to load stays empty (0 x 0); nothing looks, it is simply not drawn.
void load_pictures();
// Loads paddle_img from the file and hands its size (0 x 0 when it failed) to the mouse
// mapping (game/paddle.h). True when it loaded.
bool load_paddle_picture(const char* filename);
