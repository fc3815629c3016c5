// Wall time for what waits on the player: how long the window has been left, when a waiting
// screen is due to be drawn again. Not the frame's time scale, which the frame-rate counter
// measures from its own tick.
#pragma once

// Milliseconds on a steady clock from an arbitrary start. Tests put a clock they drive here.
extern long long (*clock_ms)();
