// The paddles: hit test, strikes and misses at the two faces, the computer's follow law and
// the mouse mapping.
#include "game_world.h"

#include "random/random.h"
#include "kit/ol.h"
#include "render/pictures.h"

#include <cstdlib>
#include <limits>

namespace {

using namespace game_world;

class Paddles : public GameWorld {};

TEST_F(Paddles, HitTestCountsATouchingBallAsInRange) {
    struct Case {
        float x, y;
        bool in_range;
    };
    // The paddle at the origin reaches half its size plus the ball's radius: 65 across, 52.5 up
    // and down for a 75 x 50 paddle and a ball of radius 27.5.
    const float rx = paddle_width / 2 + serve_radius, ry = paddle_height / 2 + serve_radius;
    const Case cases[] = {
        {rx, 0, true},  {rx + 0.5f, 0, false}, {-rx, 0, true},         {-rx - 0.5f, 0, false},
        {0, ry, true},  {0, ry + 0.5f, false}, {0, -ry, true},         {0, -ry - 0.5f, false},
        {rx, ry, true}, {0, 0, true},          {rx + 0.5f, ry, false},
    };
    for (const Case& c : cases) {
        ball.set_for_serve(c.x, c.y);
        EXPECT_EQ(ball_in_paddle_range(&player), c.in_range) << c.x << ", " << c.y;
    }
    // The test follows the paddle, not the origin.
    enemy.reposition(100, -40);
    ball.set_for_serve(100 + rx, -40 + ry);
    EXPECT_TRUE(ball_in_paddle_range(&enemy));
    ball.set_for_serve(100 + rx + 0.5f, -40);
    EXPECT_FALSE(ball_in_paddle_range(&enemy));

    // Every comparison with NaN is false, so a broken coordinate would slip through all four
    // edge tests; neither it nor an infinite one ever counts as a hit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Broken {
        const char* what;
        float ball_x, ball_y, radius, paddle_x, paddle_y;
    };
    const Broken broken[] = {
        {"ball x NaN", nan, 0, 27.5f, 0, 0},
        {"ball y NaN", 0, nan, 27.5f, 0, 0},
        {"radius NaN", 0, 0, nan, 0, 0},
        {"radius infinite", 0, 0, inf, 0, 0},
        {"paddle x NaN", 0, 0, 27.5f, nan, 0},
        {"paddle y NaN", 0, 0, 27.5f, 0, nan},
        {"paddle x infinite", 0, 0, 27.5f, inf, 0},
        {"ball y infinite", 0, -inf, 27.5f, 0, 0},
    };
    for (const Broken& c : broken) {
        ball.set_for_serve(c.ball_x, c.ball_y);
        ball.radius = c.radius;
        enemy.reposition(c.paddle_x, c.paddle_y);
        EXPECT_FALSE(ball_in_paddle_range(&enemy)) << c.what;
    }
}

