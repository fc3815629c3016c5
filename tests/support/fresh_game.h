// A game as a new one starts: the world, the rules' values and the hum as after the title
// screen, before the first click. The screen, the input and the mixer are the caller's (see
// null_platform.h); loaded pictures and fonts are left as they are.
#pragma once

#include "game/ball.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "render/arena.h"
#include "render/camera.h"
#include "sound/sound_effects.h"
#include "timing/frame_time.h"

inline void fresh_game() {
    ball = ball_class();
    player = paddle_class(0);
    enemy = paddle_class(arena_depth);
    arena = arena_class();
    camera.set_to_origin();
    set_colors();

    current_paddle_vol = 0;
    paddle_panning = 0;
    hum_elapsed = 0;
    game_counter = 0;
    deltaTime = 1.0f;
    game_over_counter = 0;
    player_foul = false;
    set_values_to_default();
}
