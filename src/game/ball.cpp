// The ball and the sideways half of its flight: curve decay, curve into velocity, the four
// side walls, the move across.
#include "ball.h"

#include "../sound/sound_effects.h"
#include "../timing/frame_time.h"
#include "arena_size.h"

static const float curve_drag = 0.007f; // curve lost per frame at deltaTime 1
static const float curve_gain = 0.05f;  // share of a strike's curve that reaches the ball

ball_class ball;

void ball_class::set_for_serve(float xx, float yy) {
    x = xx, y = yy, z = 0;
    velocity_x = 0, velocity_y = 0, velocity_z = 0;
    curve_x = 0, curve_y = 0;
    radius = serve_radius;
    waiting_for_serve = true;
}

void ball_class::serve(float xx, float yy, float initial_velocity_z) {
    x = xx, y = yy, z = 0;
    velocity_z = initial_velocity_z;
    velocity_x = 0, velocity_y = 0;
}

// A strike's curve is given once, whatever the frame rate: not scaled by the frame's deltaTime.
void ball_class::add_curve_x(float xx) {
    curve_x = curve_x + xx * curve_gain;
}

void ball_class::add_curve_y(float yy) {
    curve_y = curve_y + yy * curve_gain;
}

static float clamp_inside(float v, float half_extent, float r) {
    if (v < -half_extent + r)
        return -half_extent + r;
    if (v > half_extent - r)
        return half_extent - r;
    return v;
}

void ball_class::ride_on(float px, float py) {
    x = clamp_inside(px, arena_width / 2, radius);
    y = clamp_inside(py, arena_height / 2, radius);
}

void apply_drag(float* vel, float drag) {
    float sign = *vel > 0 ? 1.0f : -1.0f;
    if (!(sign * *vel > 0))
        return;
    *vel = *vel - sign * drag * deltaTime;
    if (sign * *vel < 0)
        *vel = 0;
}

// Panning across the arena and distance into it, from where the ball is now.
static void play_wall_sound() {
    float panning = (arena_width / 2 + ball.x) / arena_width;
    float distance = ball.z / arena_depth;
    play_wall_bounce_sound(panning, distance);
}

void update_ball_arena() {
    apply_drag(&ball.curve_x, curve_drag);
    apply_drag(&ball.curve_y, curve_drag);

    ball.velocity_x = ball.velocity_x + ball.curve_x * deltaTime;
    ball.velocity_y = ball.velocity_y + ball.curve_y * deltaTime;

    // Each wall looks one whole velocity ahead and sees what the walls before it left. A wall
    // turns only a ball that moves into it: a still ball touching it, or one already on its
    // way back in, is left alone (and silent), so it can never rattle inside the wall.
    if (ball.velocity_x < 0 && ball.x - ball.radius + ball.velocity_x < -arena_width / 2) {
        ball.deflect_x();
        play_wall_sound();
    }
    if (ball.velocity_x > 0 && ball.x + ball.radius + ball.velocity_x > arena_width / 2) {
        ball.deflect_x();
        play_wall_sound();
    }
    if (ball.velocity_y < 0 && ball.y - ball.radius + ball.velocity_y < -arena_height / 2) {
        ball.deflect_y();
        play_wall_sound();
    }
    if (ball.velocity_y > 0 && ball.y + ball.radius + ball.velocity_y > arena_height / 2) {
        ball.deflect_y();
        play_wall_sound();
    }

    ball.x = ball.x + ball.velocity_x * deltaTime;
    ball.y = ball.y + ball.velocity_y * deltaTime;
}
