// Frame-rate counter: windows, time scale and the adaptive window length. The millisecond
// count is driven by hand, so every figure is exact and nothing depends on the machine.
#include "null_platform.h"
#include "timing/fps_counter.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <vector>

using null_platform::installed_timer;
using ol::FpsCounter;

class FpsCounterTest : public ::testing::Test {
  protected:
    // Start records what it asks of the timer instead of starting one.
    void SetUp() override {
        manual_timer.start();
        clock_ms = 0.0;
    }
    void TearDown() override { manual_timer.stop(); }

    // One frame at the given rate: the milliseconds that pass during the previous frame reach
    // the counter, then the new frame starts.
    float frame(double rate) {
        double next = clock_ms + 1000.0 / rate;
        null_platform::ManualTimer::pass_ms((int)next - (int)clock_ms);
        clock_ms = next;
        return FpsCounter::NewFrameStarted();
    }

    // Runs one whole window at the given rate and checks that it closes on its last frame.
    void close_window(double rate) {
        int length = FpsCounter::framesPerCheck;
        for (int i = 0; i < length; ++i) {
            frame(rate);
            ASSERT_EQ(FpsCounter::frameCount, i + 1) << "closed early, frame " << i + 1;
        }
        frame(rate);
        ASSERT_EQ(FpsCounter::frameCount, 0) << "no close after " << length + 1 << " frames";
        ASSERT_EQ(FpsCounter::timer, 0);
    }

    null_platform::ManualTimer manual_timer;
    double clock_ms = 0.0;
};

TEST_F(FpsCounterTest, StartResetsCountsAndInstallsTheMillisecondTick) {
    FpsCounter::timer = 17;
    FpsCounter::frameCount = 9;
    FpsCounter::paused = true;
    FpsCounter::fps = 45.0f;
    FpsCounter::deltaTime = 1.5f;

    FpsCounter::Start(30.0f);

    EXPECT_EQ(FpsCounter::defaultFps, 30.0f);
    EXPECT_EQ(FpsCounter::timer, 0);
    EXPECT_EQ(FpsCounter::frameCount, 0);
    EXPECT_FALSE(FpsCounter::paused);
    EXPECT_EQ(FpsCounter::framesPerCheck, 50);
    EXPECT_EQ(FpsCounter::fps, 45.0f) << "Start leaves the last measurement alone";
    EXPECT_EQ(FpsCounter::deltaTime, 1.5f);
    EXPECT_EQ(installed_timer.calls, 1);
    EXPECT_EQ(installed_timer.proc, &FpsCounter::Tick);
    EXPECT_EQ(installed_timer.period, 1);
}

TEST_F(FpsCounterTest, TickAddsOneMillisecond) {
    FpsCounter::Tick();
    FpsCounter::Tick();
    EXPECT_EQ(FpsCounter::timer, 2);
}

TEST_F(FpsCounterTest, FirstWindowClosesOnThe51stFrame) {
    EXPECT_EQ(FpsCounter::GetDeltaTime(), 0.0f);
    EXPECT_EQ(FpsCounter::GetFps(), 0.0f);
    FpsCounter::Start(60.0f);
    FpsCounter::timer = 1000; // plenty of time counted: only the frame count holds the window
    for (int i = 1; i <= 50; ++i) {
        ASSERT_EQ(FpsCounter::NewFrameStarted(), 0.0f) << "call " << i;
        ASSERT_EQ(FpsCounter::GetFps(), 0.0f);
    }
    float dt = FpsCounter::NewFrameStarted();
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 51.0f); // 51 frames in 1000 ms
    EXPECT_FLOAT_EQ(dt, 60.0f / 51.0f);
    EXPECT_EQ(FpsCounter::GetDeltaTime(), dt);
    EXPECT_EQ(FpsCounter::frameCount, 0);
    EXPECT_EQ(FpsCounter::timer, 0);
    EXPECT_EQ(FpsCounter::framesPerCheck, 25) << "the first close always halves";
}

TEST_F(FpsCounterTest, SteadySixtyGivesOneAndSettlesOnTheLongWindow) {
    FpsCounter::Start(60.0f);
    close_window(60);
    EXPECT_NEAR(FpsCounter::GetDeltaTime(), 1.0f, 0.01f);
    EXPECT_NEAR(FpsCounter::GetFps(), 60.0f, 0.5f);
    EXPECT_EQ(FpsCounter::framesPerCheck, 25);

    close_window(60); // 26 frames later
    EXPECT_EQ(FpsCounter::framesPerCheck, 50);

    // The time scale holds still between two closes.
    float held = FpsCounter::GetDeltaTime();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(frame(60), held);
    frame(60);
    EXPECT_EQ(FpsCounter::frameCount, 0);
    EXPECT_EQ(FpsCounter::framesPerCheck, 50);
    EXPECT_NEAR(FpsCounter::GetDeltaTime(), 1.0f, 0.01f);
}

// The first window measures the first rate (and halves 50 to 25); the second window measures the
// second rate and either halves 25 or doubles it.
struct RateChange {
    double first, second;
    int window_after;
};

class FpsRateChangeTest : public FpsCounterTest,
                          public ::testing::WithParamInterface<RateChange> {};

