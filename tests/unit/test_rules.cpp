// The rules of a game and its per-frame step: levels, the serve, the click latch, the pause
// after a point, game over, the timer-tick block and a whole rally.
#include "game_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace game_world;

class Rules : public GameWorld {
  protected:
    // One frame at 60 per second: the 100 Hz tick has come at least once.
    void ticked_step() {
        game_counter = 1;
        logic();
    }
    void aim_paddle_at(float world_x, float world_y) {
        mouse_x = mouse_for_paddle_x(world_x);
        mouse_y = 300 + (int)(world_y / 0.75f);
    }
};

// Captures what log() writes, without touching "program.log".
class LogCapture {
  public:
    LogCapture() : saved_(static_cast<std::ostream&>(log_file).rdbuf(&text_)) {}
    ~LogCapture() { static_cast<std::ostream&>(log_file).rdbuf(saved_); }
    std::string text() const { return text_.str(); }

  private:
    std::stringbuf text_;
    std::streambuf* saved_;
};

TEST_F(Rules, FreshGameStartsAtLevelOne) {
    player_score = 900, player_lives = -1, win_lose_counter = 3, difficulty_level = 0.05f;
    player_foul = true;
    ball.set_for_serve(20, 30);
    set_values_to_default();
    EXPECT_EQ(player_score, 0);
    EXPECT_EQ(player_lives, start_lives);
    EXPECT_EQ(win_lose_counter, 0);
    EXPECT_EQ(difficulty_level, start_difficulty);
    EXPECT_EQ(ball.radius, FIRST_RALLY_RADIUS);
    EXPECT_TRUE(player_foul); // kept
    EXPECT_EQ(ball.x, 20);    // kept
    EXPECT_NEAR(level_value(), 1.0000002, 1e-7);
    EXPECT_EQ(level_number(), 1);
}

TEST_F(Rules, LevelNumberLagsOnceSingleStepsRoundDown) {
    struct Case {
        int points_won, level;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {5, 6}, {8, 9}, {9, 9}, {10, 10}, {11, 11}};
    for (const Case& c : cases) {
        difficulty_level = start_difficulty;
        for (int i = 0; i < c.points_won; i++)
            difficulty_level += 0.001f;
        EXPECT_EQ(level_number(), c.level) << c.points_won << " points won";
    }
    difficulty_level = start_difficulty;
    for (int i = 0; i < 9; i++)
        difficulty_level += 0.001f;
    char stored[32];
    snprintf(stored, sizeof stored, "%.10f", difficulty_level);
    EXPECT_STREQ(stored, "0.0329999998");
}

TEST_F(Rules, KeypadPlusRaisesTheDifficultyEveryStepAndSpeedsTheServe) {
    key[KEY_PLUS_PAD] = 1;
    for (int i = 0; i < 60; i++)
        logic();
    char stored[32];
    snprintf(stored, sizeof stored, "%.10f", difficulty_level);
    EXPECT_STREQ(stored, "0.0299999900");
    EXPECT_EQ(level_number(), 6);
    update_arena_color(); // as the frame's drawing does
    EXPECT_EQ(arena.color.r, level_10_color.r);
    EXPECT_EQ(arena.color.b, level_10_color.b);

    key[KEY_PLUS_PAD] = 0;
    mouse_b = 1;
    logic();
    EXPECT_FLOAT_EQ(ball.velocity_z, -13.499995f);

    // It works in the pause too.
    key[KEY_PLUS_PAD] = 1;
    win_lose_counter = 10;
    float before = difficulty_level;
    logic();
    EXPECT_EQ(difficulty_level, before + 0.0001f);
}

TEST_F(Rules, FreshClickServesFromThePaddleWithTheStrikeSound) {
    mouse_x = 600; // paddle at x = 150
    mouse_y = 300;
    mouse_b = 1;
    logic();
    EXPECT_FALSE(ball.waiting_for_serve);
    EXPECT_FALSE(mouse_up);
    EXPECT_FLOAT_EQ(ball.velocity_z, -10.5f);
    EXPECT_EQ(ball.velocity_x, 0);
    EXPECT_EQ(ball.x, 150);
    EXPECT_FLOAT_EQ(ball.z, -10.5f);            // the depth step of the same frame
    EXPECT_EQ(ball.radius, FIRST_RALLY_RADIUS); // the first rally of a game
    ASSERT_EQ(count_plays(ball_return_close_smp), 1);
    EXPECT_EQ(played[0].pan, 191);
}

