// The arena: the box the game is played in, drawn as two frames three lines thick in the
// colour of the level's band.
#include "arena.h"

#include "../game/rules.h"
#include "drawing_primitives.h"

arena_class arena;

ol::Rgba level_5_color, level_10_color, level_15_color, level_20_color, level_25_color,
    level_30_color, level_35_color, level_40_color, level_45_color, level_50_color;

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

void set_colors() {
    level_5_color = ol::Rgba(255, 0, 0, 255);
    level_10_color = ol::Rgba(180, 0, 144, 255);
    level_15_color = ol::Rgba(0, 81, 173, 255);
    level_20_color = ol::Rgba(59, 83, 0, 255);
    level_25_color = ol::Rgba(64, 255, 255, 255);
    level_30_color = ol::Rgba(131, 46, 0, 255);
    level_35_color = ol::Rgba(81, 255, 0, 255);
    level_40_color = ol::Rgba(255, 0, 255, 255);
    level_45_color = ol::Rgba(255, 255, 0, 255);
    level_50_color = ol::Rgba(255, 255, 255, 255);
}

void update_arena_color() {
    // Each band of five levels has its colour; everything above 45 shares the last one.
    const ol::Rgba* const by_band[] = {&level_5_color,  &level_10_color, &level_15_color,
                                       &level_20_color, &level_25_color, &level_30_color,
                                       &level_35_color, &level_40_color, &level_45_color};
    const int band_count = sizeof by_band / sizeof by_band[0];

    int level = level_number();
    if (level > 5 * band_count) {
        arena.color = level_50_color;
        return;
    }
    int band = level <= 5 ? 0 : (level - 1) / 5; // smallest multiple of 5 at least level
    arena.color = *by_band[band];
}
