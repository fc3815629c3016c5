// The frame's time scale, shared by everything that moves.
#pragma once

// Game time of this frame in frames at 60 per second: 1 at 60 frames per second, 0.5 at 120.
// The frame loop sets it from the frame-rate counter at the start of each pass (at most 4);
// 1.2 until the first pass, which the title screen's new game still sees.
extern float deltaTime;
