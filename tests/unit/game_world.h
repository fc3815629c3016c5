// Shared set-up for the game simulation's unit tests: every global the game step reads is put
// back to the state of a fresh game, the screen size is faked, and every sound is recorded.
#pragma once

#include "game/ball.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "render/arena.h"
#include "render/scene.h"
#include "shell/globals.h"
#include "sound/sample_output.h"
#include "sound/sound_effects.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <vector>

namespace game_world {

struct SamplePlay {
    SAMPLE* spl;
    int vol, pan, freq, loop;
};

// What the sound effects handed to the mixer, in order.
inline std::vector<SamplePlay> plays;
inline std::vector<SamplePlay> adjusts;

inline void record_play(SAMPLE* spl, int vol, int pan, int freq, int loop) {
    plays.push_back({spl, vol, pan, freq, loop});
}
inline void record_adjust(SAMPLE* spl, int vol, int pan, int freq, int loop) {
    adjusts.push_back({spl, vol, pan, freq, loop});
}

// Stand-ins for the loaded samples: the sound effects skip null samples, so each gets the
// address of an object of its own; nothing ever reads them.
inline SAMPLE close_return, far_return, wall_near, wall_far, hum, hum_wet, win, lose;

// SCREEN_W and SCREEN_H read the screen driver's size; no screen is opened in unit tests,
// so a driver record that carries only the 800 x 600 size stands in for it.
inline GFX_DRIVER fake_screen;

inline int count_plays(SAMPLE* spl) {
    int n = 0;
    for (const SamplePlay& p : plays)
        n += p.spl == spl;
    return n;
}

// A mouse position that puts the player's paddle (no picture loaded, so it spans the whole
// arena: x = (mouse_x - 400) x 0.75) at the given world x.
inline int mouse_for_paddle_x(float world_x) {
    return 400 + (int)(world_x / 0.75f);
}

class GameWorld : public ::testing::Test {
  protected:
    sample_play_function saved_play = nullptr, saved_adjust = nullptr;

    void SetUp() override {
        fake_screen = GFX_DRIVER{};
        fake_screen.w = 800;
        fake_screen.h = 600;
        gfx_driver = &fake_screen;

        saved_play = sample_play;
        saved_adjust = sample_adjust;
        sample_play = record_play;
        sample_adjust = record_adjust;
        plays.clear();
        adjusts.clear();
        ball_return_close_smp = &close_return;
        ball_return_far_smp = &far_return;
        ball_wall_bounce_smp = &wall_near;
        ball_wall_bounce_far_smp = &wall_far;
        paddle_smp = &hum;
        paddle_wet_smp = &hum_wet;
        win_smp = &win;
        lose_smp = &lose;
        current_paddle_vol = 0;
        paddle_panning = 0;

        for (int i = 0; i < KEY_MAX; i++)
            key[i] = 0;
        mouse_x = 400;
        mouse_y = 300;
        mouse_b = 0;
        mouse_up = true;
        game_counter = 0;
        deltaTime = 1.0f;

        ball = ball_class();
        player = paddle_class(0);
        enemy = paddle_class(-700);
        arena = arena_class();
        set_colors();

        game_over_counter = 0;
        player_foul = false;
        set_values_to_default();
    }

    void TearDown() override {
        sample_play = saved_play;
        sample_adjust = saved_adjust;
        ball_return_close_smp = ball_return_far_smp = ball_wall_bounce_smp = nullptr;
        ball_wall_bounce_far_smp = paddle_smp = paddle_wet_smp = win_smp = lose_smp = nullptr;
        gfx_driver = nullptr;
    }
};

} // namespace game_world
