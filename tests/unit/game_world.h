// Shared set-up for the game simulation's unit tests: every global the game step reads is put
// back to the state of a fresh game, the screen size is faked, and every sound is recorded.
#pragma once

#include "game/ball.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "render/arena.h"
#include "render/scene.h"
#include "recording_mixer.h"
#include "shell/globals.h"
#include "sound/sound_effects.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <vector>

namespace game_world {

// SCREEN_W and SCREEN_H read the screen driver's size; no screen is opened in unit tests,
// so a driver record that carries only the 800 x 600 size stands in for it.
inline GFX_DRIVER fake_screen;

// A mouse position that puts the player's paddle (no picture loaded, so it spans the whole
// arena: x = (mouse_x - 400) x 0.75) at the given world x.
inline int mouse_for_paddle_x(float world_x) {
    return 400 + (int)(world_x / 0.75f);
}

class GameWorld : public ::testing::Test {
  protected:
    RecordingMixer mixer;

    void SetUp() override {
        fake_screen = GFX_DRIVER{};
        fake_screen.w = 800;
        fake_screen.h = 600;
        gfx_driver = &fake_screen;

        mixer.start();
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
        mixer.stop();
        gfx_driver = nullptr;
    }
};

} // namespace game_world
