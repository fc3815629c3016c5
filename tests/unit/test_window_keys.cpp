// The keys the registry watches, on each screen the table gives them: the press's edge as the
// frame loop (play, the pause after a point) and the waits (the title, GAME OVER) sample it,
// and what F11 and Alt+Enter switch.
#include "game_world.h"
#include "shell/controls_manager.h"
#include "timing/fps_counter.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace game_world;

int switches = 0;
void count_switch() {
    switches++;
}

// What a test does at each rest of a wait.
std::function<void()> on_rest;
void scripted_rest() {
    if (on_rest)
        on_rest();
}

const unsigned screens[] = {on_title, in_play, in_point_pause, on_game_over};

std::string screen_name(unsigned screen) {
    switch (screen) {
    case on_title:
        return "the title";
    case in_play:
        return "play";
    case in_point_pause:
        return "the pause after a point";
    default:
        return "GAME OVER";
    }
}

// One sampling's view of the key under test.
struct Seen {
    bool pressed, just_pressed;
    int switches;
};

class WindowKeys : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        input_controller.button.clear();
        register_watched_keys();
        input_controller.update(); // every key up at the last sampling
        saved_switch_ = switch_window_mode;
        switch_window_mode = count_switch;
        switches = 0;
        saved_rest_ = rest_between_looks;
        rest_between_looks = scripted_rest;
        on_rest = nullptr;
        manual_timer.start();
        ol::FpsCounter::Start(60);
    }
    void TearDown() override {
        on_rest = nullptr;
        manual_timer.stop();
        rest_between_looks = saved_rest_;
        switch_window_mode = saved_switch_;
        abort_game = false;
        GameWorld::TearDown();
    }

    static void hold(const std::vector<int>& keys) {
        for (const watched_key& k : watched_keys)
            key[k.al_key] = 0;
        for (int k : keys)
            key[k] = 1;
    }
    static Seen look(int probe) {
        for (const control_button_class& b : input_controller.button)
            if (b.key_name == probe)
                return Seen{b.pressed, b.just_pressed, switches};
        ADD_FAILURE() << "key " << probe << " is not watched";
        return Seen{false, false, switches};
    }

    // Runs the screen with the keys of steps[i] held at its i-th sampling, and notes after each
    // sampling what the registry says of probe. A wait is then left by a click; play and the
    // pause run one pass per step. Fewer notes than steps when the screen ended early (Escape
    // on a wait: the last sampling is then noted after it).
    std::vector<Seen> drive(unsigned screen, const std::vector<std::vector<int>>& steps,
                            int probe) {
        std::vector<Seen> seen;
        hold(steps.empty() ? std::vector<int>{} : steps[0]);
        mouse_b = 0;
        if (screen == in_play || screen == in_point_pause) {
            for (const std::vector<int>& keys : steps) {
                hold(keys);
                // A pause long enough that it does not run out while the keys are driven.
                win_lose_counter = screen == in_point_pause ? 1000 : 0;
                manual_timer.pass_ms(16);
                frame_pass();
                seen.push_back(look(probe));
            }
            hold({});
            return seen;
        }
        size_t step = 0;
        on_rest = [&] {
            seen.push_back(look(probe));
            if (++step < steps.size())
                hold(steps[step]);
            else
                mouse_b = 1; // a fresh click leaves the wait
        };
        if (screen == on_title) {
            wait_for_click_or_escape();
        } else {
            player_lives = -1;
            win_lose_counter = 0;
            game_over_counter = 150;
            finish_frame(); // GAME OVER, its wait and the new game after it
        }
        if (seen.size() < steps.size())
            seen.push_back(look(probe));
        on_rest = nullptr;
        mouse_b = 0;
        hold({});
        return seen;
    }

    ManualTimer manual_timer;

  private:
    void (*saved_switch_)() = nullptr;
    void (*saved_rest_)() = nullptr;
};

