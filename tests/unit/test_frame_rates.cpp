// One game at every frame rate: the same hand at 15 to 3,000 frames per second gives the same
// paddle curve, the same curve on the ball and the same bonus at a strike, the ball lands where
// it lands at 60, and the hum and the computer's paddle take the same time. The game runs on the
// null platform under a simulated clock: deltaTime = 60 / rate (or, for a real 60 Hz display,
// what the frame-rate counter makes of it), the 100 Hz tick counted from the simulated time,
// the random generator seeded alike.
#include "game_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace game_world;

struct Rate {
    double hz;
    // A real 60 Hz display: the frame-rate counter's whole milliseconds over 51 frames make
    // deltaTime 0.99882, 1.0 or 1.00118 from one window to the next.
    bool jittered = false;
};
// 59.94 and 60.32 Hz are displays' real rates (60.32: the standard 800x600 mode).
const Rate rates[] = {{15}, {30},  {59.94}, {60},  {60, true}, {60.32},
                      {75}, {100}, {144},   {240}, {1000},     {3000}};
const Rate reference_rate = {60};
const float counter_scales[] = {0.99882f, 1.0f, 1.00118f}; // a jittered 60, by turns
const int counter_window = 51;                             // frames between two of them

std::string name(const Rate& r) {
    char text[48];
    snprintf(text, sizeof text, "%g frames/s%s", r.hz, r.jittered ? " (counted)" : "");
    return text;
}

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

    void start(const Rate& rate) {
        rate_ = rate;
        passes_ = 0;
        ticks_ = 0;
        deltaTime = (float)(60 / rate.hz);
        srand(1234);
    }
    double now() const { return passes_ / rate_.hz; }
    double frame_period() const { return 1.0 / rate_.hz; }

    // One pass of the frame loop at the rate: the ticks that came since the last pass reach
    // the counter, the hand moves the mouse, the game steps.
    void pass(const Hand& hand_x) {
        passes_++;
        long ticks = (long)std::floor(now() * 100 + 1e-9);
        game_counter += (int32_t)(ticks - ticks_);
        ticks_ = ticks;
        mouse_x = mouse_for_world(hand_x(now()), fine_w, 600);
        mouse_y = fine_h / 2;
        if (rate_.jittered)
            deltaTime = counter_scales[(passes_ - 1) / counter_window % 3];
        logic();
    }

  private:
    Rate rate_ = reference_rate;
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
// A flick (speed 0) is a hand held still at x = -15 that jumps to 15 at the last moment, in
// the pass that strikes; it then holds still.
const float flick_jump = 30;

