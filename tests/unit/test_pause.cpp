// The pause while the player is away from the window, and the waiting screens' redraws: the
// focus watch read from the window's focus notifications, the game frozen in every state and
// resumed as if nothing had happened, the returning click, and the redraws on request. A driven
// clock stands in for the steady clock, and the waits' rest moves it on: everything runs on
// the test's own thread.
#include "game_world.h"
#include "game/focus_watch.h"
#include "kit/focus.h"
#include "kit/x_events.h"
#include "shell/frame_loop.h"
#include "timing/clock.h"
#include "timing/fps_counter.h"

#include <functional>
#include <vector>

namespace {

using namespace game_world;
using ol::FpsCounter;
using ol::WindowFocus;

const WindowFocus::Note IN = WindowFocus::IN;
const WindowFocus::Note OUT = WindowFocus::OUT;
const WindowFocus::Note UNKNOWN = WindowFocus::UNKNOWN;

// --- The driven clock and the waits' rest -----------------------------------------------------

long long driven_now = 0;
int clock_reads = 0;
long long driven_clock() {
    clock_reads++;
    return driven_now;
}

// Each rest of a wait moves the clock on by rest_ms, then does what the test asks. A wait that
// never ends is ended by a close request, and fails the test.
const int max_rests = 100000;
int rest_ms = 10;
int rests = 0;
std::function<void()> on_rest;
void driven_rest() {
    driven_now += rest_ms;
    rests++;
    if (on_rest)
        on_rest();
    if (rests == max_rests) {
        ADD_FAILURE() << "a wait did not end";
        close_requested = true;
    }
}

// What a redraw saw: the clock at each call.
std::vector<long long> redraw_times;
void record_redraw() {
    redraw_times.push_back(driven_now);
}

// --- The game's state, as far as a step can change it ------------------------------------------

struct World {
    ball_class ball;
    float player_x, player_y, enemy_x, enemy_y;
    float score, lives, win_lose, game_over, difficulty;
    bool foul;
    float hum_volume, hum_elapsed;
};

World snapshot() {
    return World{
        ball,         player.x,           player.y,         enemy.x,           enemy.y,
        player_score, player_lives,       win_lose_counter, game_over_counter, difficulty_level,
        player_foul,  current_paddle_vol, hum_elapsed};
}

// Equal to the last bit: a pause that changed anything at all shows here.
void expect_same(const World& a, const World& b, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(a.ball.x, b.ball.x);
    EXPECT_EQ(a.ball.y, b.ball.y);
    EXPECT_EQ(a.ball.z, b.ball.z);
    EXPECT_EQ(a.ball.velocity_x, b.ball.velocity_x);
    EXPECT_EQ(a.ball.velocity_y, b.ball.velocity_y);
    EXPECT_EQ(a.ball.velocity_z, b.ball.velocity_z);
    EXPECT_EQ(a.ball.curve_x, b.ball.curve_x);
    EXPECT_EQ(a.ball.curve_y, b.ball.curve_y);
    EXPECT_EQ(a.ball.radius, b.ball.radius);
    EXPECT_EQ(a.ball.waiting_for_serve, b.ball.waiting_for_serve);
    EXPECT_EQ(a.player_x, b.player_x);
    EXPECT_EQ(a.player_y, b.player_y);
    EXPECT_EQ(a.enemy_x, b.enemy_x);
    EXPECT_EQ(a.enemy_y, b.enemy_y);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.lives, b.lives);
    EXPECT_EQ(a.win_lose, b.win_lose);
    EXPECT_EQ(a.game_over, b.game_over);
    EXPECT_EQ(a.difficulty, b.difficulty);
    EXPECT_EQ(a.foul, b.foul);
    EXPECT_EQ(a.hum_volume, b.hum_volume);
    EXPECT_EQ(a.hum_elapsed, b.hum_elapsed);
}