// The curve is the movement per frame of game time (1/60 s) up to the newest position, sign
// reversed. Each case records a path of steps, each moving the paddle `step_x` to the right and
// taking `elapsed` frames of game time; the curve expected is -step_x / elapsed, whatever the
// rate, because the hand moves at the same speed.
TEST_F(Paddles, CurveIsTheMovementPerFrameOfGameTimeAtAnyRate) {
    struct Case {
        const char* what;
        int steps;
        float elapsed, step_x;
        float curve_x;
    };
    const Case cases[] = {
        {"60 per second: the last step's movement", 5, 1.0f, 12, -12},
        {"30 per second: half the last step", 5, 2.0f, 24, -12},
        {"120 per second: the last two steps", 9, 0.5f, 6, -12},
        {"144 per second: three steps spanning 1.25 frames", 9, 60.0f / 144, 5, -12},
        {"2,000 per second", 100, 0.03f, 0.36f, -12},
        {"20,000 per second: more steps than are kept", 600, 0.003f, 0.036f, -12},
        {"a still paddle", 5, 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player = paddle_class(0);
        for (int i = 0; i < c.steps; i++) {
            player.reposition(100 + i * c.step_x, -40 + i * c.step_x / 2);
            player.record_position(c.elapsed);
        }
        EXPECT_NEAR(player.get_curve_x(), c.curve_x, 0.01f);
        EXPECT_NEAR(player.get_curve_y(), c.curve_x / 2, 0.01f);
    }
    EXPECT_EQ(get_abs_curve(-12, 8), 20);
}

// Allegro moves the mouse from its own thread, about every 10 ms when the game keeps a core
// busy: at 2,000 frames per second the paddle then moves in steps 20 passes apart. The hand
// sweeps at 12 units per frame (7.2 units per 10 ms step); read at any pass between two steps,
// the curve is the hand's, not one or two steps over a frame at random. Once the hand has
// stopped for 0.8 frames (longer than the mouse takes to report a step) the curve falls, and
// it is 0 once the hand has stopped for a frame.
TEST_F(Paddles, CurveOfAMouseThatMovesInSteps) {
    const float dt = 0.03f;         // 2,000 frames per second
    const int passes_per_step = 20; // a mouse step every 10 ms
    const float step_x = 12 * 0.6f; // 12 units a frame, 0.6 frames a step
    float x = 0;
    const int passes = 400;
    for (int pass = 0; pass < passes; pass++) {
        if (pass % passes_per_step == 0)
            x += step_x;
        player.reposition(x, 0);
        player.record_position(dt);
        if (pass >= 100) {
            ASSERT_NEAR(player.get_curve_x(), -12, 0.01f) << "pass " << pass;
        }
    }
    // The hand stops: the last step stays the movement while it has been held less than 0.8
    // frames, then the curve falls steadily, to 0 once it has been held a frame.
    int held_passes = (passes - 1) % passes_per_step; // since the last step
    float before = -12;
    for (int pass = 0; pass < 60; pass++) {
        player.record_position(dt);
        held_passes++;
        const float curve = player.get_curve_x();
        if (held_passes * dt < 0.79f) {
            ASSERT_NEAR(curve, -12, 0.01f) << "held " << held_passes << " passes";
        } else if (held_passes * dt > 1.01f) {
            ASSERT_EQ(curve, 0) << "held " << held_passes << " passes";
        } else {
            ASSERT_GE(curve, before) << "held " << held_passes << " passes";
            ASSERT_LE(curve - before, 12 * dt / 0.2f + 0.02f) << "a jump after " << held_passes;
        }
        before = curve;
    }

    // At 60 frames per second a hand at rest that sets off moves the paddle 12 units in its
    // first frame: that frame's curve is 12, as the position held before was a hand at rest.
    player = paddle_class(0);
    for (int i = 0; i < 30; i++)
        player.record_position(1);
    player.reposition(12, 0);
    player.record_position(1);
    EXPECT_FLOAT_EQ(player.get_curve_x(), -12);
    // And a frame in which the mouse was not moved reads as no movement.
    player.record_position(1);
    EXPECT_EQ(player.get_curve_x(), 0);
}

TEST_F(Paddles, CurveOfAShortOrFrozenPath) {
    // Nothing recorded, or one position: no movement known.
    EXPECT_EQ(player.get_curve_x(), 0);
    player.reposition(50, 0);
    player.record_position(1);
    EXPECT_EQ(player.get_curve_x(), 0);

    // A path begun less than a frame ago: the paddle stood at its first position before, so a
    // 3-unit move in 0.1 frame is a curve of 3, not 30.
    player = paddle_class(0);
    player.reposition(0, 0);
    player.record_position(0.1f);
    player.reposition(3, 0);
    player.record_position(0.1f);
    EXPECT_FLOAT_EQ(player.get_curve_x(), -3);

    // Before the frame rate is measured (deltaTime 0) a step counts as one frame: the curve
    // stays finite.
    player = paddle_class(0);
    for (int i = 0; i < 4; i++) {
        player.reposition(i * 7.0f, 0);
        player.record_position(0);
    }
    EXPECT_FLOAT_EQ(player.get_curve_x(), -7);

    // A jump after a pause in which nothing was recorded is the movement of that one step.
    player.reposition(200, 0);
    player.record_position(1);
    EXPECT_FLOAT_EQ(player.get_curve_x(), -179);

    // Forgotten: no curve until the paddle moves again.
    player.track.clear();
    player.record_position(1);
    EXPECT_EQ(player.get_curve_x(), 0);
}

TEST_F(Paddles, FacesAreTestedOneWholeVelocityAhead) {
    struct Case {
        const char* what;
        float z, velocity_z;
        bool player_face, computer_face;
    };
    const Case cases[] = {
        {"will cross the near face", -5, 10, true, false},
        {"lands exactly on the near face", -10, 10, false, false},
        {"will cross the far face", arena_depth + 5, -10, false, true},
        {"lands exactly on the far face", arena_depth + 10, -10, false, false},
    };
    // Both paddles stand far off, so every face test ends in a miss that shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_values_to_default();
        player.reposition(250, 0);
        enemy.reposition(250, 0);
        ball.set_for_serve(0, 0);
        ball.waiting_for_serve = false;
        ball.z = c.z;
        ball.velocity_z = c.velocity_z;
        update_ball_paddle();
        EXPECT_EQ(player_lives, c.player_face ? start_lives - 1 : start_lives);
        EXPECT_FLOAT_EQ(difficulty_level,
                        c.computer_face ? start_difficulty + difficulty_step : start_difficulty);
        EXPECT_FLOAT_EQ(ball.z, c.z + c.velocity_z); // a miss does not stop the ball
    }
}

