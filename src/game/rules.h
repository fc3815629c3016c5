// The rules' state of a game and its per-frame step.
#pragma once

#include <atomic>
#include <cstdint>

// --- Tuning values the tests read too (the rules' other values are at the top of rules.cpp) --
const float start_difficulty = 0.024f; // difficulty_level at the start of a game
const float start_lives = 4;           // player_lives at the start of a game
const float follow_factor = 3;         // the computer's follow share per frame, per difficulty

// --- Live for the whole run; reset by set_values_to_default() at each new game ------------
extern float difficulty_level; // start_difficulty at first; + difficulty_step a point won
extern float player_score;
extern float player_lives;      // start_lives at first; the game ends when it is below 0
extern float win_lose_counter;  // pause after a point, frames at deltaTime 1
extern float game_over_counter; // above 0: the game is over (set to 0 by the callers)
extern bool player_foul;        // the last point was lost by the player

// --- Live for the whole run; written by the rules, the waits and the game tick ------------
extern bool mouse_up;                     // a left press counts only while this is true
extern std::atomic<int32_t> game_counter; // 100 Hz ticks since the logic last reset it

// --- Lives for the whole run; emptied by each update of the hum ---------------------------
// Game time since the hum's last update, frames at deltaTime 1: the hum is updated on the
// 100 Hz tick in play and on every pass of a pause, and falls by the time that has passed.
extern float hum_elapsed;

double level_value(); // difficulty_level x 1000 - 23, in double from the stored float
int level_number();   // level_value() truncated towards zero

void set_values_to_default();
void logic();
// A new game from the title or GAME OVER: counters and values to their defaults, the click
// latch closed (the click that started it must not also serve), one logic step.
void start_new_game();
