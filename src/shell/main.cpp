// The entry point and the frame loop.
#include "../kit/setup.h"
#include "../render/fonts.h"
#include "../timing/fps_counter.h"
#include "frame_loop.h"
#include "globals.h"
#include "program.h"
#include "signals.h"
#include <allegro.h>

using namespace ol;

// The first code of the program to run, before any library's constructor: SIGTERM, SIGINT and
// SIGHUP wait from here until the game's handlers are in place (setup).
static void hold_signals_at_start(int, char**, char**) {
    hold_close_signals();
}
using preinit_function = void (*)(int, char**, char**);
[[gnu::section(".preinit_array"), gnu::used]] static const preinit_function hold_entry =
    hold_signals_at_start;

static const float reference_fps = 60.0f; // frames per second at which deltaTime is 1

int main() {
    setup();
    if (load_fonts())
        abort_game = true;
    if (!Setup::IsScreenOpen())
        abort_game = true; // nothing could be shown or played: end after start-up
    open_program();
    FpsCounter::Start(reference_fps);

    // Uncapped, except while the player is away (see frame_loop.h). A close request ends the
    // loop like Escape.
    while (!abort_game && !close_requested)
        frame_pass();

    close_log();
    return 1;
}
END_OF_MAIN()