TEST_P(FpsRateChangeTest, WindowFollowsTheSizeOfTheChange) {
    const RateChange& c = GetParam();
    FpsCounter::Start(60.0f);
    close_window(c.first);
    ASSERT_EQ(FpsCounter::framesPerCheck, 25);
    close_window(c.second);
    EXPECT_NEAR(FpsCounter::GetFps(), c.second, c.second * 0.01);
    EXPECT_NEAR(FpsCounter::GetDeltaTime(), 60.0 / c.second, 0.02);
    EXPECT_EQ(FpsCounter::framesPerCheck, c.window_after);
}

INSTANTIATE_TEST_SUITE_P(Rates, FpsRateChangeTest,
                         ::testing::Values(RateChange{60, 40, 12},   // fell below 70 %
                                           RateChange{40, 60, 12},   // rose above ~143 %
                                           RateChange{60, 50, 50},   // steady
                                           RateChange{50, 60, 50},   // steady
                                           RateChange{60, 120, 12},  // doubled
                                           RateChange{120, 30, 12},  // quartered
                                           RateChange{100, 100, 50}) // unchanged
);

TEST_F(FpsCounterTest, WindowHalvesDownToTenAndDoublesUpToFifty) {
    FpsCounter::Start(60.0f);
    // Every close a jump: 50 -> 25 -> 12 (odd halves round down) -> 10 (floor) -> 10.
    // Then steady: 20, 40, 50 (cap), 50.
    const double rates[] = {60, 30, 60, 30, 30, 30, 30, 30};
    const int windows[] = {25, 12, 10, 10, 20, 40, 50, 50};
    std::vector<int> seen;
    for (double rate : rates) {
        close_window(rate);
        seen.push_back(FpsCounter::framesPerCheck);
    }
    EXPECT_EQ(seen, std::vector<int>(std::begin(windows), std::end(windows)));
}

TEST_F(FpsCounterTest, FullWindowWaitsForItsFirstMillisecond) {
    FpsCounter::Start(60.0f);
    for (int i = 1; i <= 60; ++i) {
        ASSERT_EQ(FpsCounter::NewFrameStarted(), 0.0f);
        ASSERT_EQ(FpsCounter::frameCount, i) << "no millisecond yet: keeps counting";
    }
    FpsCounter::timer = 10;
    FpsCounter::NewFrameStarted();
    EXPECT_EQ(FpsCounter::frameCount, 0);
    EXPECT_FLOAT_EQ(FpsCounter::GetFps(), 61 * 1000.0f / 10); // all 61 frames enter the rate
    EXPECT_FLOAT_EQ(FpsCounter::GetDeltaTime(), 60.0f / 6100.0f);
}

TEST_F(FpsCounterTest, PausedTimeNeverEntersAMeasurement) {
    FpsCounter::Start(60.0f);
    close_window(60);
    float held = FpsCounter::GetDeltaTime();
    for (int i = 0; i < 10; ++i)
        frame(60);
    int counted = FpsCounter::timer;

    FpsCounter::Pause();
    EXPECT_FALSE(installed_timer.installed) << "the tick runs on while paused";
    FpsCounter::timer += 5000; // five seconds pass while paused (a tick already under way)
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(FpsCounter::NewFrameStarted(), held);
    EXPECT_EQ(FpsCounter::frameCount, 10) << "paused frames are not counted";
    FpsCounter::Resume();
    EXPECT_EQ(FpsCounter::timer, counted);
    EXPECT_TRUE(installed_timer.installed) << "the tick did not start again";
    EXPECT_EQ(installed_timer.proc, &FpsCounter::Tick);
    EXPECT_EQ(installed_timer.period, 1);

    for (int i = 0; i < 16; ++i)
        frame(60);
    EXPECT_EQ(FpsCounter::frameCount, 0) << "the window closed on its 26th counted frame";
    EXPECT_NEAR(FpsCounter::GetFps(), 60.0f, 1.0f);
    EXPECT_EQ(FpsCounter::framesPerCheck, 50);
}

TEST_F(FpsCounterTest, FixedWindowThenAdaptiveAgainThenStart) {
    FpsCounter::Start(60.0f);
    FpsCounter::SetNumOfAveragedFrames(20);
    EXPECT_FALSE(FpsCounter::useAdvanced);
    for (double rate : {60.0, 20.0, 120.0, 120.0}) {
        close_window(rate);
        EXPECT_EQ(FpsCounter::framesPerCheck, 20) << "rate " << rate;
        EXPECT_NEAR(FpsCounter::GetFps(), rate, rate * 0.01);
    }

    FpsCounter::SetNumOfAveragedFrames(-1);
    EXPECT_TRUE(FpsCounter::useAdvanced);
    EXPECT_EQ(FpsCounter::framesPerCheck, 30);
    close_window(120); // same rate as before: steady, doubles to the cap
    EXPECT_EQ(FpsCounter::framesPerCheck, 50);

    FpsCounter::SetNumOfAveragedFrames(20);
    FpsCounter::Start(60.0f);
    EXPECT_EQ(FpsCounter::framesPerCheck, 50) << "Start replaces a fixed window too";
    EXPECT_FALSE(FpsCounter::useAdvanced);
    close_window(60);
    EXPECT_EQ(FpsCounter::framesPerCheck, 50);
}

TEST_F(FpsCounterTest, ReferenceRateScalesTheTimeScale) {
    FpsCounter::Start(30.0f);
    close_window(60);
    EXPECT_NEAR(FpsCounter::GetDeltaTime(), 0.5f, 0.01f);
}