class StrikeAtRates : public FrameRates {
  protected:
    Strike strike(const Rate& rate, float speed) {
        fresh_game();
        start(rate);
        ball.set_for_serve(0, 0);
        ball.waiting_for_serve = false;
        ball.z = -200;
        ball.velocity_z = 10;
        const double arrival = 0.358; // seconds
        double stop = 1e9;
        Hand sweep = [&](double t) { return (float)(speed * 60 * (std::min(t, stop) - arrival)); };
        bool jumped = false;
        Hand flick = [&](double) {
            // The face test of this pass looks one whole velocity ahead.
            jumped = jumped || ball.z + ball.velocity_z > 0;
            return jumped ? flick_jump / 2 : -flick_jump / 2;
        };
        const Hand& hand = speed > 0 ? sweep : flick;
        Strike s;
        for (int i = 0; i < rate.hz * 5 && !s.landed; i++) {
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
    // Paddle speeds in units per frame: no bonus, the bonus, the super bonus; and a flick of 30
    // (the super bonus, 250 points were it read as a two-frame average).
    for (float speed : {3.0f, 6.0f, 12.0f, 22.0f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "hand at " << speed << " units per frame");
        const Strike ref = strike(reference_rate, speed);
        ASSERT_TRUE(ref.struck && ref.landed);
        // The fine pointer still rounds positions to 0.0075 units.
        EXPECT_NEAR(ref.paddle_curve_x, speed > 0 ? -speed : -flick_jump, 0.01f)
            << "at 60 the curve is the frame's move";
        const float travel = ref.travel;
        for (const Rate& rate : rates) {
            SCOPED_TRACE(name(rate));
            // A pass of several frames spreads a flick over them: how the hand moved within it
            // is not seen.
            if (speed == 0 && rate.hz < 59)
                continue;
            const Strike s = strike(rate, speed);
            ASSERT_TRUE(s.struck) << "the paddle missed the ball";
            ASSERT_TRUE(s.landed);
            EXPECT_NEAR(s.paddle_curve_x, ref.paddle_curve_x,
                        0.01f * std::fabs(ref.paddle_curve_x));
            // Below 60 frames per second the frame goes on flying after the strike, and the
            // curve fades for the rest of it (0.007 a frame).
            const float fade = 0.007f * std::max(0.0f, (float)(60 / rate.hz) - 1);
            EXPECT_NEAR(s.ball_curve_x, ref.ball_curve_x,
                        0.01f * std::fabs(ref.ball_curve_x) + fade + 1e-6f);
            EXPECT_NEAR(s.ball_curve_y, ref.ball_curve_y,
                        0.01f * std::fabs(ref.ball_curve_y) + fade + 1e-6f);
            EXPECT_EQ(s.score, ref.score);
            const float off = std::hypot(s.landing_x - ref.landing_x, s.landing_y - ref.landing_y);
            std::printf(
                "    hand %4.1f, %-27s paddle curve %7.3f, ball curve (%.4f, %.4f), "
                "score %3.0f, far face at (%6.1f, %6.1f), %4.1f from 60's (%4.1f %% of %.0f)\n",
                speed, (name(rate) + ":").c_str(), s.paddle_curve_x, s.ball_curve_x, s.ball_curve_y,
                s.score, s.landing_x, s.landing_y, off, 100 * off / travel, travel);
            // The wall and face tests look a whole velocity ahead, so each bounce turns up to a
            // velocity early or late by where the passes fall; a curved ball's many bounces at
            // a rate out of step with 60 (59.94, 60.32, 75) add up to a little more.
            const bool out_of_step = rate.hz > 59 && rate.hz < 100 && rate.hz != 60;
            if (rate.hz >= 30) {
                EXPECT_LE(off, (out_of_step ? 0.08f : 0.05f) * travel)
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
        const double share = double(start_difficulty * follow_factor) * c.frame_time / c.steps;
        EXPECT_NEAR(enemy.x, 100 * (1 - std::pow(1 - share, c.steps)), 1e-3);
    }
}

// --- The curve near one frame ------------------------------------------------------------------

// A hand's position at a time in frames of 1/60 s (0: the pass at which the curve is read).
using FrameHand = std::function<float(double t)>;

// The curve of the paddle that the hand moved, read at time 0, the passes `dt` frames apart.
float curve_read(float dt, const FrameHand& hand) {
    paddle_class paddle(0);
    const int passes = (int)std::ceil(3 / dt);
    for (int k = passes; k >= 0; k--) {
        paddle.reposition(hand(-k * (double)dt), 0);
        paddle.record_position(dt);
    }
    return paddle.get_curve_x();
}

// A real 60 Hz display runs at 0.99882, 1.0 or 1.00118 frames a pass by the counter, others at
// 59.94 or 60.32 Hz. Swept finely across one frame a pass, the curve of the same hand changes
// smoothly (neighbours within 5 % of the hand's figure), and at exactly one frame it is the
// last pass's movement: a steady hand's speed, a flick's whole jump, nothing from a hand that
// stopped a pass ago. At the display rates near 60, at 75 and 144 and above, a steady hand and a
// flick read as at 60.
TEST(CurveNearOneFrame, ChangesSmoothlyWithTheRate) {
    struct Case {
        const char* what;
        FrameHand hand;
        float scale;   // the hand's speed or jump, for the 5 %
        float at_one;  // the curve at exactly one frame a pass
        bool from_60s; // read as at 60 at the rates above 60 too
    };
    const float speed = 10.9f, jump = 30;
    // The hand's moves fall between passes, so the tests do not depend on the rounding of
    // the pass times.
    std::vector<Case> cases = {
        {"a steady hand", [=](double t) { return (float)(speed * t); }, speed, -speed, true},
        {"a flick in the last pass", [=](double t) { return t > -0.3 ? jump : 0.0f; }, jump, -jump,
         true},
        {"a hand that stopped a pass ago",
         [=](double t) { return (float)(speed * std::min(t, -1.3)); }, speed, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(curve_read(1.0f, c.hand), c.at_one, 1e-3f);
        float before = curve_read(0.97f, c.hand);
        for (int i = 1; i <= 120; i++) {
            const float dt = 0.97f + i * 0.0005f;
            const float curve = curve_read(dt, c.hand);
            ASSERT_LT(std::fabs(curve - before), 0.05f * c.scale)
                << "from " << dt - 0.0005f << " to " << dt;
            before = curve;
        }
        std::vector<double> display_rates = {60 / 0.99882, 60 / 1.00118, 59.94, 60.32};
        if (c.from_60s)
            display_rates.insert(display_rates.end(), {75, 144, 240, 1000, 3000});
        for (double hz : display_rates) {
            const float curve = curve_read((float)(60 / hz), c.hand);
            std::printf("    %-32s %8.3f frames/s: curve %7.3f\n", c.what, hz, curve);
            EXPECT_NEAR(curve, c.at_one, 0.05f * c.scale) << hz << " frames/s";
        }
    }
}

// --- Times ------------------------------------------------------------------------------------

// The hum after a fast sweep falls from the top to the floor, and the computer's paddle halves
// its gap to a still ball, in the same time at every rate, within one frame (of the slower of
// the two rates).
TEST_F(FrameRates, HumFallAndComputerFollowTakeTheSameTime) {
    std::map<std::string, double> hum_fall, half_gap;
    for (const Rate& rate : rates) {
        SCOPED_TRACE(name(rate));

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
        hum_fall[name(rate)] = floor_at - stop;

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
        half_gap[name(rate)] = half_at;
    }
    const std::string ref = name(reference_rate);
    for (const Rate& rate : rates) {
        const std::string r = name(rate);
        const double period = 1.0 / std::min(rate.hz, reference_rate.hz);
        std::printf("    %-25s hum top to floor %.3f s (60: %.3f), half the gap %.3f s "
                    "(60: %.3f), one frame %.3f s\n",
                    (r + ":").c_str(), hum_fall[r], hum_fall[ref], half_gap[r], half_gap[ref],
                    period);
        EXPECT_NEAR(hum_fall[r], hum_fall[ref], period + 1e-9) << r;
        EXPECT_NEAR(half_gap[r], half_gap[ref], period + 1e-9) << r;
    }
}

// Keypad plus held for a second raises the difficulty by 60 steps at every rate.
TEST_F(FrameRates, KeypadPlusRaisesTheDifficultyAsMuchPerSecond) {
    for (const Rate& rate : rates) {
        fresh_game();
        start(rate);
        key[KEY_PLUS_PAD] = 1;
        for (int i = 0; i < std::lround(rate.hz); i++)
            pass([](double) { return 0.0f; });
        key[KEY_PLUS_PAD] = 0;
        EXPECT_NEAR(difficulty_level, start_difficulty + 60 * 0.0001f, 0.01f * 60 * 0.0001f)
            << name(rate);
    }
}

} // namespace
