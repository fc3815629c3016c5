// One pass of the frame loop.
#include "frame_loop.h"

#include "../game/rules.h"
#include "../kit/ol.h"
#include "../kit/x_events.h"
#include "../render/scene.h"
#include "../timing/fps_counter.h"
#include "../timing/frame_time.h"
#include "controls_manager.h"
#include "game_over.h"
#include "globals.h"
#include "waits.h"
#include <algorithm>
#include <allegro.h>

using namespace ol;

// Largest time scale a frame may use (15 frames per second). Below that the game slows down
// instead of jumping: a stall between two frames must not throw anything across the arena.
static const float max_time_scale = 4.0f;

void finish_frame() {
    draw_screen(); // the paddles' colour swap, the world, the HUD, the point message
    if (win_lose_counter > 0)
        mouse_up = false; // the pause after a point lets no click through
    else if (game_over_counter > 0)
        game_over_flow(); // draws and shows its own screens, starts the new game, redraws
    if (key[KEY_F12])
        save_screenshot();
}

// Uncapped: no sleep and no limiter; deltaTime keeps movement independent of the rate.
// A close request ends the loop like Escape: the pass under way still runs to its end.
void frame_pass() {
    if (must_stand_still()) {
        // The next pass starts as if no time had passed, unless the frame loop ends first.
        stand_still();
        return;
    }
    FpsCounter::NewFrameStarted();
    deltaTime = std::min(FpsCounter::GetDeltaTime(), max_time_scale);
    WindowEvents::TakeInput(); // a press sent since the last pass counts in this one
    input_controller.update();
    get_input();
    get_window_keys(); // the frame follows the window's new size when it is next drawn
    if (input_controller.pressed(KEY_ESC) || close_requested)
        abort_game = true; // the pass still runs to its end
    logic();
    finish_frame(); // starts with its own clear
    show_back_buffer();
}
