// The box the game is played in: 600 wide, 450 high, from z = 0 to z = -700.
#pragma once

#include "../kit/rgba.h"

class arena_class {
  public:
    float width, height, depth; // depth: z of the far face, negative
    ol::Rgba color;             // frames' colour, set every logic step from the level

    arena_class() { set(600, 450, -700); }
    void set(float ww, float hh, float dd) { width = ww, height = hh, depth = dd; }
    void draw_frame(float zz); // the cross-section at zz, three lines thick
    void draw();               // near face, then far face
};

extern arena_class arena;
