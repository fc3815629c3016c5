// One pass of the frame loop on the real screen, for each state it can find the game in: what
// it shows, flip by flip (read back just before each flip), and what it leaves of the click
// latch and the game. The pass's order shows in them: the frame drawn, the latch closed in the
// pause after a point, the GAME OVER flow (its own screens, the new game, that game's first
// frame drawn), the screenshot of what is drawn by then, the flip. The pause is entered on the
// title, in play, in the message after a point and on GAME OVER. A driven clock and the
// waits' rest script the player; everything runs on the test's thread.
#include <gtest/gtest.h>

#include "fresh_game.h"
#include "kit_support.h"
#include "null_platform.h"

#include "game/focus_watch.h"
#include "kit/focus.h"
#include "render/fonts.h"
#include "render/pictures.h"
#include "shell/controls_manager.h"
#include "shell/frame_loop.h"
#include "shell/globals.h"
#include "shell/program.h"
#include "shell/waits.h"
#include "timing/clock.h"
#include "timing/fps_counter.h"

#include <allegro.h>
#include <loadpng.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using ol::WindowFocus;

// --- What a flip shows ---------------------------------------------------------------------------

bool white(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * SCREEN_W + x) * 4];
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

bool any_white(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (white(px, x, y))
                return true;
    return false;
}

// The screen by what is on it: the arena's near frame (its top edge at y 73 to 75), the big
// words in the middle (GAME OVER, PAUSED: their base line 283, wider than the paddle and the
// ball there) and the message after a point (its base line 183).
std::string kind_of(const std::vector<uint8_t>& px) {
    const uint8_t* edge = &px[(size_t(74) * SCREEN_W + 400) * 4];
    const bool world = edge[0] > 60 || edge[1] > 60 || edge[2] > 60;
    const bool words = any_white(px, 300, 250, 360, 283) || any_white(px, 440, 250, 500, 283);
    const bool message = any_white(px, 340, 150, 460, 183);
    if (!world)
        return words ? "game over" : "title";
    std::string k = words ? "paused" : "frame";
    return message ? k + " + message" : k;
}

// Each flip, by kind; a screen drawn again (the waits' redraws) counts once.
std::vector<std::string> shown;
void record_and_flip() {
    const std::string k = kind_of(read_screen());
    if (shown.empty() || shown.back() != k)
        shown.push_back(k);
    ol::Canvas::Refresh();
}

// --- The driven clock and the player's script
// ------------------------------------------------------

long long driven_now = 0;
long long driven_clock() {
    return driven_now;
}

int rests = 0;
std::function<void(int)> script; // called at each rest with its number
void driven_rest() {
    driven_now += 10;
    rests++;
    if (script)
        script(rests);
    if (rests == 5000) {
        ADD_FAILURE() << "a wait did not end";
        close_requested = true;
    }
}

// The window has had the focus and has just lost it: a look 100 ms on finds the player away.
void leave() {
    WindowFocus::latest = WindowFocus::IN;
    focus_watch.update();
    WindowFocus::latest = WindowFocus::OUT;
    focus_watch.update();
}

class FramePass : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        register_watched_keys(); // the pass reads the camera keys; a known key is not added again
        load_play_screen_assets();
    }

    void SetUp() override {
        ASSERT_TRUE(LargeFont.IsValid());
        null_platform::reset_input();
        mixer.start();
        timer.start();
        ol::FpsCounter::Start(60);
        fresh_game();
        const ol::Rgba blue(0, 0, 255, 255);
        player.set_colors(blue, blue);
        enemy.set_colors(blue, blue);
        saved_clock_ = clock_ms;
        saved_rest_ = rest_between_looks;
        saved_show_ = show_back_buffer;
        clock_ms = driven_clock;
        rest_between_looks = driven_rest;
        show_back_buffer = record_and_flip;
        driven_now = 1000000;
        rests = 0;
        script = nullptr;
        shown.clear();
        abort_game = false;
    }

    void TearDown() override {
        script = nullptr;
        show_back_buffer = saved_show_;
        rest_between_looks = saved_rest_;
        clock_ms = saved_clock_;
        timer.stop();
        mixer.stop();
        null_platform::reset_input();
        abort_game = false;
    }

    null_platform::RecordingMixer mixer;
    null_platform::ManualTimer timer;

  private:
    long long (*saved_clock_)() = nullptr;
    void (*saved_rest_)() = nullptr;
    void (*saved_show_)() = nullptr;
};

void game_over() {
    player_lives = -1;
    player_score = 1200;
    win_lose_counter = 0;
    game_over_counter = 150;
}