class Pause : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        saved_clock_ = clock_ms;
        clock_ms = driven_clock;
        saved_rest_ = rest_between_looks;
        rest_between_looks = driven_rest;
        driven_now = 1000000;
        clock_reads = 0;
        rest_ms = 10;
        rests = 0;
        on_rest = nullptr;
        redraw_times.clear();
        manual_timer.start();
        FpsCounter::Start(60);
    }

    void TearDown() override {
        on_rest = nullptr;
        manual_timer.stop();
        rest_between_looks = saved_rest_;
        clock_ms = saved_clock_;
        GameWorld::TearDown();
    }

    // The window has had the focus and has just lost it for good: the watch's next look finds
    // the player away.
    void leave() {
        WindowFocus::latest = IN;
        focus_watch.update();
        WindowFocus::latest = OUT;
        focus_watch.update();
        driven_now += leave_after_ms;
    }

    // One frame at 60 per second for the frame-rate counter: the milliseconds of the previous
    // frame reach it, then the new frame starts. Returns the time scale.
    float frame() {
        double next = frame_clock_ + 1000.0 / 60;
        ManualTimer::pass_ms((int)next - (int)frame_clock_);
        frame_clock_ = next;
        return FpsCounter::NewFrameStarted();
    }

    // One logic step at deltaTime 1 with the 100 Hz tick due, as at 60 frames per second.
    void ticked_step() {
        deltaTime = 1;
        game_counter = 1;
        logic();
    }

    ManualTimer manual_timer;

  private:
    long long (*saved_clock_)() = nullptr;
    void (*saved_rest_)() = nullptr;
    double frame_clock_ = 0;
};

// --- The focus watch ----------------------------------------------------------------------------

