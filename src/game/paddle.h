// The paddles: the player's at the near face, the computer's at the far face.
#pragma once

#include "../kit/rgba.h"
#include "paddle_track.h"

// The hit rectangle, world units; the paddle picture has the same size in pixels.
const float paddle_width = 75;
const float paddle_height = 50;
// The difficulty a point the player wins adds (difficulty_level, rules.h).
const float difficulty_step = 0.001f;

class paddle_class {
  public:
    float x, y, z;
    float width, height; // hit rectangle
    int color_on;        // 0: color1 shows, 1: color2
    ol::Rgba color1, color2;
    paddle_track_class track; // recent positions, for the curve

    explicit paddle_class(float zz);
    void reposition(float xx, float yy) { x = xx, y = yy; }
    // Notes the position after a play step that took `elapsed` game time (deltaTime).
    void record_position(float elapsed) { track.record(x, y, elapsed); }
    // The paddle's movement per frame of game time up to its last recorded position, sign
    // reversed: moved 12 units right in the last 1/60 s, its curve x is -12 (see paddle_track.h).
    void get_curve(float* cx, float* cy) const { track.curve(cx, cy); }
    float get_curve_x() const;
    float get_curve_y() const;

    // Colours and drawing: defined in render/ball_and_paddles.cpp.
    void set_colors(ol::Rgba c1, ol::Rgba c2);
    void swap_colors();
    ol::Rgba get_current_color() const;
    void draw();
};

extern paddle_class player;
extern paddle_class enemy;

bool ball_in_paddle_range(paddle_class* paddle);
float get_abs_curve(float x, float y);
// Face tests, strikes and misses, the depth step, the waiting ball's ride on the paddle.
void update_ball_paddle();
// The computer closes update_speed x deltaTime of its gap to the ball.
void update_enemy_paddle(float update_speed);
// The player's paddle position for a mouse position (screen pixels), for the paddle picture's
// size as the loader handed it over.
void map_mouse_to_paddle(int mx, int my, float* paddle_x, float* paddle_y);
// The paddle picture's size in pixels, from the picture loader (render/pictures.h) once it has
// loaded it: 0 x 0, as at start, when it failed to load.
void set_paddle_picture_size(int w, int h);
// The mapping for a paddle picture of the given pixel size; the picture's edges reach the
// walls at the screen's edges.
void map_mouse_to_arena(int mx, int my, int picture_w, int picture_h, float* paddle_x,
                        float* paddle_y);
