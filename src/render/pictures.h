// The game's pictures, loaded once at start-up and kept to the end. Only render/ draws them;
// the mouse mapping in game/ reads the paddle picture's size.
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
