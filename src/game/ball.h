// The ball: its state, its operations and the sideways half of its flight.
#pragma once

// Half side of the ball's square collision box, world units; the ball picture is twice this.
const float serve_radius = 27.5f;
// The same for the first rally of each game, whose ball is larger.
const float first_rally_radius = serve_radius + 5.0f;

class ball_class {
  public:
    float x, y, z;
    float velocity_x, velocity_y, velocity_z; // world units per frame at deltaTime 1
    float curve_x, curve_y;                   // change of velocity per frame at deltaTime 1
    float radius;                             // half side of the square collision box
    bool waiting_for_serve;

    ball_class() { set_for_serve(0, 0); }
    void set_for_serve(float xx, float yy);
    void serve(float xx, float yy, float initial_velocity_z);
    void add_curve_x(float xx);
    void add_curve_y(float yy);
    void deflect_x() { velocity_x = -velocity_x; }
    void deflect_y() { velocity_y = -velocity_y; }
    void deflect_z() { velocity_z = -velocity_z; }
    // Rests on a paddle at (px, py), but keeps the centre at least the radius inside every
    // wall, so a waiting ball never reaches into one.
    void ride_on(float px, float py);
    void draw(); // defined in render/ball_and_paddles.cpp
};

extern ball_class ball;

// Moves *vel towards zero by drag x deltaTime, never past zero.
void apply_drag(float* vel, float drag);
// Curve decay, curve into velocity, the four wall tests, the sideways move.
void update_ball_arena();