// After a slow frame has carried the ball past a face and the strike has turned it, the short
// frames that follow still find it past the face: moving away, it is not struck again.
TEST_F(Paddles, BallPastAFaceAndMovingAwayIsNotStruckAgain) {
    struct Case {
        const char* what;
        float z, velocity_z;
    };
    const Case cases[] = {
        {"past the near face, on its way out", 11, -10},
        {"far past the near face", 40, -10},
        {"past the far face, on its way back", arena_depth - 11, 10},
        {"far past the far face", arena_depth - 40, 10},
    };
    // Both paddles cover the ball, so a second strike would score and sound.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_values_to_default();
        played.clear();
        deltaTime = 0.4f;
        ball.set_for_serve(0, 0);
        ball.waiting_for_serve = false;
        ball.z = c.z;
        ball.velocity_z = c.velocity_z;
        update_ball_paddle();
        EXPECT_EQ(ball.velocity_z, c.velocity_z);
        EXPECT_FLOAT_EQ(ball.z, c.z + c.velocity_z * 0.4f);
        EXPECT_EQ(player_score, 0);
        EXPECT_EQ(player_lives, start_lives);
        EXPECT_FLOAT_EQ(difficulty_level, start_difficulty);
        EXPECT_EQ(win_lose_counter, 0);
        EXPECT_TRUE(played.empty());
    }

    // The whole story: one slow frame, then short ones. One strike, one score, one sound.
    set_values_to_default();
    played.clear();
    ball.set_for_serve(0, 0);
    ball.waiting_for_serve = false;
    ball.z = -15;
    ball.velocity_z = 10;
    const float frames[] = {3, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f};
    for (float dt : frames) {
        deltaTime = dt;
        update_ball_paddle();
    }
    EXPECT_EQ(player_score, 100);
    EXPECT_EQ(ball.velocity_z, -10);
    EXPECT_EQ(count_plays(ball_return_close_smp), 1);
}

TEST_F(Paddles, WaitingBallIsNeverTestedAndRidesThePlayersPaddle) {
    player.reposition(40, -20);
    update_ball_paddle();
    EXPECT_EQ(ball.x, 40);
    EXPECT_EQ(ball.y, -20);
    EXPECT_EQ(ball.z, 0);
    EXPECT_EQ(player_lives, start_lives);
    EXPECT_TRUE(played.empty());
}

