// The ball and the paddles on screen: their pictures at their depth, the paddles' colours and
// their nested outlines. Their state and movement live in game/.
#include "../game/ball.h"
#include "../game/paddle.h"
#include "../kit/ol.h"
#include "drawing_primitives.h"
#include "pictures.h"

static const int outline_count = 3; // nested outlines, each inset one world unit

void ball_class::draw() {
    draw_image_aligned(&ball_img, x, y, z, 0.5f, 0.5f, 1.0f);
}

void paddle_class::set_colors(ol::Rgba c1, ol::Rgba c2) {
    color1 = c1, color2 = c2;
}

void paddle_class::swap_colors() {
    color_on = color_on + 1;
    if (color_on > 1)
        color_on = 0;
}

ol::Rgba paddle_class::get_current_color() const {
    return color_on > 0 ? color2 : color1;
}

void paddle_class::draw() {
    draw_image_aligned(&paddle_img, x, y, z, 0.5f, 0.5f, 1.0f);
    for (int d = 0; d < outline_count; d++)
        draw_box(x - width / 2 + d, y - height / 2 + d, x + width / 2 - d, y + height / 2 - d, z,
                 get_current_color());
}