TEST_F(Rules, ClickInFlightServesNothingButNeedsAReleaseAfterwards) {
    ball.serve(0, 0, -10.5f);
    ball.waiting_for_serve = false;
    ball.z = -100;
    mouse_b = 1;
    logic();
    EXPECT_FALSE(mouse_up);
    EXPECT_FLOAT_EQ(ball.z, -110.5f);
    EXPECT_EQ(count_plays(ball_return_close_smp), 0);

    logic(); // still held
    EXPECT_FALSE(mouse_up);
    mouse_b = 0;
    logic();
    EXPECT_TRUE(mouse_up);
}

TEST_F(Rules, AnyButtonHeldKeepsTheClickLatchShut) {
    struct Step {
        int buttons;
        bool mouse_up_after, waiting_after;
    };
    struct Sequence {
        const char* what;
        bool mouse_up_before; // the ball waits for a serve
        std::vector<Step> steps;
        int serves;
    };
    const Sequence sequences[] = {
        {"the right button held while the left is pressed and released, then all released",
         true,
         {
             {1, false, false}, // serves, latch shut
             {3, false, false},
             {2, false, false},
             {3, false, false},
             {2, false, false},
             {0, true, false},
             {1, false, false},
         },
         1},
        {"a waiting ball is not served while the right button keeps the latch shut",
         false,
         {{2, false, true}, {3, false, true}},
         0},
    };
    for (const Sequence& q : sequences) {
        SCOPED_TRACE(q.what);
        fresh_game();
        played.clear();
        mouse_up = q.mouse_up_before;
        for (const Step& s : q.steps) {
            mouse_b = s.buttons;
            logic();
            EXPECT_EQ(mouse_up, s.mouse_up_after) << "buttons " << s.buttons;
            EXPECT_EQ(ball.waiting_for_serve, s.waiting_after) << "buttons " << s.buttons;
        }
        EXPECT_EQ(count_plays(ball_return_close_smp), q.serves);
    }
}

TEST_F(Rules, PauseLastsSeventyFiveFramesThenTheBallWaitsOnThePaddle) {
    ball.serve(0, 0, -10.5f);
    ball.waiting_for_serve = false;
    ball.x = 120, ball.y = -60, ball.z = -300;
    ball.curve_x = 0.4f;
    player.reposition(30, 40);
    win_lose_counter = 75;
    mouse_x = 0; // the mouse is not read during the pause
    mouse_b = 1;

    for (int i = 0; i < 74; i++)
        ticked_step();
    EXPECT_FLOAT_EQ(win_lose_counter, 1);
    EXPECT_EQ(ball.x, 120); // frozen
    EXPECT_EQ(ball.z, -300);
    EXPECT_EQ(player.x, 30);
    EXPECT_TRUE(mouse_up); // left alone here; the screen clears it

    ticked_step();
    EXPECT_EQ(win_lose_counter, 0);
    EXPECT_TRUE(ball.waiting_for_serve);
    EXPECT_EQ(ball.x, 30);
    EXPECT_EQ(ball.y, 40);
    EXPECT_EQ(ball.z, 0);
    EXPECT_EQ(ball.curve_x, 0);
    EXPECT_EQ(ball.radius, SERVE_RADIUS);
    EXPECT_EQ(game_over_counter, 0);
    EXPECT_EQ(game_counter, 1); // the tick is left for the next play step

    // Every pause step quietened the hum at the recorded pitch.
    ASSERT_EQ(adjusted.size(), 75u);
    for (const MixerCall& a : adjusted)
        EXPECT_EQ(a.freq, 1000);
    EXPECT_TRUE(played.empty());
}

