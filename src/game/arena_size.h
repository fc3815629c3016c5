// The box the game is played in: 600 wide, 450 high, from z = 0 to z = -700. The rules fly the
// ball inside it, the renderer draws it and the asset generator pictures it.
#pragma once

// The box's size, world units; depth is the z of the far face.
const float arena_width = 600;
const float arena_height = 450;
const float arena_depth = -700;
