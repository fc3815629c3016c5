// The game's screens, drawn into the back buffer: the shell shows them (Canvas::Refresh) and
// decides when, including the waits and the GAME OVER flow (shell/waits.h, shell/frame_loop.h).
#pragma once

#include "../kit/ol.h"
#include <string>

// The frame of a pass, over the whole frame (nothing needs clearing first): the paddles'
// colours swapped, the world from back to front from the clear and the arena's faces on, the
// HUD, and the message after a point while its pause lasts.
// Changes nothing of the game.
void draw_screen();
// The world and the HUD alone, over the whole frame, as the first frame of a new game is drawn
// after GAME OVER.
void draw_world_and_hud();
// What draw_world_and_hud draws over the faces: the frame through the ball, the paddles and the
// ball, the HUD above them.
void draw_moving_world_and_hud();
void draw_hud();
// The GAME OVER screen on black: the words and the HUD.
void draw_game_over_screen();
// The frozen frame of the game with the sign PAUSED, on black. Nothing of the game changes.
void draw_paused_screen();
// The frame as drawn so far, at the frame's own size on every screen, written to "screenshot.png"
// beside the executable (in the working directory when that folder is read-only); a file that
// cannot be written is not.
void save_screenshot();
void print_center_middle(const std::string& text, float x, float y, ol::TextRenderer* tr);
// The score as a standard stream writes a float: 999999, 1e+06, 1.23457e+06.
std::string format_score(float score);