TEST_F(Rules, LastMissEndsTheGameAfterThePause) {
    player_lives = 0;
    mouse_x = 0; // paddle at the left wall, the ball in the middle
    ball.serve(0, 0, 10);
    ball.waiting_for_serve = false;
    ball.z = -5;
    logic();
    EXPECT_EQ(player_lives, -1);
    EXPECT_EQ(win_lose_counter, 75);

    for (int i = 0; i < 74; i++)
        logic();
    EXPECT_EQ(game_over_counter, 0);
    logic();
    EXPECT_EQ(win_lose_counter, 0);
    EXPECT_EQ(game_over_counter, 150);

    adjusted.clear();
    mouse_x = 400;
    for (int i = 0; i < 149; i++)
        ticked_step();
    EXPECT_FLOAT_EQ(game_over_counter, 1);
    EXPECT_EQ(player.x, -300); // nothing moves while the game is over
    ticked_step();
    EXPECT_EQ(game_over_counter, 0);
    EXPECT_TRUE(ball.waiting_for_serve);
    // On the paddle, but its centre a radius inside the wall.
    EXPECT_EQ(ball.x, -300 + SERVE_RADIUS);
    EXPECT_EQ(adjusted.size(), 150u);
}

TEST_F(Rules, ArenaColourFollowsTheLevelInEveryState) {
    struct Case {
        const char* state;
        float win_lose, game_over;
    };
    const Case cases[] = {{"play", 0, 0}, {"pause", 40, 0}, {"game over", 0, 40}};
    for (const Case& c : cases) {
        arena.color = ol::Rgba();
        difficulty_level = 0.0295f; // level 6
        win_lose_counter = c.win_lose;
        game_over_counter = c.game_over;
        logic();
        update_arena_color(); // as the frame's drawing does after the step
        EXPECT_EQ(arena.color.r, level_10_color.r) << c.state;
        EXPECT_EQ(arena.color.b, level_10_color.b) << c.state;
    }
}

TEST_F(Rules, ComputerFollowsByTheFollowFactorTimesTheDifficulty) {
    enemy.reposition(100, 0);
    logic(); // the waiting ball sits on the paddle at the origin
    EXPECT_FLOAT_EQ(enemy.x, 100 - 100 * (start_difficulty * follow_factor));

    difficulty_level = 0.1f;
    enemy.reposition(100, 0);
    logic();
    EXPECT_FLOAT_EQ(enemy.x, 100 - 100 * (0.1f * follow_factor));
}

// The computer's paddle at any time scale (a stall between frames, a long wait) and any
// difficulty (keypad plus has no ceiling): it never overshoots the ball, so it stays finite and
// within the span the ball flies in. A follow share above 1 would throw it past the ball,
// further each frame, until it ran off to infinity. The ball waits on the paddle for a while,
// then is served whenever it waits, through strikes, misses and pauses.
TEST_F(Rules, ComputerNeverOvershootsAtAnyTimeScaleOrDifficulty) {
    const float time_scales[] = {1, 30, 500};
    const float difficulties[] = {start_difficulty, 0.2f, 0.34f, 0.667f, 1.0f};
    const int sweep[][2] = {{400, 300}, {0, 0},   {799, 599}, {799, 0},
                            {0, 599},   {400, 0}, {400, 599}, {150, 420}};
    const int waiting_steps = 12, steps = 150;
    for (float dt : time_scales) {
        for (float d : difficulties) {
            SCOPED_TRACE(testing::Message() << "deltaTime " << dt << ", difficulty " << d);
            set_values_to_default();
            ball = ball_class();
            enemy = paddle_class(arena_depth);
            enemy.reposition(-250, 180);
            mouse_up = true;
            srand(7);
            int served = 0;
            for (int step = 0; step < steps; step++) {
                deltaTime = dt;
                difficulty_level = d;       // a won point would raise it
                player_lives = start_lives; // never over
                mouse_x = sweep[step % 8][0];
                mouse_y = sweep[step % 8][1];
                mouse_b = step >= waiting_steps && step % 2 == 0;
                bool waiting = ball.waiting_for_serve;
                float x = enemy.x, y = enemy.y;
                ticked_step();
                served += waiting && !ball.waiting_for_serve;
                ASSERT_TRUE(std::isfinite(enemy.x) && std::isfinite(enemy.y)) << "step " << step;
                // Never past the ball: it stays within the arena's span (the ball's, whose
                // path it follows through the frame), give or take a ball's reach.
                ASSERT_LE(std::fabs(enemy.x), 300 + 50) << "step " << step << " from " << x;
                ASSERT_LE(std::fabs(enemy.y), 225 + 50) << "step " << step << " from " << y;
            }
            EXPECT_GE(served, 1);
        }
    }
}

