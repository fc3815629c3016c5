// The step the title and GAME OVER screens share: the wait for a fresh click or Escape, which a
// close request ends instead, and the start of a new game.
#include "game_world.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace game_world;
using namespace std::chrono_literals;

class NewGame : public GameWorld {};

TEST_F(NewGame, WaitAnswersAFreshClickOrEscapeUnlessAClose) {
    struct Case {
        const char* what;
        int buttons;
        bool latch_open, escape, closed;
        bool answered;
    };
    const Case cases[] = {
        {"fresh left click", 1, true, false, false, true},
        {"left click with another button", 3, true, false, false, true},
        {"Escape", 0, false, true, false, true},
        {"close request before a click", 1, true, false, true, false},
        {"close request before Escape", 0, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mouse_b = c.buttons;
        mouse_up = c.latch_open;
        key[KEY_ESC] = c.escape;
        close_requested = c.closed;
        EXPECT_EQ(wait_for_click_or_escape(), c.answered);
    }
}

// A button still held from before the screen does not count: it must come up and go down again.
// A close request from another thread (the window's close button) ends a wait under way.
TEST_F(NewGame, HeldButtonMustBeReleasedAndACloseEndsAWaitUnderWay) {
    // Whatever fails below, a fresh click ends a wait that is still running.
    struct EndAnyWait {
        ~EndAnyWait() { mouse_up = true, mouse_b = 1; }
    };
    std::future<bool> waiting;
    EndAnyWait end_any_wait;

    mouse_b = 1;
    mouse_up = false;
    waiting = std::async(std::launch::async, [] { return wait_for_click_or_escape(); });
    EXPECT_EQ(waiting.wait_for(30ms), std::future_status::timeout);
    // Released for as long as a hand does: the wait looks every 10 ms, and a busy machine may
    // keep it from looking for a good part of that.
    mouse_b = 0;
    std::this_thread::sleep_for(200ms);
    mouse_b = 1;
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());

    mouse_b = 0;
    mouse_up = true;
    waiting = std::async(std::launch::async, [] { return wait_for_click_or_escape(); });
    EXPECT_EQ(waiting.wait_for(30ms), std::future_status::timeout);
    close_requested = true;
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
}

// From a finished game with the click that left the screen still down: everything is back to
// the start, and that click neither serves nor opens the latch.
TEST_F(NewGame, StartsFromTheDefaultsAndTheStartingClickDoesNotServe) {
    player_lives = -1;
    player_score = 12345;
    difficulty_level = 0.05f;
    game_over_counter = 1e-3f;
    mouse_b = 1;
    mouse_up = true;

    start_new_game();

    EXPECT_EQ(game_over_counter, 0);
    EXPECT_EQ(win_lose_counter, 0);
    EXPECT_EQ(player_lives, start_lives);
    EXPECT_EQ(player_score, 0);
    EXPECT_EQ(level_number(), 1);
    EXPECT_FALSE(mouse_up);
    EXPECT_TRUE(ball.waiting_for_serve);
    EXPECT_EQ(ball.velocity_z, 0);
    EXPECT_EQ(count_plays(ball_return_close_smp), 0);
    logic(); // still held: no serve until it comes up and goes down again
    EXPECT_TRUE(ball.waiting_for_serve);
}

} // namespace
