// Shared set-up for the game simulation's unit tests: a fresh game on the null platform (an
// 800 x 600 screen size, input at rest, every sound recorded).
#pragma once

#include "fresh_game.h"
#include "null_platform.h"
#include "render/scene.h"
#include "shell/controls_manager.h"
#include "shell/frame_loop.h"
#include "shell/waits.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <vector>

namespace game_world {

using namespace null_platform;

// The ball's two sizes as the rules fix them (half side of its box, world units): for the first
// rally of each game and for every later serve. What the game's constants are checked against;
// a test that only needs a size the game uses takes first_rally_radius or serve_radius.
const float FIRST_RALLY_RADIUS = 32.5f;
const float SERVE_RADIUS = 27.5f;

// A mouse position that puts the player's paddle (no picture loaded, so it spans the whole
// arena: x = (mouse_x - 400) x 0.75) at the given world x.
inline int mouse_for_paddle_x(float world_x) {
    return 400 + (int)(world_x / 0.75f);
}

class GameWorld : public ::testing::Test {
  protected:
    RecordingMixer mixer;

    void SetUp() override {
        fake_screen();
        reset_input();
        mixer.start();
        fresh_game();
        register_watched_keys(); // the frame loop and the waits read keys through it
    }

    // Nothing held or requested is left behind for the next suite.
    void TearDown() override {
        mixer.stop();
        reset_input();
        no_screen();
    }
};

} // namespace game_world