// One return at either face, the paddle having moved by (curve_x, curve_y) in the last frame,
// sign reversed. The player's return scores by that curve alone and passes a share of it to the
// ball; the computer's paddle puts no curve of its own on the ball, even when it moved: only
// chance, and no score. The pitch of the strike sound is drawn first, then the random curve x,
// then y.
TEST_F(Paddles, ReturnAtEachFace) {
    struct Case {
        const char* what;
        paddle_class* paddle;
        float paddle_x, curve_x, curve_y; // the paddle stands at (paddle_x, 0) after its move
        float ball_x, ball_y, z, velocity_z;
        unsigned seed;
        float points, curve_share, z_after, tolerance;
        SAMPLE** sound;
        int pan; // (300 + paddle_x) / 600 of the paddle's place
    };
    const Case cases[] = {
        {"player, still", &player, 150, 0, 0, 150, 0, -5, 10, 17, 100, 0.05f, -15, 1e-5f,
         &ball_return_close_smp, 191},
        {"player, under the bonus", &player, 150, 4.9f, 0, 150, 0, -5, 10, 17, 100, 0.05f, -15,
         1e-5f, &ball_return_close_smp, 191},
        {"player, bonus", &player, 150, 3, -2, 150, 0, -5, 10, 17, 250, 0.05f, -15, 1e-5f,
         &ball_return_close_smp, 191},
        {"player, bonus leftwards", &player, 150, -5, 0, 150, 0, -5, 10, 17, 250, 0.05f, -15, 1e-5f,
         &ball_return_close_smp, 191},
        {"player, under the super bonus", &player, 150, 0, 19.9f, 150, 0, -5, 10, 17, 250, 0.05f,
         -15, 1e-5f, &ball_return_close_smp, 191},
        {"player, super bonus", &player, 150, -20, 0, 150, 0, -5, 10, 17, 400, 0.05f, -15, 1e-5f,
         &ball_return_close_smp, 191},
        {"player, super bonus on both axes", &player, 150, 12, -8, 150, 0, -5, 10, 17, 400, 0.05f,
         -15, 1e-5f, &ball_return_close_smp, 191},
        {"player, far over the super bonus", &player, 150, 60, 70, 150, 0, -5, 10, 17, 400, 0.05f,
         -15, 1e-5f, &ball_return_close_smp, 191},
        {"computer, moved 4 to the left", &enemy, -60, 4, 0, -30, 10, arena_depth + 5, -10, 23, 0,
         0, arena_depth + 15, 1e-6f, &ball_return_far_smp, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.what << ": paddle curve " << c.curve_x << ", " << c.curve_y);
        fresh_game();
        played.clear();
        c.paddle->reposition(c.paddle_x + c.curve_x, c.curve_y);
        c.paddle->record_position(1);
        c.paddle->reposition(c.paddle_x, 0);
        c.paddle->record_position(1);
        ball.set_for_serve(c.ball_x, c.ball_y);
        ball.waiting_for_serve = false;
        ball.z = c.z;
        ball.velocity_z = c.velocity_z;

        srand(c.seed);
        int pitch = random_int(900, 1100);
        float random_x = random_float(-5, 5);
        float random_y = random_float(-5, 5);
        srand(c.seed);
        update_ball_paddle();

        EXPECT_EQ(player_score, c.points);
        EXPECT_EQ(player_lives, start_lives);
        EXPECT_FLOAT_EQ(difficulty_level, start_difficulty);
        EXPECT_EQ(win_lose_counter, 0);
        EXPECT_EQ(ball.velocity_z, -c.velocity_z);
        EXPECT_FLOAT_EQ(ball.z, c.z_after);
        // The paddle's curve went through float positions, hence the tolerance.
        EXPECT_NEAR(ball.curve_x, c.curve_x * c.curve_share + random_x * 0.05f, c.tolerance);
        EXPECT_NEAR(ball.curve_y, c.curve_y * c.curve_share + random_y * 0.05f, c.tolerance);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].spl, *c.sound);
        EXPECT_EQ(played[0].pan, c.pan);
        EXPECT_EQ(played[0].freq, pitch);
    }
}

// A miss at either face starts the pause and lets the ball fly on: the player's costs a life
// and sounds the loss, the computer's wins the point (the level rises, no score) and sounds
// the win.
TEST_F(Paddles, MissAtEachFaceStartsThePause) {
    struct Case {
        const char* what;
        float lives_before;
        bool foul_before;
        paddle_class* paddle;
        float paddle_x, paddle_y, z, velocity_z;
        float lives, difficulty;
        bool foul;
        float z_after;
        SAMPLE** sound;
    };
    const Case cases[] = {
        {"the player misses", 0, false, &player, -200, 100, -5, 10, -1, start_difficulty, true, 5,
         &lose_smp},
        {"the computer misses", start_lives, true, &enemy, 200, 0, arena_depth + 5, -10,
         start_lives, start_difficulty + difficulty_step, false, arena_depth - 5, &win_smp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        played.clear();
        player_lives = c.lives_before;
        player_foul = c.foul_before;
        c.paddle->reposition(c.paddle_x, c.paddle_y);
        ball.set_for_serve(0, 0);
        ball.waiting_for_serve = false;
        ball.z = c.z;
        ball.velocity_z = c.velocity_z;
        update_ball_paddle();
        EXPECT_EQ(player_lives, c.lives);
        EXPECT_FLOAT_EQ(difficulty_level, c.difficulty);
        EXPECT_EQ(player_foul, c.foul);
        EXPECT_EQ(win_lose_counter, 75);
        EXPECT_EQ(player_score, 0);
        EXPECT_EQ(ball.velocity_z, c.velocity_z);
        EXPECT_FLOAT_EQ(ball.z, c.z_after);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].spl, *c.sound);
    }
}

