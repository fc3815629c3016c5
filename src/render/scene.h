// One frame of the game: the scene, the heads-up display, the messages and the game-over
// screen, and the wait for a click or Escape that the title and GAME OVER share.
#pragma once

#include "../kit/ol.h"
#include <string>

void draw_screen();
void draw_hud();
void print_center_middle(const std::string& text, float x, float y, ol::TextRenderer* tr);
// Waits, resting 10 ms between looks, for a fresh left click (after all buttons were up) or
// Escape: true then. False when a close request ended the wait.
bool wait_for_click_or_escape();
// The rest between two looks of the wait: a 10 ms sleep. Called on the waiting thread, so a
// test that puts its own here sees the frame loop's state (the frame-rate counter's pause)
// without a race.
extern void (*rest_between_looks)();
// The score as a standard stream writes a float: 999999, 1e+06, 1.23457e+06.
std::string format_score(float score);
