// The rules' state of a game and its per-frame step: the pause after a point, the game-over
// countdown, and the play step that moves the paddles, serves and flies the ball.
#include "rules.h"

#include "../kit/frame.h"
#include "../shell/globals.h"
#include "../sound/sound_effects.h"
#include "../timing/frame_time.h"
#include "arena_size.h"
#include "ball.h"
#include "paddle.h"

#include <allegro.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

static const double serve_base_speed = -10; // world units per frame at level value 0
static const double serve_speed_per_level = 0.5;
static const float game_over_countdown = 150; // frames at deltaTime 1
static const float hum_curve_limit = 100;     // paddle curve above which the hum is no louder
static const double hum_gain = 0.01;
// The hum's volume a paddle asks for: still_paddle_hum at rest, plus hum_gain per unit of curve.
// Not the quietest the hum gets, which the hum itself keeps (sound_effects.cpp).
static const double still_paddle_hum = 0.1;
static const float debug_difficulty_step = 0.0001f; // per frame at deltaTime 1, keypad plus held
static const float max_flight_step = 1;             // frames at deltaTime 1 per step of flight
// Frames by which a frame may outlast max_flight_step and still be flown in one step. A display
// at 59.94 Hz, or the frame-rate counter's whole milliseconds at 60 Hz, give frames of 1.001 or
// 1.0012: flown as two half steps they would turn the ball at a face or a wall up to a frame
// early and let the computer close less of its gap.
static const float flight_step_slack = 0.01f;
static const int max_flight_steps = 8; // per pass; the frame loop never gives more than 4 frames

float difficulty_level = start_difficulty;
float player_score = 0;
float player_lives = start_lives;
float win_lose_counter = 0;
float game_over_counter = 0;
bool player_foul = false;

float hum_elapsed = 0;

bool mouse_up = true;
std::atomic<int32_t> game_counter{0};

static void update_hum(float volume) {
    update_paddle_sound(volume, hum_elapsed);
    hum_elapsed = 0;
}

double level_value() {
    return (double)difficulty_level * 1000.0 - 23.0;
}

int level_number() {
    return (int)level_value();
}

void set_values_to_default() {
    win_lose_counter = 0;
    player_score = 0;
    player_lives = start_lives;
    difficulty_level = start_difficulty;
    ball.radius = first_rally_radius;
}

// Once per timer tick: the hum follows the paddle's curve up to the last step, and F5 logs it.
static void tick_step() {
    float cx, cy;
    player.get_curve(&cx, &cy);
    float a = get_abs_curve(cx, cy);

    char message[96];
    snprintf(message, sizeof message, "abs: %g\n-- offset (%g, %g)", a, cx, cy);

    float h = a;
    if (h > hum_curve_limit)
        h = hum_curve_limit;
    // Worked out in double: in float, curves of 10 or 30 would land a hair under 0.2 or 0.4
    // and lose a whole step of the hum's pitch.
    update_hum((float)(h * hum_gain + still_paddle_hum));

    if (key[KEY_F5])
        log(std::string(message));

    game_counter = 0;
}

// A fresh ball for the next serve, resting on the player's paddle inside the walls.
static void lay_ball_on_player() {
    ball.set_for_serve(player.x, player.y);
    ball.ride_on(player.x, player.y);
}

// The ball's flight and the computer's paddle. A slow frame (clearly more than one frame at 60
// per second) is flown in as many equal steps of at most about one frame, so that the ball
// takes the path it takes at 60 frames per second instead of cutting its curves short; a point
// decided in one of them ends the frame's flight, as the pause would.
static void fly_ball_and_computer() {
    const float frame_time = deltaTime;
    int steps = 1;
    if (frame_time > max_flight_step + flight_step_slack)
        steps = (int)std::min(std::ceil(frame_time / max_flight_step - flight_step_slack),
                              (float)max_flight_steps);
    deltaTime = frame_time / steps; // what the flight reads as the step's time scale
    for (int i = 0; i < steps && !(win_lose_counter > 0); i++) {
        update_ball_arena();
        update_ball_paddle();
        update_enemy_paddle(difficulty_level * follow_factor);
    }
    deltaTime = frame_time;
}

static void play_step() {
    // The pointer in the frame's pixels, whatever the window's size (the kit maps it).
    int mx, my;
    ol::Frame::Mouse(&mx, &my);
    float paddle_x, paddle_y;
    map_mouse_to_paddle(mx, my, &paddle_x, &paddle_y);
    update_paddle_panning((float)mx / SCREEN_W);

    if (game_counter > 0)
        tick_step();

    player.reposition(paddle_x, paddle_y);
    player.record_position(deltaTime);

    if ((mouse_b & 1) && mouse_up) {
        if (ball.waiting_for_serve) {
            ball.ride_on(player.x, player.y); // served from inside the walls, never from one
            ball.serve(ball.x, ball.y,
                       (float)(serve_base_speed - level_value() * serve_speed_per_level));
            ball.waiting_for_serve = false;
            play_player_deflect_sound((arena_width / 2 + player.x) / arena_width);
        }
        mouse_up = false;
    } else if (mouse_b == 0) {
        mouse_up = true;
    }

    fly_ball_and_computer();
}

void logic() {
    hum_elapsed += deltaTime;
    if (key[KEY_PLUS_PAD])
        difficulty_level += debug_difficulty_step * deltaTime;

    if (win_lose_counter > 0) {
        win_lose_counter -= deltaTime;
        if (win_lose_counter <= 0) {
            win_lose_counter = 0;
            lay_ball_on_player();
            if (player_lives < 0)
                game_over_counter = game_over_countdown;
        }
        update_hum(0);
    } else if (game_over_counter > 0) {
        game_over_counter -= deltaTime;
        if (game_over_counter <= 0) {
            game_over_counter = 0;
            lay_ball_on_player();
        }
        update_hum(0);
    } else {
        play_step();
    }
}

void start_new_game() {
    game_over_counter = 0;
    set_values_to_default();
    mouse_up = false;
    logic();
}