TEST_F(Pause, WatchCountsALossOnlyAfterAFocusAndAfterALittleWhile) {
    struct Step {
        int at_ms;
        WindowFocus::Note note;
        bool away;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int returns;
    };
    const Case cases[] = {
        {"no word yet", {{0, UNKNOWN, false}, {5000, UNKNOWN, false}}, 0},
        // On an X server without a window manager the focus may never come: play goes on.
        {"out before the focus was ever in",
         {{0, OUT, false}, {100, OUT, false}, {9000, OUT, false}},
         0},
        {"out for 99 ms", {{0, IN, false}, {10, OUT, false}, {109, OUT, false}}, 0},
        {"out for 100 ms",
         {{0, IN, false}, {10, OUT, false}, {110, OUT, true}, {9000, OUT, true}},
         0},
        // Another program's grab takes the focus for a moment.
        {"out for a moment",
         {{0, IN, false}, {10, OUT, false}, {60, IN, false}, {200, IN, false}, {300, OUT, false}},
         0},
        {"back for 99 ms, then 100 ms",
         {{0, IN, false},
          {10, OUT, false},
          {110, OUT, true},
          {200, IN, true},
          {299, IN, true},
          {300, IN, false},
          {9000, IN, false}},
         1},
        {"back for a moment, then away again",
         {{0, IN, false},
          {10, OUT, false},
          {110, OUT, true},
          {150, IN, true},
          {200, OUT, true},
          {400, IN, true},
          {500, IN, false}},
         1},
        {"the first focus comes late",
         {{0, OUT, false}, {50, IN, false}, {60, OUT, false}, {159, OUT, false}, {160, OUT, true}},
         0},
        {"away twice",
         {{0, IN, false},
          {10, OUT, false},
          {110, OUT, true},
          {200, IN, true},
          {300, IN, false},
          {400, OUT, false},
          {500, OUT, true},
          {600, IN, true},
          {700, IN, false}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        focus_watch.reset();
        const long long start = driven_now;
        int returns = 0;
        for (const Step& s : c.steps) {
            driven_now = start + s.at_ms;
            WindowFocus::latest = s.note;
            focus_watch.update();
            EXPECT_EQ(focus_watch.away(), s.away) << "at " << s.at_ms << " ms";
            returns += focus_watch.take_return();
        }
        EXPECT_EQ(returns, c.returns);
        driven_now += 10000;
    }
}

// In play the watch is looked at every frame: it reads the clock only while a change waits.
TEST_F(Pause, WatchReadsTheClockOnlyWhileAChangeWaits) {
    WindowFocus::latest = IN;
    for (int i = 0; i < 1000; i++)
        focus_watch.update();
    EXPECT_EQ(clock_reads, 0);
    WindowFocus::latest = OUT;
    focus_watch.update();
    driven_now += leave_after_ms;
    focus_watch.update();
    ASSERT_TRUE(focus_watch.away());
    clock_reads = 0;
    for (int i = 0; i < 1000; i++)
        focus_watch.update();
    EXPECT_EQ(clock_reads, 0);
}

// --- The game frozen and resumed ----------------------------------------------------------------

// For each state a step can find the game in: a pause of three seconds (with the 1 ms tick
// running on and the mouse moving over the window) changes nothing, the
// counter is paused and the hum silent the whole time, and afterwards the game plays on
// exactly as a twin that never paused: the same steps give the same ball, paddles, counters
// and score.
TEST_F(Pause, FreezesEveryStateAndResumesItUnchanged) {
    struct Case {
        const char* what;
        void (*set)();
    };
    const Case cases[] = {
        {"waiting for the serve", [] { logic(); }},
        {"rally",
         [] {
             ball.serve(0, 0, -10.5f);
             ball.waiting_for_serve = false;
             ball.z = -300;
             ball.curve_x = 0.4f;
             ball.velocity_y = 1.5f;
         }},
        {"pause after a point",
         [] {
             ball.serve(0, 0, 10.5f);
             ball.waiting_for_serve = false;
             ball.x = 120, ball.z = 5;
             player_lives = 2;
             player_foul = true;
             win_lose_counter = 40;
         }},
        {"game-over countdown",
         [] {
             player_lives = -1;
             player_score = 1200;
             game_over_counter = 100;
         }},
    };
    const int steps_after = 120; // two seconds of play at 60 frames per second
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game();
        reset_input();
        rests = 0;
        mouse_x = 450, mouse_y = 280;
        play_paddle_sound();
        update_paddle_sound(0.6f, 0);
        c.set();
        for (int i = 0; i < 3; i++) // the paddle has stood here for a while
            ticked_step();
        for (int i = 0; i < 200; i++) // the counter measures a steady 60 frames per second
            frame();
        const float time_scale = FpsCounter::GetDeltaTime();

        // The twin plays on without a pause.
        const ball_class ball_0 = ball;
        const paddle_class player_0 = player, enemy_0 = enemy;
        const World before = snapshot();
        srand(31);
        for (int i = 0; i < steps_after; i++)
            ticked_step();
        const World twin = snapshot();
        ball = ball_0, player = player_0, enemy = enemy_0;
        player_score = before.score, player_lives = before.lives;
        win_lose_counter = before.win_lose, game_over_counter = before.game_over;
        difficulty_level = before.difficulty, player_foul = before.foul;
        current_paddle_vol = before.hum_volume, hum_elapsed = before.hum_elapsed;
        expect_same(snapshot(), before, "twin undone");

        // Away for three seconds, then back with the button pressed just after the focus.
        leave();
        adjusted.clear();
        const int32_t counted_ms = FpsCounter::timer;
        bool changed = false, unpaused = false, ticking = false;
        int back_at = -1;
        on_rest = [&] {
            ManualTimer::pass_ms(rest_ms);
            World now = snapshot();
            changed = changed || memcmp(&now.ball, &before.ball, sizeof now.ball) != 0 ||
                      now.player_x != before.player_x || now.score != before.score ||
                      now.lives != before.lives || now.win_lose != before.win_lose ||
                      now.game_over != before.game_over;
            unpaused = unpaused || !FpsCounter::paused;
            ticking = ticking || installed_timer.installed;
            if (rests == 100)
                mouse_x = 700, mouse_y = 100;
            if (rests == 110)
                mouse_x = 450, mouse_y = 280;
            if (rests == 300) {
                WindowFocus::latest = IN;
                back_at = rests;
            }
            if (rests == 302)
                mouse_b = 1; // the click that gave the focus back, held on
        };
        frame_pass();
        on_rest = nullptr;

        EXPECT_FALSE(changed) << "the game moved during the pause";
        EXPECT_FALSE(unpaused) << "the frame-rate counter ran during the pause";
        EXPECT_FALSE(ticking) << "its 1 ms tick ran during the pause";
        EXPECT_FALSE(FpsCounter::paused);
        EXPECT_TRUE(installed_timer.installed);
        EXPECT_EQ(FpsCounter::timer, counted_ms) << "the time away entered the frame-rate count";
        EXPECT_GE(rests, back_at + return_after_ms / rest_ms);
        EXPECT_LE(rests, back_at + return_after_ms / rest_ms + 1);
        ASSERT_FALSE(adjusted.empty());
        EXPECT_EQ(adjusted.front().vol, 0) << "the hum was not silenced";
        EXPECT_EQ(adjusted.back().vol, (int)(current_paddle_vol * 255)) << "nor given back";
        EXPECT_FALSE(mouse_up);
        expect_same(snapshot(), before, "after the pause");
        EXPECT_EQ(frame(), time_scale) << "the first frame after the pause";

        // The held click serves nothing; then the game goes on as the twin's did.
        srand(31);
        for (int i = 0; i < steps_after; i++) {
            if (i == 5)
                mouse_b = 0;
            ticked_step();
        }
        expect_same(snapshot(), twin, "two seconds after the pause");
    }
}

// The mouse moved far while the game was paused: the paddle's jump to it is no movement of
// the hand, so the strike that follows at once takes no curve from it and no bonus. Without
// the pause's forgetting, the same jump is a curve of 150 and worth 300 points more.
TEST_F(Pause, PaddleJumpAfterThePauseIsNoCurve) {
    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "the paddle jumps without a pause");
        fresh_game();
        reset_input();
        rests = 0;
        mouse_x = mouse_for_paddle_x(-150), mouse_y = 300; // the paddle at x = -150
        for (int i = 0; i < 3; i++)
            ticked_step();
        ball.serve(0, 0, 10.5f); // coming back to the player, one step from the near face
        ball.waiting_for_serve = false;
        ball.z = -8;
        srand(5);
        if (paused) {
            leave();
            on_rest = [&] {
                if (rests == 50)
                    mouse_x = mouse_for_paddle_x(0); // under the ball now
                if (rests == 60)
                    WindowFocus::latest = IN;
            };
            frame_pass();
            on_rest = nullptr;
        } else {
            mouse_x = mouse_for_paddle_x(0);
        }
        mouse_b = 0;
        ticked_step();
        float cx, cy;
        player.get_curve(&cx, &cy);
        if (paused) {
            EXPECT_EQ(cx, 0);
            EXPECT_EQ(player_score, 100); // the return alone
            EXPECT_LE(std::abs(ball.curve_x), 5.0f);
        } else {
            EXPECT_EQ(cx, -150);
            EXPECT_EQ(player_score, 400);
        }
        EXPECT_LT(ball.velocity_z, 0) << "the ball was not struck";
    }
}