TEST_F(Paddles, FarFaceSeesTheVelocityTheNearFaceLeft) {
    // A ball so fast that one velocity spans the arena: the player's return turns it, and the
    // far face then tests the turned velocity.
    ball.set_for_serve(0, 0);
    ball.waiting_for_serve = false;
    ball.z = -5;
    ball.velocity_z = 800;
    update_ball_paddle();
    EXPECT_EQ(player_score, 100);
    EXPECT_EQ(ball.velocity_z, 800); // turned by the player, turned back by the computer
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].spl, ball_return_close_smp);
    EXPECT_EQ(played[1].spl, ball_return_far_smp);
}

TEST_F(Paddles, ComputerClosesAFractionOfItsGap) {
    ball.set_for_serve(100, -50);
    update_enemy_paddle(0.072f);
    EXPECT_FLOAT_EQ(enemy.x, 7.2f);
    EXPECT_FLOAT_EQ(enemy.y, -3.6f);

    deltaTime = 2;
    enemy.reposition(0, 0);
    update_enemy_paddle(0.072f);
    EXPECT_FLOAT_EQ(enemy.x, 14.4f);
    EXPECT_FLOAT_EQ(enemy.y, -7.2f);

    // A share of the gap above 1, from the follow speed or the time scale, stops on the ball
    // instead of overshooting it.
    struct Case {
        float update_speed, dt;
    };
    const Case cases[] = {{1, 1}, {2, 1}, {3, 1}, {0.072f, 30}, {0.072f, 500}, {3, 500}};
    for (const Case& c : cases) {
        deltaTime = c.dt;
        enemy.reposition(-40, 20);
        update_enemy_paddle(c.update_speed);
        EXPECT_FLOAT_EQ(enemy.x, 100) << c.update_speed << " at deltaTime " << c.dt;
        EXPECT_FLOAT_EQ(enemy.y, -50) << c.update_speed << " at deltaTime " << c.dt;
    }
}

TEST_F(Paddles, MouseMapsToTheArenaLessThePaddlePicture) {
    struct Case {
        int screen_w, screen_h, mx, my, picture_w, picture_h;
        float x, y;
    };
    const Case cases[] = {
        {800, 600, 0, 0, 75, 50, -262.5f, -200},
        {800, 600, 400, 300, 75, 50, 0, 0},
        {800, 600, 799, 599, 75, 50, 399.0f / 800 * 525, 299.0f / 600 * 400},
        {800, 600, 0, 0, 0, 0, -300, -225},
        // Screen halves are whole numbers: 801 / 2 is 400.
        {801, 601, 400, 300, 75, 50, 0, 0},
    };
    for (const Case& c : cases) {
        fake_screen(c.screen_w, c.screen_h);
        float x = -1, y = -1;
        map_mouse_to_arena(c.mx, c.my, c.picture_w, c.picture_h, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.mx;
        EXPECT_FLOAT_EQ(y, c.y) << c.my;
    }
}

// The unit tests' mouse positions (game_world.h) rely on this; the mapping with the real
// picture loaded is a kit test (tests/kit/test_mouse_mapping.cpp).
TEST_F(Paddles, MouseMappingWithoutAPaddlePictureSpansTheArena) {
    // Nothing is loaded in a unit test, so paddle_img is 0 x 0 and the mapping spans the arena.
    ASSERT_EQ(paddle_img.Width(), 0);
    float x = 0, y = 0;
    map_mouse_to_paddle(0, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, -300);
    EXPECT_FLOAT_EQ(y, -225);
}

TEST_F(Paddles, OutlineColourAlternatesFromTheSecondColour) {
    const ol::Rgba red(255, 0, 0), blue(0, 0, 255);
    player.set_colors(red, blue);
    EXPECT_EQ(player.get_current_color().r, red.r);
    const float expected_red[] = {0, 1, 0, 1};
    for (float r : expected_red) {
        player.swap_colors();
        EXPECT_EQ(player.get_current_color().r, r);
    }
    EXPECT_EQ(player.color_on, 0);
}

} // namespace
