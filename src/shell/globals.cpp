// The program's shared objects with constructors, defined here together so that they are
// built in this order before main runs (and destroyed in the reverse order): the log first, so
// that "program.log" is emptied before anything else happens. Plain values follow. The state
// of each module (the rules, the hum, the arena colours, the timing) is defined in its own file.
#include "globals.h"

#include "../game/ball.h"
#include "../game/paddle.h"
#include "../kit/ol.h"
#include "../render/arena.h"
#include "../render/camera.h"
#include "controls_manager.h"

#include <fstream>

std::ofstream log_file("program.log", std::ios::out | std::ios::trunc);
ol::TextRenderer SmallFont;
ol::TextRenderer LargeFont;
controls_manager_class input_controller;
camera_class camera;
ol::Bitmap paddle_img;
ol::Bitmap ball_img;
ol::Bitmap life_img;
ol::Bitmap Kelvo_title_img;
arena_class arena;
paddle_class player(0);
paddle_class enemy(arena_depth);
ball_class ball;

// Plain values, set before any constructor runs.
float deltaTime = 1.2f;
bool mouse_up = true;
bool abort_game = false;
std::atomic<int32_t> game_counter{0};
std::atomic<bool> close_requested{false};
int font_size = 35;
SAMPLE* ball_return_far_smp = nullptr;
SAMPLE* ball_return_close_smp = nullptr;
SAMPLE* ball_wall_bounce_smp = nullptr;
SAMPLE* ball_wall_bounce_far_smp = nullptr;
SAMPLE* paddle_smp = nullptr;
SAMPLE* paddle_wet_smp = nullptr;
SAMPLE* win_smp = nullptr;
SAMPLE* lose_smp = nullptr;
