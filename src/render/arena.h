// The box the game is played in: 600 wide, 450 high, from z = 0 to z = -700.
#pragma once

#include "../kit/rgba.h"

// The box's size, world units; depth is the z of the far face.
const float arena_width = 600;
const float arena_height = 450;
const float arena_depth = -700;

class arena_class {
  public:
    float width, height, depth; // depth: z of the far face, negative
    ol::Rgba color;             // frames' colour, set every logic step from the level

    arena_class() { set(arena_width, arena_height, arena_depth); }
    void set(float ww, float hh, float dd) { width = ww, height = hh, depth = dd; }
    void draw_frame(float zz); // the cross-section at zz, three lines thick
    void draw();               // near face, then far face
};

extern arena_class arena;

// --- The frames' colour by level band, filled once by set_colors() at start-up -------------
extern ol::Rgba level_5_color, level_10_color, level_15_color, level_20_color, level_25_color,
    level_30_color, level_35_color, level_40_color, level_45_color, level_50_color;

void set_colors();
// arena.color from the level: one colour per band of five levels, the last above 45.
void update_arena_color();
