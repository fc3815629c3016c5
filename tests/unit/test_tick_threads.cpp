// The two timer callbacks against the frame loop, with a real second thread: every millisecond
// sent must be found again, once, in what the frame-rate counter takes, and the game's tick
// steps, which ask only whether a tick has come since the last, never outnumber the ticks. Also
// the build that runs under ThreadSanitizer.
#include "fresh_game.h"
#include "null_platform.h"
#include "game/rules.h"
#include "shell/program.h"
#include "timing/fps_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

using ol::FpsCounter;

namespace {

const int MIN_CLOSES = 20; // windows the frame loop must close before the ticking may stop

struct Pacing {
    const char* name;
    int ticks;    // at least this many
    int pause_us; // between two ticks; 0 sends them as fast as the thread can
};

void PrintTo(const Pacing& p, std::ostream* os) {
    *os << p.name;
}

class TickThreadTest : public ::testing::TestWithParam<Pacing> {
  protected:
    // The counter started as the game starts it; the ticks come from the test's own thread.
    // The game as it plays, on the null platform: the ball waits, nothing is held; the hum is
    // updated once per tick step, so the recorded mixer counts them.
    void SetUp() override {
        manual_timer.start();
        FpsCounter::Start(60.0f);
        null_platform::fake_screen();
        null_platform::reset_input();
        mixer.start();
        fresh_game();
    }
    void TearDown() override {
        mixer.stop();
        null_platform::no_screen();
        manual_timer.stop();
    }

    null_platform::ManualTimer manual_timer;
    null_platform::RecordingMixer mixer;
};

TEST_P(TickThreadTest, EveryMillisecondOnceAndNoTickStepWithoutATick) {
    const Pacing& p = GetParam();
    std::atomic<bool> done{false};
    std::atomic<int> closes{0};
    int sent = 0;

    // Stands in for Allegro's timer thread: both callbacks, once per period. It goes on until
    // the frame loop has closed a few windows, however the two threads happen to be scheduled.
    std::thread timer_thread([&] {
        while (sent < p.ticks || closes < MIN_CLOSES) {
            FpsCounter::Tick();
            my_timer_handler();
            ++sent;
            if (p.pause_us > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(p.pause_us));
        }
        done = true;
    });

    // The frame loop: one frame after another, each with its play step, which takes the game's
    // ticks as the game does (a test for at least one, then a reset).
    int64_t ms_taken = 0;
    while (!done) {
        int n = FpsCounter::frameCount + 1;
        FpsCounter::NewFrameStarted();
        if (FpsCounter::frameCount == 0) {
            // A close: the milliseconds it took follow back from the rate it computed.
            ms_taken += std::lround(n * 1000.0 / FpsCounter::GetFps());
            ++closes;
        }
        logic();
    }
    timer_thread.join();

    EXPECT_GE(closes, MIN_CLOSES);
    EXPECT_EQ(ms_taken + FpsCounter::timer.load(), sent);
    // A tick that lands between the step's test and its reset is lost, which the game allows (it
    // asks only whether one has come), so ticks and tick steps need not agree; but a step without
    // a tick since the last would sample the paddle's movement over no time.
    const size_t tick_steps = null_platform::adjusted.size();
    EXPECT_GE(tick_steps, 1u);
    EXPECT_LE(tick_steps, (size_t)sent);
    // A tick still waiting once the ticking stopped is taken by the next step, and only by it.
    const bool waiting = game_counter.load() > 0;
    logic();
    EXPECT_EQ(null_platform::adjusted.size(), tick_steps + (waiting ? 1 : 0));
    EXPECT_EQ(game_counter.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pacings, TickThreadTest,
                         ::testing::Values(Pacing{"OneKilohertz", 1000, 1000},
                                           Pacing{"Burst", 200000, 0}),
                         [](const ::testing::TestParamInfo<Pacing>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
