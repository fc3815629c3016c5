// One pass of the frame loop, which main runs until a quit flag is set.
#pragma once

// The frame-rate counter's time scale, the watched keys and the camera keys, Escape, one
// logic step, the frame drawn and shown. While the player is away (the window has lost the
// focus or is minimised) the pass is the pause instead: it returns once the player is back or
// a close is requested, having changed nothing of the game.
void frame_pass();
