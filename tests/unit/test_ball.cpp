// The ball's own operations and the sideways half of its flight.
#include "game_world.h"

namespace {

using namespace game_world;

class BallFlight : public GameWorld {};

TEST_F(BallFlight, DragShrinksTowardsZeroWithoutCrossingIt) {
    struct Case {
        float value, drag, dt, expected;
    };
    const Case cases[] = {
        {0.0f, 0.007f, 1, 0.0f},      {0.005f, 0.007f, 1, 0.0f}, {-0.005f, 0.007f, 1, 0.0f},
        {-0.02f, 0.007f, 1, -0.013f}, {1.0f, 0.007f, 1, 0.993f}, {0.02f, 0.007f, 2, 0.006f},
        {-1.0f, 0.007f, 2, -0.986f},  {0.5f, 0.007f, 0, 0.5f},
    };
    for (const Case& c : cases) {
        deltaTime = c.dt;
        float v = c.value;
        apply_drag(&v, c.drag);
        EXPECT_FLOAT_EQ(v, c.expected) << "value " << c.value << " at deltaTime " << c.dt;
    }
}

// A strike's curve is given once: the frame's time scale does not enter it.
TEST_F(BallFlight, StrikeCurveIsTheSameAtAnyTimeScale) {
    for (float dt : {0.0f, 0.03f, 1.0f, 1.2f, 4.0f}) {
        deltaTime = dt;
        ball.set_for_serve(0, 0);
        ball.add_curve_x(10);
        ball.add_curve_y(-4);
        EXPECT_FLOAT_EQ(ball.curve_x, 0.5f) << "deltaTime " << dt;
        EXPECT_FLOAT_EQ(ball.curve_y, -0.2f) << "deltaTime " << dt;
    }
}

TEST_F(BallFlight, ServeLeavesCurveRadiusAndWaitingAlone) {
    ball.curve_x = 0.3f, ball.curve_y = -0.2f, ball.radius = first_rally_radius;
    ball.velocity_x = 4, ball.velocity_y = 5, ball.z = -100;
    ball.serve(12, -7, -10.5f);
    EXPECT_EQ(ball.x, 12);
    EXPECT_EQ(ball.y, -7);
    EXPECT_EQ(ball.z, 0);
    EXPECT_EQ(ball.velocity_x, 0);
    EXPECT_EQ(ball.velocity_y, 0);
    EXPECT_EQ(ball.velocity_z, -10.5f);
    EXPECT_EQ(ball.curve_x, 0.3f);
    EXPECT_EQ(ball.curve_y, -0.2f);
    EXPECT_EQ(ball.radius, first_rally_radius);
    EXPECT_TRUE(ball.waiting_for_serve);

    ball.deflect_z();
    EXPECT_EQ(ball.velocity_z, 10.5f);
    EXPECT_EQ(ball.curve_x, 0.3f);

    ball.set_for_serve(5, 6);
    EXPECT_EQ(ball.radius, SERVE_RADIUS);
    EXPECT_EQ(ball.curve_x, 0);
    EXPECT_EQ(ball.velocity_z, 0);
    EXPECT_TRUE(ball.waiting_for_serve);
}

TEST_F(BallFlight, WallsLookOneVelocityAheadAndTurnOnlyABallMovingIn) {
    struct Case {
        const char* what;
        float x, y, vx, vy, radius;
        float expected_vx, expected_vy, expected_x, expected_y;
        int bounces;
        int pan; // mixer pan of the bounce sound, from x before the move
    };
    const Case cases[] = {
        {"edge lands exactly on the left wall", -270, 0, -2.5f, 0, 27.5f, -2.5f, 0, -272.5f, 0, 0,
         0},
        {"edge would pass the left wall", -270, 0, -3, 0, 27.5f, 3, 0, -267, 0, 1, 12},
        {"edge would pass the right wall", 270, 0, 3, 0, 27.5f, -3, 0, 267, 0, 1, 242},
        {"edge would pass the top wall", 0, -200, 0, -3, 27.5f, 0, 3, 0, -197, 1, 127},
        {"edge lands exactly on the bottom wall", 0, 195, 0, 2.5f, 27.5f, 0, 2.5f, 0, 197.5f, 0, 0},
        {"corner: both walls, two sounds", -270, -200, -3, -3, 27.5f, 3, 3, -267, -197, 2, 12},
        // A wall turns only a ball that moves into it: one already on its way back in, or one
        // at rest against it, is left alone and silent, however far it reaches into the wall.
        {"past the left wall, moving back in", -275, 0, 2, 0, 27.5f, 2, 0, -273, 0, 0, 0},
        {"past the bottom wall, moving back in", 0, 210, 0, -1, 27.5f, 0, -1, 0, 209, 0, 0},
        {"still ball reaching past the left wall", -280, 0, 0, 0, 27.5f, 0, 0, -280, 0, 0, 0},
        {"still ball reaching past the top wall", 0, -210, 0, 0, 32.5f, 0, 0, 0, -210, 0, 0},
        {"moving along the top wall it reaches into", 0, -210, 4, 0, 27.5f, 4, 0, 4, -210, 0, 0},
        // Wider than the arena: only the wall it moves into turns it, once.
        {"both walls reached, one moved into", 0, 0, 1, 0, 310, -1, 0, -1, 0, 1, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        played.clear();
        ball.set_for_serve(c.x, c.y);
        ball.radius = c.radius;
        ball.velocity_x = c.vx, ball.velocity_y = c.vy;
        update_ball_arena();
        EXPECT_FLOAT_EQ(ball.velocity_x, c.expected_vx);
        EXPECT_FLOAT_EQ(ball.velocity_y, c.expected_vy);
        EXPECT_FLOAT_EQ(ball.x, c.expected_x);
        EXPECT_FLOAT_EQ(ball.y, c.expected_y);
        EXPECT_EQ(count_plays(ball_wall_bounce_smp), c.bounces);
        EXPECT_EQ(count_plays(ball_wall_bounce_far_smp), c.bounces);
        for (const MixerCall& p : played)
            EXPECT_EQ(p.pan, c.pan);
    }
}

// The wall's sound is mixed by the depth the ball had before the play step's depth move, which
// comes later in the same step: one play step at each depth, the ball meeting the left wall.
TEST_F(BallFlight, BounceSoundIsMixedByDepthBeforeTheMove) {
    // The far sound's volume is the ball's share of the arena's depth on the mixer's 0..255
    // scale (Allegro's), the near one's the rest: 0 and 255 at the near face, 127 each half way.
    auto far_volume = [](float z) { return int(255.0f * (z / arena_depth)); };
    auto near_volume = [](float z) { return int(255.0f * (1.0f - z / arena_depth)); };
    EXPECT_EQ(far_volume(arena_depth / 2), 127);
    EXPECT_EQ(near_volume(0), 255);
    struct Case {
        float z, velocity_z;
    };
    const Case cases[] = {{0, -10}, {arena_depth / 2, -10}, {arena_depth + 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z);
        // After the move the volumes would differ.
        ASSERT_NE(far_volume(c.z), far_volume(c.z + c.velocity_z));
        played.clear();
        deltaTime = 1;
        ball.set_for_serve(-270, 0);
        ball.waiting_for_serve = false;
        ball.z = c.z;
        ball.velocity_x = -3;
        ball.velocity_z = c.velocity_z;
        logic();
        EXPECT_EQ(ball.z, c.z + c.velocity_z) << "the step moved the ball in depth";
        ASSERT_EQ(played.size(), 2u);
        EXPECT_EQ(played[0].spl, ball_wall_bounce_far_smp);
        EXPECT_EQ(played[0].vol, far_volume(c.z));
        EXPECT_EQ(played[1].spl, ball_wall_bounce_smp);
        EXPECT_EQ(played[1].vol, near_volume(c.z));
        for (const MixerCall& p : played) {
            EXPECT_GE(p.freq, 900);
            EXPECT_LE(p.freq, 1100);
            EXPECT_EQ(p.loop, 0);
        }
    }
}

TEST_F(BallFlight, CurveDecaysThenBendsTheVelocityThenTheBallMoves) {
    deltaTime = 2;
    ball.set_for_serve(0, 0);
    ball.curve_x = 1.0f;
    ball.curve_y = -0.5f;
    ball.velocity_x = 1;
    update_ball_arena();
    EXPECT_FLOAT_EQ(ball.curve_x, 0.986f);
    EXPECT_FLOAT_EQ(ball.curve_y, -0.486f);
    EXPECT_FLOAT_EQ(ball.velocity_x, 1 + 0.986f * 2);
    EXPECT_FLOAT_EQ(ball.velocity_y, -0.486f * 2);
    EXPECT_FLOAT_EQ(ball.x, (1 + 0.986f * 2) * 2);
    EXPECT_FLOAT_EQ(ball.y, -0.486f * 2 * 2);
}

TEST_F(BallFlight, SlowFrameOvershootsTheWallAndTheNextStepReversesIt) {
    deltaTime = 2;
    // The edge 12.5 inside the left wall (x -260): a move of 10 stays inside, a doubled one not.
    const float start_x = -arena.width / 2 + serve_radius + 12.5f;
    ball.set_for_serve(start_x, 0);
    ball.velocity_x = -10;

    update_ball_arena();
    EXPECT_FLOAT_EQ(ball.x, start_x - 20);
    EXPECT_LT(ball.x - ball.radius, -arena.width / 2);
    EXPECT_EQ(count_plays(ball_wall_bounce_smp), 0);

    update_ball_arena();
    EXPECT_FLOAT_EQ(ball.velocity_x, 10);
    EXPECT_FLOAT_EQ(ball.x, start_x);
    EXPECT_EQ(count_plays(ball_wall_bounce_smp), 1);
}

} // namespace
