// One frame of the game: the scene, the heads-up display, the messages and the
// game-over screen; the arena colours by level.
#pragma once

#include "../kit/ol.h"
#include <string>

// --- Filled once by set_colors() at start-up ------------------------------------------------
extern ol::Rgba level_5_color, level_10_color, level_15_color, level_20_color, level_25_color,
    level_30_color, level_35_color, level_40_color, level_45_color, level_50_color;

void draw_screen();
void draw_hud();
void print_center_middle(const std::string& text, float x, float y, ol::TextRenderer* tr);
void set_colors();
void update_arena_color();
// The score as a standard stream writes a float: 999999, 1e+06, 1.23457e+06.
std::string format_score(float score);