// Every key of the table, on every screen it lists: held over three samplings, released, pressed
// again. The edge stands for exactly the sampling after each press, whichever loop samples.
// Escape ends a wait at its first press (and play at the end of its pass), so its pattern stops
// there.
TEST_F(WindowKeys, EachKeysEdgeOnEveryScreenItActsOn) {
    for (const watched_key& k : watched_keys) {
        for (unsigned screen : screens) {
            if ((k.screens & screen) == 0)
                continue;
            SCOPED_TRACE("key " + std::to_string(k.al_key) + " on " + screen_name(screen));
            const bool ends_wait =
                k.al_key == KEY_ESC && (screen == on_title || screen == on_game_over);
            const std::vector<std::vector<int>> steps = {{}, {k.al_key}, {k.al_key}, {k.al_key},
                                                         {}, {k.al_key}, {}};
            const bool edges[] = {false, true, false, false, false, true, false};
            const std::vector<Seen> seen =
                drive(screen, ends_wait ? decltype(steps)(steps.begin(), steps.begin() + 2) : steps,
                      k.al_key);
            ASSERT_EQ(seen.size(), ends_wait ? 2u : steps.size());
            for (size_t i = 0; i < seen.size(); i++) {
                EXPECT_EQ(seen[i].just_pressed, edges[i]) << "sampling " << i;
                EXPECT_EQ(seen[i].pressed, !steps[i].empty()) << "sampling " << i;
            }
            if (k.al_key == KEY_ESC && !ends_wait) {
                EXPECT_TRUE(abort_game) << "Escape in the frame loop ends the run";
                abort_game = false;
            }
            fresh_game();
            input_controller.update();
            switches = 0;
        }
    }
}

// F11, and Enter while Alt is held, switch once per press on the title, in play, in the pause
// after a point and on GAME OVER: a key held (or repeated by X, which reads as held) switches
// once, as does Alt held across two presses of Enter twice. Enter alone, Alt alone and Enter
// pressed before Alt switch nothing.
TEST_F(WindowKeys, F11AndAltEnterSwitchOncePerPressOnEveryScreen) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> steps;
        int switches;
    };
    const Case cases[] = {
        {"F11 held, then pressed again",
         {{}, {KEY_F11}, {KEY_F11}, {KEY_F11}, {}, {KEY_F11}, {}},
         2},
        {"Alt+Enter held", {{KEY_ALT}, {KEY_ALT, KEY_ENTER}, {KEY_ALT, KEY_ENTER}, {}}, 1},
        {"Alt held over two Enters",
         {{KEY_ALT}, {KEY_ALT, KEY_ENTER}, {KEY_ALT}, {KEY_ALT, KEY_ENTER}, {}},
         2},
        {"Alt and Enter in one sampling", {{}, {KEY_ALT, KEY_ENTER}, {}}, 1},
        {"Enter alone", {{}, {KEY_ENTER}, {KEY_ENTER}, {}}, 0},
        {"Alt alone", {{}, {KEY_ALT}, {KEY_ALT}, {}}, 0},
        {"Enter, then Alt", {{}, {KEY_ENTER}, {KEY_ENTER, KEY_ALT}, {}}, 0},
        {"F11 and Alt+Enter at once", {{KEY_ALT}, {KEY_ALT, KEY_ENTER, KEY_F11}, {}}, 1},
    };
    for (unsigned screen : screens) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on " + screen_name(screen));
            switches = 0;
            const std::vector<Seen> seen = drive(screen, c.steps, KEY_F11);
            ASSERT_EQ(seen.size(), c.steps.size());
            EXPECT_EQ(seen.back().switches, c.switches);
            EXPECT_FALSE(abort_game);
            fresh_game();
            input_controller.update();
        }
    }
}

// A press seen by the frame loop makes no second edge when the wait that follows samples the
// key still held: GAME OVER reached with F11 down switches nothing more.
TEST_F(WindowKeys, AKeyHeldFromPlayIntoAWaitSwitchesOnce) {
    hold({KEY_F11});
    manual_timer.pass_ms(16);
    frame_pass();
    EXPECT_EQ(switches, 1);
    const std::vector<Seen> seen = drive(on_game_over, {{KEY_F11}, {KEY_F11}, {}}, KEY_F11);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].just_pressed);
    EXPECT_EQ(switches, 1);
}

} // namespace
