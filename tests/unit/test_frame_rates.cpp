// One game at every frame rate: the same hand at 15 to 3,000 frames per second gives the same
// paddle curve, the same curve on the ball and the same bonus at a strike, the ball lands where
// it lands at 60, and the hum and the computer's paddle take the same time. The game runs on the
// null platform under a simulated clock: deltaTime = 60 / rate, the 100 Hz tick counted from
// the simulated time, the random generator seeded alike.
#include "game_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

using namespace game_world;

const int rates[] = {15, 30, 60, 100, 144, 240, 1000, 3000};
const int reference_rate = 60;

// A screen a hundred times finer than the real one, so that the hand's path is not rounded to
// whole pixels: the paddle's world x is (mouse_x - W / 2) x 600 / W with no picture loaded.
const int fine_w = 80000, fine_h = 60000;

int mouse_for_world(float world, int screen, float arena_size) {
    return screen / 2 + (int)std::lround(world * screen / arena_size);
}

// Where the hand puts the paddle at a time in seconds.
using Hand = std::function<float(double t)>;

class FrameRates : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        fake_screen(fine_w, fine_h);
    }

    void start(int rate) {
        rate_ = rate;
        passes_ = 0;
        ticks_ = 0;
        deltaTime = 60.0f / rate;
        srand(1234);
    }
    double now() const { return (double)passes_ / rate_; }
    double frame_period() const { return 1.0 / rate_; }

    // One pass of the frame loop at the rate: the ticks that came since the last pass reach
    // the counter, the hand moves the mouse, the game steps.
    void pass(const Hand& hand_x) {
        passes_++;
        long ticks = (long)std::floor(now() * 100 + 1e-9);
        game_counter += (int32_t)(ticks - ticks_);
        ticks_ = ticks;
        mouse_x = mouse_for_world(hand_x(now()), fine_w, 600);
        mouse_y = fine_h / 2;
        logic();
    }

  private:
    int rate_ = 60;
    long passes_ = 0, ticks_ = 0;
};

// --- A strike ---------------------------------------------------------------------------------

struct Strike {
    float paddle_curve_x;
    float ball_curve_x, ball_curve_y;
    float score;
    float landing_x, landing_y; // where it met the far face
    float travel = 0;           // length of its sideways path from the strike to the far face
    bool struck = false, landed = false;
};

// A ball flying at the player from z = -200 at 10 units per frame, no sideways motion; the
// hand sweeps the paddle across at `speed` units per frame (of 1/60 s) so that it crosses the
// ball's path as the ball arrives, then holds still. The ball is then followed to the far face.
// The face test comes one whole velocity ahead, so the strike falls between 0.32 s (at high
// rates) and 0.40 s (at 15 frames per second, 4 frames a pass): the paddle crosses at 0.358 s,
// and reaches the ball at both ends for sweeps up to 22 units per frame.
class StrikeAtRates : public FrameRates {
  protected:
    Strike strike(int rate, float speed) {
        fresh_game();
        start(rate);
        ball.set_for_serve(0, 0);
        ball.waiting_for_serve = false;
        ball.z = -200;
        ball.velocity_z = 10;
        const double arrival = 0.358; // seconds
        double stop = 1e9;
        Hand hand = [&](double t) { return (float)(speed * 60 * (std::min(t, stop) - arrival)); };
        Strike s;
        for (int i = 0; i < rate * 5 && !s.landed; i++) {
            bool coming = ball.velocity_z > 0;
            const float x = ball.x, y = ball.y;
            pass(hand);
            if (s.struck)
                s.travel += std::hypot(ball.x - x, ball.y - y);
            if (coming && ball.velocity_z < 0) {
                s.struck = true;
                s.paddle_curve_x = player.get_curve_x();
                s.ball_curve_x = ball.curve_x;
                s.ball_curve_y = ball.curve_y;
                s.score = player_score;
                stop = now();
            } else if (s.struck && (ball.velocity_z > 0 || win_lose_counter > 0)) {
                s.landed = true;
                s.landing_x = ball.x, s.landing_y = ball.y;
            } else if (!s.struck && win_lose_counter > 0) {
                break; // the paddle missed
            }
        }
        return s;
    }
};

TEST_F(StrikeAtRates, CurveBonusAndLandingAreThoseOfSixtyFramesPerSecond) {
    // Paddle speeds in units per frame: no bonus, the bonus, the super bonus.
    for (float speed : {3.0f, 6.0f, 12.0f, 22.0f}) {
        SCOPED_TRACE(testing::Message() << "hand at " << speed << " units per frame");
        const Strike ref = strike(reference_rate, speed);
        ASSERT_TRUE(ref.struck && ref.landed);
        // The fine pointer still rounds positions to 0.0075 units.
        EXPECT_NEAR(ref.paddle_curve_x, -speed, 0.01f) << "at 60 the curve is the frame's move";
        const float travel = ref.travel;
        for (int rate : rates) {
            SCOPED_TRACE(testing::Message() << rate << " frames per second");
            const Strike s = strike(rate, speed);
            ASSERT_TRUE(s.struck) << "the paddle missed the ball";
            ASSERT_TRUE(s.landed);
            EXPECT_NEAR(s.paddle_curve_x, ref.paddle_curve_x,
                        0.01f * std::fabs(ref.paddle_curve_x));
            // Below 60 frames per second the frame goes on flying after the strike, and the
            // curve fades for the rest of it (0.007 a frame).
            const float fade = 0.007f * std::max(0.0f, 60.0f / rate - 1);
            EXPECT_NEAR(s.ball_curve_x, ref.ball_curve_x,
                        0.01f * std::fabs(ref.ball_curve_x) + fade + 1e-6f);
            EXPECT_NEAR(s.ball_curve_y, ref.ball_curve_y,
                        0.01f * std::fabs(ref.ball_curve_y) + fade + 1e-6f);
            EXPECT_EQ(s.score, ref.score);
            const float off = std::hypot(s.landing_x - ref.landing_x, s.landing_y - ref.landing_y);
            std::printf(
                "    hand %4.1f, %4d frames/s: paddle curve %7.3f, ball curve (%.4f, %.4f), "
                "score %3.0f, far face at (%6.1f, %6.1f), %4.1f from 60's (%4.1f %% of %.0f)\n",
                speed, rate, s.paddle_curve_x, s.ball_curve_x, s.ball_curve_y, s.score, s.landing_x,
                s.landing_y, off, 100 * off / travel, travel);
            if (rate >= 30) {
                EXPECT_LE(off, 0.05f * travel)
                    << "landed at (" << s.landing_x << ", " << s.landing_y << ")";
            }
        }
    }
}