// The ball waiting on a paddle at an edge or in a corner rides as close to it as the walls
// allow, whole inside the arena, and never sounds a wall; the first rally's larger ball too.
TEST_F(Rules, WaitingBallAtAnEdgeStaysInsideAndSilent) {
    struct Case {
        const char* where;
        int mx, my;
    };
    const Case cases[] = {{"top", 400, 0},     {"bottom", 400, 599}, {"left", 0, 300},
                          {"right", 799, 300}, {"top-left", 0, 0},   {"bottom-right", 799, 599}};
    const float radii[] = {first_rally_radius, serve_radius};
    for (float r : radii) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.where << ", radius " << r);
            played.clear();
            ball.set_for_serve(0, 0);
            ball.radius = r;
            mouse_x = c.mx, mouse_y = c.my;
            for (int i = 0; i < 30; i++)
                ticked_step();
            EXPECT_TRUE(ball.waiting_for_serve);
            EXPECT_EQ(count_plays(ball_wall_bounce_smp), 0);
            EXPECT_EQ(count_plays(ball_wall_bounce_far_smp), 0);
            EXPECT_EQ(ball.velocity_x, 0);
            EXPECT_EQ(ball.velocity_y, 0);
            EXPECT_FLOAT_EQ(ball.x, std::clamp(player.x, -300 + r, 300 - r));
            EXPECT_FLOAT_EQ(ball.y, std::clamp(player.y, -225 + r, 225 - r));
        }
    }
}

// Served from the top edge with a little curve towards the wall: the ball starts inside, the
// wall turns it once, and the curve is spent before it could come back. Stronger curve makes it
// hop along the wall, each hop a bounce of its own, never one sound on the heels of another.
TEST_F(Rules, ServeFromTheTopEdgeWithOutwardCurveBouncesOnce) {
    struct Case {
        float radius, curve_y;
        int most_bounces;
    };
    const Case cases[] = {{first_rally_radius, -0.02f, 1},
                          {serve_radius, -0.02f, 1},
                          {first_rally_radius, -0.3f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", curve " << c.curve_y);
        set_values_to_default();
        ball.set_for_serve(0, 0);
        ball.radius = c.radius;
        mouse_x = 400, mouse_y = 0;
        mouse_up = true;
        ticked_step();
        played.clear();
        mouse_b = 1;
        ticked_step();
        mouse_b = 0;
        ASSERT_FALSE(ball.waiting_for_serve);
        EXPECT_GE(ball.y - ball.radius, -arena_height / 2); // served from inside
        ball.curve_y = c.curve_y;
        // Fewer steps than the flight to the far face takes at the first speed.
        int bounces = 0, last_bounce = -10;
        for (int step = 0; step < 60; step++) {
            int before = count_plays(ball_wall_bounce_smp);
            ticked_step();
            if (count_plays(ball_wall_bounce_smp) > before) {
                EXPECT_GT(step, last_bounce + 1) << "the wall sounded on two steps in a row";
                last_bounce = step;
                bounces += count_plays(ball_wall_bounce_smp) - before;
            }
        }
        EXPECT_GE(bounces, 1);
        EXPECT_LE(bounces, c.most_bounces);
    }
}

TEST_F(Rules, PaddleFollowsTheMouseAndTheHumPansByItsScreenFraction) {
    struct Case {
        int mx, my;
        float paddle_x, paddle_y, panning;
    };
    // No paddle picture is loaded in a unit test, so the paddle reaches the walls.
    const Case cases[] = {
        {0, 0, -300, -225, 0},
        {400, 300, 0, 0, 0.5f},
        {799, 599, 299.25f, 224.25f, 0.99875f},
    };
    for (const Case& c : cases) {
        mouse_x = c.mx, mouse_y = c.my;
        logic();
        EXPECT_FLOAT_EQ(player.x, c.paddle_x);
        EXPECT_FLOAT_EQ(player.y, c.paddle_y);
        EXPECT_FLOAT_EQ(paddle_panning, c.panning);
        // The waiting ball rides along, its centre kept a radius inside the walls.
        const float reach_x = 300 - ball.radius, reach_y = 225 - ball.radius;
        EXPECT_EQ(ball.x, std::min(std::max(player.x, -reach_x), reach_x));
        EXPECT_EQ(ball.y, std::min(std::max(player.y, -reach_y), reach_y));
    }
}

