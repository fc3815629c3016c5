// One pass of the frame loop, which main runs until a quit flag is set.
#pragma once

// The frame-rate counter's time scale, the watched keys, the camera and window keys, Escape, one
// logic step, finish_frame, which clears and draws the whole frame, the frame shown.
// While the game must stand still (the window has lost the focus or is minimised: shell/waits.h)
// the pass is the pause instead: it returns once the game may go on or a close is requested,
// having changed nothing of the game.
void frame_pass();
// The pass from the drawing to just before the flip, in this order: the frame drawn
// (render/scene.h); the click latch closed while the pause after a point lasts; or, when the
// game is over, the GAME OVER flow (shell/game_over.h), which shows its own screens and leaves
// the new game's first frame drawn; the screenshot while F12 is held.
void finish_frame();
