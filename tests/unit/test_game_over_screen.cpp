// The GAME OVER screen's wait, reached as in the game through finish_frame(): the frame-rate
// counter must not see the time spent waiting. No screen is open, so nothing is drawn; the
// wait itself runs as in the game, and a second thread plays Allegro's timer and the player.
// What the frame loop's thread owns (the counter's pause flag, the mouse buttons it reads) is
// only touched on that thread, from the wait's rest; the threads talk through atomics, so the
// suite runs under the thread sanitizer.
#include "game_world.h"
#include "timing/fps_counter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace game_world;
using ol::FpsCounter;

const int FRAME_RATE = 60;      // frames per second, the counter's reference rate too
const int WAIT_TICKS = 60000;   // one minute of the 1 ms tick
const int WAIT_START_MS = 5000; // how long the thread looks for the wait to begin

// Between the wait's thread and the player's: the rests the wait took, whether one of them
// found the counter running, and the player's wish to click.
std::atomic<int> rests{0};
std::atomic<bool> rested_unpaused{false};
std::atomic<bool> click_wanted{false};

// Put in place of the wait's sleep: runs on the waiting thread, so it reads the counter's
// plain flag and writes the mouse buttons as Allegro's input would, with no race.
void rest_and_report() {
    if (!FpsCounter::paused)
        rested_unpaused = true;
    if (click_wanted)
        mouse_b = 1;
    rests++;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class GameOverScreen : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        manual_timer.start();
        FpsCounter::Start(FRAME_RATE);
        clock_ms = 0;
        rests = 0;
        rested_unpaused = false;
        click_wanted = false;
        saved_rest_ = rest_between_looks;
        rest_between_looks = rest_and_report;
    }

    // One frame at FRAME_RATE: the milliseconds of the previous frame reach the counter, then
    // the new frame starts. Returns the time scale.
    float frame() {
        double next = clock_ms + 1000.0 / FRAME_RATE;
        ManualTimer::pass_ms((int)next - (int)clock_ms);
        clock_ms = next;
        return FpsCounter::NewFrameStarted();
    }

    // The game as it stands when the last life has gone and the countdown has run out.
    void game_over() {
        player_lives = -1;
        player_score = 1200;
        win_lose_counter = 0;
        game_over_counter = 150;
    }

    void TearDown() override {
        rest_between_looks = saved_rest_;
        manual_timer.stop();
        GameWorld::TearDown();
    }

    ManualTimer manual_timer;
    double clock_ms = 0;

  private:
    void (*saved_rest_)() = nullptr;
};

// Waits (at most WAIT_START_MS) until the GAME OVER wait has rested once; true when it did and
// the counter was paused at every rest.
bool wait_for_pause() {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_START_MS);
    while (rests == 0) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !rested_unpaused;
}

TEST_F(GameOverScreen, LongWaitLeavesTheTimeScaleAsItWas) {
    // Steady play, then a few frames into a window when the game ends.
    for (int i = 0; i < 200; i++)
        frame();
    const float before = FpsCounter::GetDeltaTime();
    ASSERT_NEAR(before, 1.0f, 0.02f);
    for (int i = 0; i < 10; i++)
        frame();
    ASSERT_GT(FpsCounter::frameCount, 0);

    // A minute of ticks while GAME OVER is up, then a fresh left click.
    game_over();
    mouse_b = 0;
    bool paused_seen = false;
    std::thread player_thread([&] {
        paused_seen = wait_for_pause();
        for (int i = 0; i < WAIT_TICKS; i++)
            FpsCounter::Tick();
        click_wanted = true; // the wait's next rest presses the button
    });
    finish_frame();
    player_thread.join();
    mouse_b = 0;

    EXPECT_TRUE(paused_seen) << "the counter was not paused during the wait";
    EXPECT_FALSE(FpsCounter::paused);
    EXPECT_EQ(game_over_counter, 0); // a new game began
    EXPECT_EQ(player_lives, start_lives);

    // The window that was open when the game ended closes as if nothing had happened.
    int frames = 0;
    do {
        frame();
        frames++;
    } while (FpsCounter::frameCount != 0 && frames < 1000);
    ASSERT_EQ(FpsCounter::frameCount, 0) << "the window never closed";
    EXPECT_NEAR(FpsCounter::GetDeltaTime(), before, 0.02f);
}

// A close request (the window's close button, SIGTERM) ends the wait without a new game: the
// game stays over, so the frame loop ends after this pass, and the counter runs again.
TEST_F(GameOverScreen, CloseRequestEndsTheWaitWithoutANewGame) {
    game_over();
    mouse_b = 0;
    bool paused_seen = false;
    std::thread closer([&] {
        paused_seen = wait_for_pause();
        close_requested = true;
    });
    finish_frame();
    closer.join();

    EXPECT_TRUE(paused_seen);
    EXPECT_FALSE(FpsCounter::paused);
    EXPECT_EQ(game_over_counter, 150);
    EXPECT_EQ(player_lives, -1);
    EXPECT_EQ(player_score, 1200);
    EXPECT_TRUE(played.empty()); // no serve, no hum
}

} // namespace