// The paddle moved by (moved_x, moved_y) in the last frame; a step with a tick sets the hum
// from that, before the step moves the paddle on.
TEST_F(Rules, TickSetsTheHumFromTheCurveUpToTheLastStep) {
    struct Case {
        float moved_x, moved_y;
        int hum_freq; // 1000 + 35 x the hum volume
    };
    // Curves of 10 and 30 give volumes 0.2 and 0.4 exactly, so their pitches sit right on a
    // whole step: a volume even one float step low would lose it.
    const Case cases[] = {{0, 0, 1003},   {12.5f, 0, 1007}, {10, 0, 1007},
                          {0, -30, 1014}, {50, -50, 1038},  {-60, 70, 1038}};
    for (const Case& c : cases) {
        adjusted.clear();
        mouse_x = 799; // panning set before the hum is touched
        player = paddle_class(0);
        player.record_position(1);
        player.reposition(c.moved_x, c.moved_y); // where the last step left it
        player.record_position(1);
        ticked_step();
        ASSERT_EQ(adjusted.size(), 1u);
        EXPECT_EQ(adjusted[0].freq, c.hum_freq) << c.moved_x << ", " << c.moved_y;
        EXPECT_EQ(adjusted[0].pan, 254);
        EXPECT_EQ(game_counter, 0);
        // This step's own move is in the curve from now on (a strike would take it).
        EXPECT_FLOAT_EQ(player.get_curve_x(), c.moved_x - player.x);
    }

    // Without a tick the hum is left alone, but the path goes on.
    adjusted.clear();
    float before_x = player.x;
    mouse_x = 0;
    logic();
    EXPECT_TRUE(adjusted.empty());
    EXPECT_FLOAT_EQ(player.get_curve_x(), before_x - player.x);
}

TEST_F(Rules, F5LogsTheCurveOnlyInTickedPlaySteps) {
    LogCapture log_text;
    key[KEY_F5] = 1;

    player.record_position(1);
    player.reposition(10, -2.5f); // moved in the last frame
    player.record_position(1);
    mouse_x = 440; // the step moves the paddle on to 30
    ticked_step();
    EXPECT_EQ(log_text.text(), "abs: 12.5\n-- offset (-10, 2.5)\n");
    EXPECT_EQ(player.x, 30);

    mouse_x = 480; // on to 60, in a step without a tick: nothing written
    logic();
    mouse_x = 400;
    ticked_step(); // that step's move is the curve now
    EXPECT_EQ(log_text.text(), "abs: 12.5\n-- offset (-10, 2.5)\nabs: 30\n-- offset (-30, 0)\n");

    // Tiny and huge values come out in %g form.
    player = paddle_class(0);
    player.reposition(0.00001f, -1234567);
    player.record_position(1);
    player.reposition(0, 0);
    player.record_position(1);
    ticked_step();
    EXPECT_NE(log_text.text().find("abs: 1.23457e+06\n-- offset (1e-05, -1.23457e+06)\n"),
              std::string::npos);

    std::string before = log_text.text();
    win_lose_counter = 10;
    ticked_step();
    win_lose_counter = 0;
    game_over_counter = 10;
    ticked_step();
    EXPECT_EQ(log_text.text(), before);

    key[KEY_F5] = 0;
    game_over_counter = 0;
    ticked_step();
    EXPECT_EQ(log_text.text(), before);
}

} // namespace

