// The box the game is played in, as drawn: its size is the game's (game/arena_size.h).
#pragma once

#include "../game/arena_size.h"
#include "../kit/rgba.h"

class arena_class {
  public:
    float width, height, depth; // depth: z of the far face, negative
    ol::Rgba color;             // frames' colour, set from the level as the frame is drawn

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
// arena.color from the level as it stands: one colour per band of five levels, the last above
// 45. The frame's drawing calls it just before it draws the arena.
void update_arena_color();
