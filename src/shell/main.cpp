// The entry point and the frame loop.
#include "../game/rules.h"
#include "../render/fonts.h"
#include "../render/scene.h"
#include "../timing/fps_counter.h"
#include "../timing/frame_time.h"
#include "controls_manager.h"
#include "globals.h"
#include "program.h"
#include <algorithm>
#include <allegro.h>

using namespace ol;

static const float reference_fps = 60.0f; // frames per second at which deltaTime is 1
// Largest time scale a frame may use (15 frames per second). Below that the game slows down
// instead of jumping: a stall between two frames must not throw anything across the arena.
static const float max_time_scale = 4.0f;

int main() {
    guard_display_mode(); // before any thread or X connection exists
    setup();
    if (load_fonts())
        abort_game = true;
    if (!Setup::IsScreenOpen())
        abort_game = true; // nothing could be shown or played: end after start-up
    open_program();
    FpsCounter::Start(reference_fps);

    // Uncapped: no sleep and no limiter; deltaTime keeps movement independent of the rate.
    // A close request ends the loop like Escape: the pass under way still runs to its end.
    while (!abort_game && !close_requested) {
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

    close_log();
    return 1;
}
END_OF_MAIN()