// A click on the window gives it the focus, and the click arrives a moment after: while the
// game waits for a serve it does not serve, and on GAME OVER it does not start a new game. A
// fresh click afterwards does.
TEST_F(Pause, ReturningClickNeitherServesNorLeavesGameOver) {
    // Waiting for the serve: the click comes 30 ms after the focus and is held 100 ms.
    logic();
    leave();
    bool pressed = false;
    on_rest = [&] {
        if (rests == 100)
            WindowFocus::latest = IN;
        if (rests == 103)
            mouse_b = 1, pressed = true;
    };
    frame_pass();
    on_rest = nullptr;
    ASSERT_TRUE(pressed) << "the game went on before the returning click came";
    for (int i = 0; i < 30; i++) {
        if (i == 6)
            mouse_b = 0;
        ticked_step();
    }
    EXPECT_TRUE(ball.waiting_for_serve) << "the click that gave the focus back served";
    mouse_b = 1;
    ticked_step();
    EXPECT_FALSE(ball.waiting_for_serve) << "a fresh click did not serve";
    mouse_b = 0;

    // GAME OVER: away, back by a click held on, released, then a fresh click.
    player_lives = -1;
    win_lose_counter = 0;
    game_over_counter = 150;
    rests = 0;
    int fresh_click_at = -1;
    on_rest = [&] {
        if (rests == 10) {
            WindowFocus::latest = IN;
            focus_watch.update();
            WindowFocus::latest = OUT;
        }
        if (rests == 100)
            WindowFocus::latest = IN;
        if (rests == 102)
            mouse_b = 1; // the returning click
        if (rests == 150)
            mouse_b = 0;
        if (rests == 200) {
            mouse_b = 1;
            fresh_click_at = rests;
        }
    };
    finish_frame(); // GAME OVER and its wait
    on_rest = nullptr;
    EXPECT_EQ(rests, fresh_click_at) << "the wait ended on another click than the fresh one";
    EXPECT_EQ(game_over_counter, 0);
    EXPECT_EQ(player_lives, start_lives); // a new game
}

