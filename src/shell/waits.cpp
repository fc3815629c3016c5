// The waits of the title and GAME OVER, and the pause.
#include "waits.h"

#include "../game/focus_watch.h"
#include "../game/paddle.h"
#include "../game/rules.h"
#include "../kit/ol.h"
#include "../kit/x_events.h"
#include "../render/scene.h"
#include "../sound/sound_effects.h"
#include "../timing/fps_counter.h"
#include "controls_manager.h"
#include "globals.h"

#include <allegro.h>
#include <chrono>
#include <thread>

// Pause between two looks at the mouse and the keys while a screen waits, milliseconds. Far
// shorter than any click; at 1 ms the wakeups alone cost a few per cent of a core.
static const int wait_rest_ms = 10;

static void flip() {
    ol::Canvas::Refresh();
}

void (*show_back_buffer)() = flip;

static void sleep_between_looks() {
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_rest_ms));
}

void (*rest_between_looks)() = sleep_between_looks;

bool must_stand_still() {
    focus_watch.update();
    focus_watch.look_at_buttons(mouse_b); // a click on the window brings the player back too
    return focus_watch.away();
}

// True once after the game stood still and may go on: the player came back.
static bool stood_still() {
    return focus_watch.take_return();
}

// Draws the waiting screen again when the window system asked for it (the window was
// uncovered, shown again or grew): an untouched waiting screen is shown once and left alone.
static void redraw_when_asked(void (*redraw)()) {
    if (redraw != nullptr && ol::WindowEvents::TakeRedrawRequest())
        redraw();
}

// Allegro keeps mouse_b and key current in the background; the wait only looks, resting a
// moment between looks.
bool wait_for_click_or_escape(void (*redraw)()) {
    bool was_away = false; // a wait begun while away silences the hum at its first look
    while (!close_requested) {
        const bool away = must_stand_still();
        if (away && !was_away)
            silence_paddle_sound();
        if (stood_still()) {
            mouse_up = false; // the click that brought the focus back
            restore_paddle_sound();
        }
        was_away = away;
        if (!away) {
            // The keys as the frame loop reads them: a key held from play into the wait (or
            // back) makes no new edge.
            input_controller.update();
            if (mouse_b == 0)
                mouse_up = true;
            if ((mouse_b & 1) && mouse_up)
                return true;
            if (input_controller.pressed(KEY_ESC))
                return true;
            get_window_keys(); // the screen is drawn again at its new size when asked
        }
        redraw_when_asked(redraw);
        rest_between_looks();
    }
    return false;
}

void show_paused_screen() {
    draw_paused_screen();
    show_back_buffer();
}

void stand_still(void (*redraw)()) {
    // The time away is no frame time: the first frame after it runs at the time scale of the
    // last one before.
    ol::FpsCounter::Pause();
    silence_paddle_sound();
    ol::WindowEvents::TakeRedrawRequest(); // this drawing answers any request made before it
    redraw();
    while (!close_requested) {
        if (!must_stand_still())
            break;
        redraw_when_asked(redraw);
        rest_between_looks();
    }
    ol::FpsCounter::Resume();
    stood_still();
    restore_paddle_sound();
    mouse_up = false;     // the click that brought the focus back serves nothing
    player.track.clear(); // the paddle's jump to the mouse's new place is no curve
}
