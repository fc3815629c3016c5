// The arena: the box the game is played in, drawn as two frames three lines thick.
#include "arena.h"

#include "drawing_primitives.h"

// Top and bottom edges grow outwards, the side edges inwards.
void arena_class::draw_frame(float zz) {
    const float w = width;
    const float h = height;
    draw_line(-w / 2, -h / 2, zz, w / 2, -h / 2, zz, color);
    draw_line(-w / 2, -h / 2 - 1, zz, w / 2, -h / 2 - 1, zz, color);
    draw_line(-w / 2, -h / 2 - 2, zz, w / 2, -h / 2 - 2, zz, color);

    draw_line(w / 2, -h / 2, zz, w / 2, h / 2, zz, color);
    draw_line(w / 2 - 1, -h / 2, zz, w / 2 - 1, h / 2, zz, color);
    draw_line(w / 2 - 2, -h / 2, zz, w / 2 - 2, h / 2, zz, color);

    draw_line(w / 2, h / 2, zz, -w / 2, h / 2, zz, color);
    draw_line(w / 2, h / 2 + 1, zz, -w / 2, h / 2 + 1, zz, color);
    draw_line(w / 2, h / 2 + 2, zz, -w / 2, h / 2 + 2, zz, color);

    draw_line(-w / 2, h / 2, zz, -w / 2, -h / 2, zz, color);
    draw_line(-w / 2 + 1, h / 2, zz, -w / 2 + 1, -h / 2, zz, color);
    draw_line(-w / 2 + 2, h / 2, zz, -w / 2 + 2, -h / 2, zz, color);
}

void arena_class::draw() {
    draw_frame(0);
    draw_frame(depth);
}
