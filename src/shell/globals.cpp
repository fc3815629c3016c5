// Every global object of the program, defined in one place so that they are built in this
// order before main runs (and destroyed in the reverse order): the log first, so that
// "program.log" is emptied before anything else happens.
#include "globals.h"

#include "../game/ball.h"
#include "../game/paddle.h"
#include "../render/arena.h"
#include "../render/camera.h"
#include "../render/scene.h"
#include "controls_manager.h"

std::ofstream log_file("program.log", std::ios::out | std::ios::trunc);
ol::TextRenderer SmallFont;
ol::TextRenderer LargeFont;
controls_manager_class input_controller;
camera_class camera;
ol::Bitmap paddle_img;
ol::Bitmap ball_img;
ol::Bitmap life_img;
ol::Bitmap Kelvo_title_img;
ol::Rgba level_5_color, level_10_color, level_15_color, level_20_color, level_25_color,
    level_30_color, level_35_color, level_40_color, level_45_color, level_50_color;
arena_class arena;
paddle_class player(0);
paddle_class enemy(-700);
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
