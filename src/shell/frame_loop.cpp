// One pass of the frame loop.
#include "frame_loop.h"

#include "../game/focus_watch.h"
#include "../game/rules.h"
#include "../kit/ol.h"
#include "../render/scene.h"
#include "../timing/fps_counter.h"
#include "../timing/frame_time.h"
#include "controls_manager.h"
#include "globals.h"
#include <algorithm>
#include <allegro.h>

using namespace ol;

// Largest time scale a frame may use (15 frames per second). Below that the game slows down
// instead of jumping: a stall between two frames must not throw anything across the arena.
static const float max_time_scale = 4.0f;

// Uncapped: no sleep and no limiter; deltaTime keeps movement independent of the rate.
// A close request ends the loop like Escape: the pass under way still runs to its end.
void frame_pass() {
    focus_watch.update();
    if (focus_watch.away()) {
        // The next pass starts as if no time had passed, unless the frame loop ends first.
        wait_while_away();
        return;
    }
    FpsCounter::NewFrameStarted();
    deltaTime = std::min(FpsCounter::GetDeltaTime(), max_time_scale);
    input_controller.update();
    get_input();
    if (key[KEY_ESC] || close_requested)
        abort_game = true; // the pass still runs to its end
    logic();
    Canvas::Fill(Rgba::BLACK, COLOR_AND_ALPHA);
    draw_screen();
    Canvas::Refresh();
}
