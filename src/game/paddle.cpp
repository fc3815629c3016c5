// The paddles: motion bookkeeping, the hit test, strikes and misses at the two faces, the
// computer's follow law and the mouse mapping of the player's paddle. Their colours and drawing
// are in render/ball_and_paddles.cpp.
#include "paddle.h"

#include "../random/random.h"
#include "../sound/sound_effects.h"
#include "../timing/frame_time.h"
#include "arena_size.h"
#include "ball.h"
#include "rules.h"

#include <allegro.h>
#include <cmath>

static const float random_curve_max = 5;       // extra curve per axis at a strike: -5 .. 5
static const float curve_bonus_threshold = 5;  // paddle curve (|x| + |y|) for the bonus
static const float super_curve_threshold = 20; // paddle curve for the super bonus
static const float return_points = 100;
static const float curve_bonus_points = 150;
static const float super_curve_bonus_points = 300;
static const float point_pause = 75;     // frames at deltaTime 1
static const float max_follow_share = 1; // of the gap the computer may close in one frame

// The paddle picture's size as loaded, pixels; 0 x 0 until then or when it failed to load.
static int paddle_picture_w = 0;
static int paddle_picture_h = 0;

paddle_class player(0);
paddle_class enemy(arena_depth);

paddle_class::paddle_class(float zz)
    : x(0), y(0), z(zz), width(paddle_width), height(paddle_height), color_on(0), color1(),
      color2(), track() {}

float paddle_class::get_curve_x() const {
    float cx, cy;
    get_curve(&cx, &cy);
    return cx;
}

float paddle_class::get_curve_y() const {
    float cx, cy;
    get_curve(&cx, &cy);
    return cy;
}

bool ball_in_paddle_range(paddle_class* paddle) {
    float r = ball.radius;
    // Every comparison with a NaN is false, so a broken coordinate would pass all four tests
    // below; it never counts as a hit.
    if (!std::isfinite(ball.x) || !std::isfinite(ball.y) || !std::isfinite(r) ||
        !std::isfinite(paddle->x) || !std::isfinite(paddle->y))
        return false;
    if (paddle->x - paddle->width / 2 > ball.x + r)
        return false;
    if (ball.x - r > paddle->x + paddle->width / 2)
        return false;
    if (paddle->y - paddle->height / 2 > ball.y + r)
        return false;
    if (ball.y - r > paddle->y + paddle->height / 2)
        return false;
    return true;
}

float get_abs_curve(float x, float y) {
    return std::fabs(x) + std::fabs(y);
}

// A random amount of curve per axis, x first.
static void put_random_curve_on_ball() {
    ball.add_curve_x(random_float(-random_curve_max, random_curve_max));
    ball.add_curve_y(random_float(-random_curve_max, random_curve_max));
}

void update_ball_paddle() {
    // A face is tested only while the ball flies towards it: a ball just struck, still on the
    // far side of the face after a short step, must not be struck again.
    if (ball.velocity_z > 0 && ball.z + ball.velocity_z > 0) {
        if (ball_in_paddle_range(&player)) {
            ball.deflect_z();
            play_player_deflect_sound((arena_width / 2 + player.x) / arena_width);
            // The player's hand puts curve on the ball, then chance adds some.
            float cx, cy;
            player.get_curve(&cx, &cy);
            ball.add_curve_x(cx);
            ball.add_curve_y(cy);
            put_random_curve_on_ball();
            float a = get_abs_curve(cx, cy);
            if (a >= super_curve_threshold)
                player_score += super_curve_bonus_points;
            else if (a >= curve_bonus_threshold)
                player_score += curve_bonus_points;
            player_score += return_points;
        } else {
            player_lives -= 1;
            play_lose_sound();
            player_foul = true;
            win_lose_counter = point_pause;
        }
    }

    if (ball.velocity_z < 0 && ball.z + ball.velocity_z < arena_depth) {
        if (ball_in_paddle_range(&enemy)) {
            ball.deflect_z();
            play_enemy_deflect_sound((arena_width / 2 + enemy.x) / arena_width);
            // The computer's paddle glides after the ball and puts no curve of its own on it:
            // its curve is chance alone.
            put_random_curve_on_ball();
        } else {
            difficulty_level += difficulty_step;
            play_win_sound();
            player_foul = false;
            win_lose_counter = point_pause;
        }
    }

    ball.z = ball.z + ball.velocity_z * deltaTime;

    if (ball.waiting_for_serve)
        ball.ride_on(player.x, player.y);
}

void update_enemy_paddle(float update_speed) {
    float dx = ball.x - enemy.x;
    float dy = ball.y - enemy.y;
    // At most the whole gap in one frame: a larger share would overshoot the ball, and further
    // each frame, until the position ran off to infinity.
    float share = update_speed * deltaTime;
    if (share > max_follow_share)
        share = max_follow_share;
    enemy.reposition(enemy.x + dx * share, enemy.y + dy * share);
}

void map_mouse_to_arena(int mx, int my, int picture_w, int picture_h, float* paddle_x,
                        float* paddle_y) {
    float px = (float)(mx - SCREEN_W / 2);
    float py = (float)(my - SCREEN_H / 2);
    *paddle_x = (px / SCREEN_W) * (arena_width - picture_w);
    *paddle_y = (py / SCREEN_H) * (arena_height - picture_h);
}

void set_paddle_picture_size(int w, int h) {
    paddle_picture_w = w;
    paddle_picture_h = h;
}

void map_mouse_to_paddle(int mx, int my, float* paddle_x, float* paddle_y) {
    map_mouse_to_arena(mx, my, paddle_picture_w, paddle_picture_h, paddle_x, paddle_y);
}