// The note of the focus's return can be lost. A click that reaches the window then brings the
// player back as the note would: in play it ends the pause and does not serve, on the title and
// GAME OVER it only ends the away state; a fresh click after it counts. A later note that the
// focus went away again counts. Without a click (as when another program's grab, a locked
// screen's, takes it) the game stays paused, also when a button held from before is let go.
TEST_F(Pause, AClickOnTheWindowBringsThePlayerBackWhenTheNoteIsLost) {
    enum Where { PLAY, TITLE, GAME_OVER };
    for (Where where : {PLAY, TITLE, GAME_OVER}) {
        SCOPED_TRACE(where == PLAY ? "in play" : where == TITLE ? "on the title" : "GAME OVER");
        fresh_game();
        reset_input();
        logic();
        leave();
        rests = 0;
        int back_at = -1, fresh_click_at = -1;
        on_rest = [&] {
            if (rests == 50)
                mouse_b = 1; // the click on the window; the focus's note never comes
            if (back_at < 0 && !focus_watch.away())
                back_at = rests;
            if (rests == 60)
                mouse_b = 0;
            if (rests == 100) {
                mouse_b = 1;
                fresh_click_at = rests;
            }
        };
        if (where == PLAY) {
            frame_pass();
            EXPECT_EQ(rests, 50) << "the pause did not end at the click";
            for (int i = 0; i < 10; i++)
                ticked_step(); // the button still held
            EXPECT_TRUE(ball.waiting_for_serve) << "the click that ended the pause served";
            mouse_b = 0;
            ticked_step();
            mouse_b = 1;
            ticked_step();
            EXPECT_FALSE(ball.waiting_for_serve) << "a fresh click did not serve";
        } else {
            if (where == GAME_OVER) {
                player_lives = -1;
                game_over_counter = 150;
                finish_frame(); // GAME OVER and its wait
                EXPECT_EQ(game_over_counter, 0);
                EXPECT_EQ(player_lives, start_lives) << "no new game";
            } else {
                EXPECT_TRUE(wait_for_click_or_escape());
            }
            EXPECT_EQ(back_at, 51) << "not back at the look after the click";
            EXPECT_EQ(rests, fresh_click_at) << "the wait ended on the click that ended away";
        }
        on_rest = nullptr;
        mouse_b = 0;

        // Still back while the lost note's OUT stands; away again after a new note.
        for (int i = 0; i < 50; i++) {
            driven_now += 10;
            focus_watch.update();
            focus_watch.look_at_buttons(mouse_b);
        }
        EXPECT_FALSE(focus_watch.away()) << "the old note paused the game again";
        WindowFocus::notes++; // the focus goes away again: OUT once more
        focus_watch.update();
        driven_now += leave_after_ms;
        focus_watch.update();
        EXPECT_TRUE(focus_watch.away()) << "a new note of the focus going away did not count";
    }

    // No click reaches the window: paused until the close, a button held from before let go.
    fresh_game();
    reset_input();
    logic();
    mouse_b = 1;
    leave();
    rests = 0;
    on_rest = [&] {
        if (rests == 20)
            mouse_b = 0;
        if (rests == 300)
            close_requested = true;
    };
    frame_pass();
    on_rest = nullptr;
    EXPECT_EQ(rests, 300);
    EXPECT_TRUE(focus_watch.away());
}

