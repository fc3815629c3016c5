// GAME OVER: the screen shown, the wait for a click or Escape, and the new game.
#pragma once

// Shows the GAME OVER screen and waits (shell/waits.h) for a fresh left click or Escape, the
// frame-rate counter paused; then starts a new game and draws its first frame (the world and
// the HUD) into the back buffer, for the frame loop to show. False when a close request ended
// the wait instead: no new game then, and the run ends after this frame.
bool game_over_flow();
