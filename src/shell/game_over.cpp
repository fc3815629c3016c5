// GAME OVER and the new game after it.
#include "game_over.h"

#include "../game/rules.h"
#include "../kit/ol.h"
#include "../render/scene.h"
#include "../timing/fps_counter.h"
#include "waits.h"

// The GAME OVER screen, whole, shown.
static void show_game_over() {
    draw_game_over_screen();
    show_back_buffer();
}

bool game_over_flow() {
    show_game_over();

    // However long the player looks at this screen, the wait is no frame time: left in a
    // measurement it would make the next game's time scale huge.
    ol::FpsCounter::Pause();
    const bool answered = wait_for_click_or_escape(show_game_over);
    ol::FpsCounter::Resume();
    if (!answered)
        return false;
    start_new_game();

    // The buffer the GAME OVER screen leaves behind holds nothing of the new game, so its
    // first frame is drawn afresh, over the whole frame, before the frame loop shows it.
    draw_world_and_hud();
    return true;
}
