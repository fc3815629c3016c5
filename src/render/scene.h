// One frame of the game: the scene, the heads-up display, the messages and the game-over
// screen, and the wait for a click or Escape that the title and GAME OVER share.
#pragma once

#include "../kit/ol.h"
#include <string>

void draw_screen();
void draw_hud();
void print_center_middle(const std::string& text, float x, float y, ol::TextRenderer* tr);
// Waits, resting 1 ms between looks, for a fresh left click (after all buttons were up) or
// Escape: true then. False when a close request ended the wait.
bool wait_for_click_or_escape();
// The score as a standard stream writes a float: 999999, 1e+06, 1.23457e+06.
std::string format_score(float score);