namespace {

using namespace game_world;

class Rally : public Rules {
  protected:
    int steps = 0;
    // Plays steps until the condition holds; fails after a generous limit.
    template <typename Done> bool play_until(Done done, bool track_ball) {
        for (int i = 0; i < 1000; i++) {
            if (done())
                return true;
            if (track_ball)
                aim_paddle_at(ball.x, ball.y);
            ticked_step();
            steps++;
        }
        return false;
    }
};

// Serve, the computer's return, the player's return with curve, the computer's second return,
// and the player's miss, frame by frame at 60 per second. The seed fixes the random curves.
TEST_F(Rally, ServeReturnsAndAMiss) {
    srand(2024);
    logic();
    EXPECT_TRUE(ball.waiting_for_serve);

    mouse_b = 1;
    ticked_step();
    mouse_b = 0;
    EXPECT_FALSE(ball.waiting_for_serve);
    EXPECT_FLOAT_EQ(ball.velocity_z, -10.5f);

    // The serve flies straight, so the computer's paddle is on it at the far face.
    ASSERT_TRUE(play_until([] { return ball.velocity_z > 0; }, true));
    // The face is tested one velocity ahead: the last whole step of 10.5 that stays inside the
    // arena's depth is the last one before the turn.
    EXPECT_EQ(steps, static_cast<int>(-arena_depth / 10.5f));
    EXPECT_FLOAT_EQ(ball.velocity_z, 10.5f);
    EXPECT_EQ(player_score, 0);

    // The player follows the ball and swings 24 units to the right as it arrives: a curve of
    // at least 20, worth 300 + 100.
    ASSERT_TRUE(play_until([] { return ball.z + ball.velocity_z > 0; }, true));
    float ball_x = ball.x;
    aim_paddle_at(ball.x + 24, ball.y);
    ticked_step();
    EXPECT_EQ(player_score, 400);
    EXPECT_FLOAT_EQ(ball.velocity_z, -10.5f);
    EXPECT_LT(ball.curve_x, -0.95f); // -24 x 0.05 plus at most 0.25 either way
    EXPECT_GT(ball.curve_x, -1.45f);
    EXPECT_NE(ball.x, ball_x);

    // The paddle then waits in the far corner from where the ball curves.
    mouse_x = 799, mouse_y = 599;
    // Whether the computer's paddle reaches the curved ball on its own depends on the arena's
    // depth and the seed (the follow tests above cover its pace): here it is put on the ball's
    // path a step before the far face, and its return is the game's.
    ASSERT_TRUE(play_until([] { return ball.z + 2 * ball.velocity_z < arena_depth; }, false));
    enemy.reposition(ball.x + ball.velocity_x, ball.y + ball.velocity_y);
    ASSERT_TRUE(play_until([] { return win_lose_counter > 0; }, false));

    std::vector<SAMPLE*> events;
    int bounces = 0;
    for (const MixerCall& p : played) {
        if (p.spl == ball_wall_bounce_smp)
            bounces++;
        else if (p.spl != ball_wall_bounce_far_smp)
            events.push_back(p.spl);
    }
    const std::vector<SAMPLE*> expected = {ball_return_close_smp, ball_return_far_smp,
                                           ball_return_close_smp, ball_return_far_smp, lose_smp};
    EXPECT_EQ(events, expected);
    EXPECT_GT(bounces, 0); // the curve drove the ball into the left wall
    EXPECT_EQ(player_score, 400);
    EXPECT_EQ(player_lives, start_lives - 1);
    EXPECT_TRUE(player_foul);
    EXPECT_EQ(win_lose_counter, 75);
    EXPECT_FLOAT_EQ(difficulty_level, start_difficulty);

    // The pause, then the ball waits on the paddle, smaller now, and serves at the same speed.
    for (int i = 0; i < 75; i++)
        ticked_step();
    EXPECT_TRUE(ball.waiting_for_serve);
    EXPECT_EQ(ball.radius, SERVE_RADIUS);
    EXPECT_EQ(ball.x, std::min(player.x, 300 - SERVE_RADIUS));
    mouse_up = false; // the screen shut the latch during the pause
    mouse_b = 1;
    ticked_step();
    EXPECT_TRUE(ball.waiting_for_serve);
    mouse_b = 0;
    ticked_step();
    mouse_b = 1;
    ticked_step();
    EXPECT_FALSE(ball.waiting_for_serve);
    EXPECT_FLOAT_EQ(ball.velocity_z, -10.5f);
}

} // namespace
