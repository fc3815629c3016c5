// One frame of the game: the scene, the heads-up display, the messages and the game-over
// screen, the wait for a click or Escape that the title and GAME OVER share, and the pause
// while the player is away.
#pragma once

#include "../kit/ol.h"
#include <string>

void draw_screen();
void draw_hud();
void print_center_middle(const std::string& text, float x, float y, ol::TextRenderer* tr);
// A waiting screen is drawn again this often, milliseconds: OpenGL under X keeps nothing of a
// covered window (AllegroGL ignores Expose), so an uncovered screen is whole again within this.
const int waiting_redraw_ms = 100;

// Waits, resting 10 ms between looks, for a fresh left click (after all buttons were up) or
// Escape: true then. False when a close request ended the wait. Calls redraw (when given)
// every waiting_redraw_ms; it draws the whole screen and shows it. While the player is away
// (game/focus_watch.h) the hum is silent and a click only brings the player back; on the
// return the click latch closes, so the click that brought the focus (or the player) back
// does not count.
bool wait_for_click_or_escape(void (*redraw)() = nullptr);
// The rest between two looks of the waits: a 10 ms sleep. Called on the waiting thread, so a
// test that puts its own here sees the frame loop's state (the frame-rate counter's pause)
// without a race.
extern void (*rest_between_looks)();

// The frozen frame of the game with the sign PAUSED; shown. Nothing of the game changes.
void draw_paused_screen();
// The pause while the player is away: the frame-rate counter paused, the hum silent, the
// frozen frame drawn and then redrawn (by redraw) every waiting_redraw_ms, resting between
// looks, until the player is back (the focus, or a click on the window) or a close is
// requested. Then the counter and the hum go on;
// the click latch is closed and the player's paddle forgets its path, so that neither the
// click that brought the focus back nor the paddle's jump to where the mouse now is counts.
void wait_while_away(void (*redraw)() = draw_paused_screen);
// The score as a standard stream writes a float: 999999, 1e+06, 1.23457e+06.
std::string format_score(float score);