// The window's close button, SIGTERM and SIGINT end a pause at once: the pass returns with
// nothing changed and the counter running again, and the frame loop then ends.
TEST_F(Pause, CloseRequestEndsThePauseAtOnce) {
    logic();
    const World before = snapshot();
    leave();
    on_rest = [&] {
        if (rests == 30)
            close_requested = true;
    };
    frame_pass();
    on_rest = nullptr;
    EXPECT_EQ(rests, 30);
    EXPECT_TRUE(focus_watch.away());
    EXPECT_FALSE(FpsCounter::paused);
    expect_same(snapshot(), before, "after the close");
}

// --- Redraws on request ------------------------------------------------------------------------

// The title and GAME OVER wait and the pause draw their screen again only when the window system
// asks (an Expose), at the first look after the request, never on a timer: two seconds untouched
// bring no redraw; requests at the 50th and 120th rest bring one each. The pause draws its
// screen at once, which answers a request made before it.
TEST_F(Pause, WaitingScreensAreRedrawnOnlyWhenAsked) {
    const std::vector<int> asks = {50, 120}; // rests after which a request is made
    const auto ask_at_rests = [&] {
        for (int a : asks)
            if (rests == a)
                ol::WindowEvents::redraw_asked = true;
    };
    struct Case {
        const char* what;
        bool requests;
    };
    const Case cases[] = {{"untouched", false}, {"uncovered three times", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);

        // The title or GAME OVER wait, answered by a click after two seconds.
        reset_input();
        ol::WindowEvents::redraw_asked = false;
        redraw_times.clear();
        rests = 0;
        long long start = driven_now;
        on_rest = [&] {
            if (c.requests)
                ask_at_rests();
            if (driven_now - start >= 2000)
                mouse_b = 1;
        };
        EXPECT_TRUE(wait_for_click_or_escape(record_redraw));
        std::vector<long long> expected;
        if (c.requests)
            expected = {start + 50 * rest_ms, start + 120 * rest_ms};
        EXPECT_EQ(redraw_times, expected);

        // The pause: drawn at once (a request left from before is answered by it), then only
        // when asked, for two seconds away.
        reset_input();
        redraw_times.clear();
        rests = 0;
        leave();
        ol::WindowEvents::redraw_asked = true;
        start = driven_now;
        on_rest = [&] {
            if (c.requests)
                ask_at_rests();
            if (driven_now - start >= 2000)
                WindowFocus::latest = IN;
        };
        stand_still(record_redraw);
        expected = {start};
        if (c.requests)
            expected.insert(expected.end(), {start + 50 * rest_ms, start + 120 * rest_ms});
        EXPECT_EQ(redraw_times, expected);
    }
}

// No redraw asked, no redraw made: the wait as the tests of the new game use it.
TEST_F(Pause, WaitWithoutARedrawOnlyWaits) {
    rests = 0;
    on_rest = [&] {
        if (rests == 50)
            key[KEY_ESC] = 1;
    };
    EXPECT_TRUE(wait_for_click_or_escape());
    EXPECT_EQ(rests, 50);
}

} // namespace