// A frame is split into steps of flight only when it is clearly longer than one: the frames a
// 60 Hz display gives (whole milliseconds, 59.94 Hz) are flown whole, as at exactly 60. Told by
// the computer's paddle, which closes 7.2 % of its gap in one step of a frame and less in two
// half steps (1 - 0.964^2 = 7.07 %).
TEST_F(FrameRates, AFrameIsSplitOnlyWhenClearlyLongerThanOne) {
    struct Case {
        float frame_time;
        int steps;
    };
    const Case cases[] = {{1.0f, 1}, {1.00118f, 1}, {1.001f, 1}, {1.009f, 1}, {1.02f, 2},
                          {1.2f, 2}, {2.0f, 2},     {2.005f, 2}, {2.02f, 3},  {4.0f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a frame of " << c.frame_time);
        fresh_game();
        ball.set_for_serve(100, 0);
        ball.waiting_for_serve = false;
        ball.z = -350;
        ball.velocity_z = -1; // in the middle of the arena, far from both faces
        enemy.reposition(0, 0);
        mouse_x = 400;
        mouse_y = 300;
        deltaTime = c.frame_time;
        logic();
        const double share = 0.024 * 3 * c.frame_time / c.steps;
        EXPECT_NEAR(enemy.x, 100 * (1 - std::pow(1 - share, c.steps)), 1e-3);
    }
}

// --- Times ------------------------------------------------------------------------------------

// The hum after a fast sweep falls from the top to the floor, and the computer's paddle halves
// its gap to a still ball, in the same time at every rate, within one frame (of the slower of
// the two rates).
TEST_F(FrameRates, HumFallAndComputerFollowTakeTheSameTime) {
    std::map<int, double> hum_fall, half_gap;
    for (int rate : rates) {
        SCOPED_TRACE(testing::Message() << rate << " frames per second");

        // The hand sweeps at 120 units per frame (the hum at its top) for 0.25 s, then stops.
        fresh_game();
        start(rate);
        const double stop = 0.25;
        Hand sweep = [&](double t) { return (float)(120 * 60 * (std::min(t, stop) - 0.125)); };
        double floor_at = -1;
        float top = 0;
        while (now() < 3 && floor_at < 0) {
            pass(sweep);
            top = std::max(top, current_paddle_vol);
            if (now() > stop && current_paddle_vol <= 0.1f + 1e-6f)
                floor_at = now();
        }
        // The top is 1.1 less the fall of the update that reached it (4 frames' at 15 per second).
        EXPECT_GE(top, 0.85f) << "the sweep did not bring the hum to its top";
        ASSERT_GT(floor_at, 0) << "the hum never fell to its floor";
        hum_fall[rate] = floor_at - stop;

        // The ball waits on the paddle held at x = 200; the computer's starts at 0.
        fresh_game();
        start(rate);
        Hand still = [](double) { return 200.0f; };
        double half_at = -1;
        while (now() < 3 && half_at < 0) {
            pass(still);
            if (enemy.x >= 100)
                half_at = now();
        }
        ASSERT_GT(half_at, 0) << "the computer never closed half the gap";
        half_gap[rate] = half_at;
    }
    for (int rate : rates) {
        const double period = 1.0 / std::min(rate, reference_rate);
        std::printf("    %4d frames/s: hum top to floor %.3f s (60: %.3f), half the gap %.3f s "
                    "(60: %.3f), one frame %.3f s\n",
                    rate, hum_fall[rate], hum_fall[reference_rate], half_gap[rate],
                    half_gap[reference_rate], period);
        EXPECT_NEAR(hum_fall[rate], hum_fall[reference_rate], period + 1e-9) << rate;
        EXPECT_NEAR(half_gap[rate], half_gap[reference_rate], period + 1e-9) << rate;
    }
}

// Keypad plus held for a second raises the difficulty by 60 steps at every rate.
TEST_F(FrameRates, KeypadPlusRaisesTheDifficultyAsMuchPerSecond) {
    for (int rate : rates) {
        fresh_game();
        start(rate);
        key[KEY_PLUS_PAD] = 1;
        for (int i = 0; i < rate; i++)
            pass([](double) { return 0.0f; });
        key[KEY_PLUS_PAD] = 0;
        EXPECT_NEAR(difficulty_level, 0.024f + 60 * 0.0001f, 0.01f * 60 * 0.0001f) << rate;
    }
}

} // namespace