void point_message() {
    ball.serve(0, 0, 10.5f);
    ball.waiting_for_serve = false;
    ball.z = -300;
    player_lives = 2;
    player_foul = true;
    win_lose_counter = 40;
}

// The player's hand on GAME OVER or the title: away at the 10th look, back at the 100th
// (clicks in between count for nothing), a fresh click at the 200th.
void away_and_back_then_click(int n) {
    if (n == 10)
        leave();
    if (n == 50)
        mouse_b = 1;
    if (n == 55)
        mouse_b = 0;
    if (n == 100)
        WindowFocus::latest = WindowFocus::IN;
    if (n == 200)
        mouse_b = 1;
}

TEST_F(FramePass, ShowsEachStateInOrder) {
    struct Case {
        const char* what;
        void (*set)();                // the game's state before the pass
        void (*hand)(int);            // the player during the waits (null: none)
        bool away;                    // the player has left as the pass starts
        bool title;                   // the title's wait instead of a pass
        std::vector<std::string> see; // the flips, redraws counted once
        bool mouse_up;                // the click latch after it
        bool new_game;                // a new game began
    };
    const Case cases[] = {
        {"play", [] {}, nullptr, false, false, {"frame"}, true, false},
        {"the message after a point",
         point_message,
         nullptr,
         false,
         false,
         {"frame + message"},
         false,
         false},
        {"GAME OVER, a fresh click",
         game_over,
         [](int n) {
             if (n == 20)
                 mouse_b = 1;
         },
         false,
         false,
         {"game over", "frame"},
         false,
         true},
        {"paused in play",
         [] {},
         [](int n) {
             if (n == 30)
                 WindowFocus::latest = WindowFocus::IN;
         },
         true,
         false,
         {"paused"},
         false,
         false},
        {"paused in the message after a point",
         point_message,
         [](int n) {
             if (n == 30)
                 WindowFocus::latest = WindowFocus::IN;
         },
         true,
         false,
         {"paused + message"},
         false,
         false},
        {"paused on GAME OVER",
         game_over,
         away_and_back_then_click,
         false,
         false,
         {"game over", "frame"},
         false,
         true},
        {"paused on the title",
         [] {},
         away_and_back_then_click,
         false,
         true,
         {"title"},
         false,
         true},
    };
    const std::string screenshot = ol::Setup::ToWritablePathname("screenshot.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        null_platform::reset_input();
        rests = 0;
        shown.clear();
        c.set();
        const float lives = player_lives, score = player_score;
        if (c.away) {
            leave();
            driven_now += leave_after_ms;
        }
        script = c.hand;
        key[KEY_F12] = !c.title; // the screenshot is of what the pass has drawn by then
        remove(screenshot.c_str());
        if (c.title)
            title_screen();
        else
            frame_pass();
        script = nullptr;
        key[KEY_F12] = 0;
        mouse_b = 0;

        EXPECT_EQ(shown, c.see);
        EXPECT_EQ(mouse_up, c.mouse_up);
        EXPECT_FALSE(ol::FpsCounter::paused);
        EXPECT_FALSE(focus_watch.away());
        if (c.new_game) {
            EXPECT_EQ(game_over_counter, 0);
            EXPECT_EQ(player_lives, start_lives);
            EXPECT_EQ(player_score, 0);
        } else {
            EXPECT_EQ(player_lives, lives);
            EXPECT_EQ(player_score, score);
        }

        // F12 is looked at after the GAME OVER flow, and only in a pass that drew a frame.
        BITMAP* shot = load_png(screenshot.c_str(), nullptr);
        const bool drew = !c.title && !c.away;
        EXPECT_EQ(shot != nullptr, drew) << screenshot;
        if (shot) {
            const int depth = bitmap_color_depth(shot);
            const int edge = getpixel(shot, 400, 74); // the near frame, red at level 1
            EXPECT_GT(getr_depth(depth, edge), 200) << "the screenshot holds no arena";
            destroy_bitmap(shot);
        }
        remove(screenshot.c_str());
        EXPECT_FALSE(abort_game);
    }
}

// A close request on GAME OVER ends the wait without a new game: the screen was shown, the
// game stays over and the counter runs again.
TEST_F(FramePass, CloseOnGameOverLeavesTheGameOver) {
    game_over();
    script = [](int n) {
        if (n == 20)
            close_requested = true;
    };
    frame_pass();
    script = nullptr;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "game over");
    EXPECT_GT(game_over_counter, 0);
    EXPECT_EQ(player_lives, -1);
    EXPECT_EQ(player_score, 1200);
    EXPECT_FALSE(ol::FpsCounter::paused);
}

} // namespace
