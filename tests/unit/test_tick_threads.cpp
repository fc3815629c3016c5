// The two timer callbacks against the frame loop, with a real second thread: every tick sent
// must be found again, once, in what the main thread takes. Also the build that runs under
// ThreadSanitizer.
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
    void SetUp() override {
        manual_timer.start();
        FpsCounter::Start(60.0f);
        game_counter = 0;
    }
    void TearDown() override { manual_timer.stop(); }

    null_platform::ManualTimer manual_timer;
};

TEST_P(TickThreadTest, NoTickLostOrCountedTwice) {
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

    // The frame loop: one frame after another, and the game's tick count taken as it goes.
    int64_t ms_taken = 0, game_ticks_taken = 0;
    while (!done) {
        int n = FpsCounter::frameCount + 1;
        FpsCounter::NewFrameStarted();
        if (FpsCounter::frameCount == 0) {
            // A close: the milliseconds it took follow back from the rate it computed.
            ms_taken += std::lround(n * 1000.0 / FpsCounter::GetFps());
            ++closes;
        }
        game_ticks_taken += game_counter.exchange(0);
    }
    timer_thread.join();

    EXPECT_GE(closes, MIN_CLOSES);
    EXPECT_EQ(ms_taken + FpsCounter::timer.load(), sent);
    EXPECT_EQ(game_ticks_taken + game_counter.load(), sent);
}

INSTANTIATE_TEST_SUITE_P(Pacings, TickThreadTest,
                         ::testing::Values(Pacing{"OneKilohertz", 1000, 1000},
                                           Pacing{"Burst", 200000, 0}),
                         [](const ::testing::TestParamInfo<Pacing>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
