// Start-up: the libraries, the screen, the sound, the fonts, pictures and samples, the title
// screen and the 100-per-second game tick.
#include "program.h"

#include "../game/paddle.h"
#include "../game/rules.h"
#include "../kit/focus.h"
#include "../kit/ol.h"
#include "../kit/x_events.h"
#include "../render/arena.h"
#include "../render/pictures.h"
#include "../sound/samples.h"
#include "../sound/sound_driver.h"
#include "../sound/sound_effects.h"
#include "controls_manager.h"
#include "globals.h"
#include "lost_display.h"
#include "signals.h"
#include "waits.h"
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace ol;

static const int screen_width = 800;  // pixels
static const int screen_height = 600; // pixels
static const int screen_bits = 32;    // colour depth, bits per pixel
static const int screen_z_bits = 8;   // depth buffer, bits
// Flips per refresh of the display: one frame a refresh, where the driver lets us ask.
static const int swap_interval = 1;
// 100 calls a second: 1193181 Hz timer clock / 100 (Allegro's BPS_TO_TIMER(100)).
static const long game_tick_period = 11931;

// How the desktop names and shows the window; the menu entry's StartupWMClass is window_class.
static const char* const window_title = "Kelvo";
static const char* const window_instance = "kelvo";
static const char* const window_class = "Kelvo";
static const char* const window_icons[] = {
    "icons/org.kelvo.Kelvo-48.png", "icons/org.kelvo.Kelvo-64.png", "icons/org.kelvo.Kelvo-128.png",
    "icons/org.kelvo.Kelvo-256.png"};

// The window's close button (on Allegro's X event thread) only raises the flag, as SIGTERM,
// SIGINT and SIGHUP do (signals.cpp); the waits and the frame loop notice it and end the run
// normally.
static void on_close_button() {
    close_requested = true;
}

// allegro_message shows a box once Allegro runs; before that it prints to standard output
// without a line break, which would leave the text glued to the shell prompt.
static void show_fatal_message(const char* text) {
    release_close_signals(); // the message box is a child process: it must be stoppable
    allegro_message("%s", text);
    if (system_driver == nullptr) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

// Right after allegro_init: ours again over Allegro's, then the close signals held back since
// the start let through (one that came meanwhile is a close request now).
static void take_over_signals() {
    install_signal_handlers();
    release_close_signals();
}

void setup() {
    srand(time(NULL));
    // Ours before allegro_init too, so that the handlers it notes, and puts back at exit, are
    // ours. The close signals are held back meanwhile; the others find Allegro's handlers in
    // force until take_over_signals.
    remember_inherited_handlers();
    install_signal_handlers();
    // Before Allegro opens its connection: a lost X server ends the game from any thread.
    watch_for_lost_display();
    if (!Setup::SetupProgram(true, true, true, take_over_signals)) {
        // The reason on a line of its own, after the message that says it failed.
        const std::string text = "Error during the program startup!\n" + Setup::FailureReason();
        show_fatal_message(text.c_str());
        exit(-1);
    }
    Setup::SetWindowNames(window_title, window_instance, window_class);
    if (Setup::SetupScreen(screen_width, screen_height, true, screen_bits, screen_z_bits, 0)) {
        Setup::SetWindowIcon(window_icons, sizeof window_icons / sizeof window_icons[0]);
        Setup::DescribeWindow(window_title);
        WindowEvents::Watch(); // the waiting screens are drawn again when X asks for it; pings
        Setup::AskSwapInterval(swap_interval); // none offered: as fast as drawn
    } else
        allegro_message("Error while trying to set graphics mode!");
    register_sound_driver(); // the game's own stream first, Allegro's drivers after it
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, NULL) != 0) {
        allegro_message("Error initialising sound system\n%s\n", allegro_error);
        exit(-1);
    }
    report_sound_driver();
    set_close_button_callback(on_close_button);
}

// Runs on Allegro's timer thread: nothing but the increment.
void my_timer_handler() {
    game_counter.fetch_add(1);
}
END_OF_FUNCTION(my_timer_handler)

void open_program() {
    register_watched_keys();

    // A picture or sample that fails to load stays empty (null); nothing here looks.
    load_pictures();

    load_sounds();

    const Rgba paddle_color(0, 0, 255, 255);
    player.set_colors(paddle_color, paddle_color);
    enemy.set_colors(paddle_color, paddle_color);

    watch_focus();
    title_screen();

    LOCK_VARIABLE(game_counter);
    LOCK_FUNCTION(my_timer_handler);
    if (install_int_ex(my_timer_handler, game_tick_period) != 0)
        printf("unable to install the game tick (100 per second).\n%s\n", allegro_error);

    set_colors();
}

// The game pauses while the player is away from its window (game/focus_watch.h), which the
// window's focus tells. Where it cannot be watched the game plays on as if always watched.
void watch_focus() {
    if (Setup::IsScreenOpen() && !WindowFocus::Watch())
        fprintf(stderr, "unable to watch the window's focus: the game will not pause when left.\n");
}

// The title picture on a black screen, shown.
static void draw_title() {
    Canvas::Fill(Rgba::BLACK, COLOR_AND_ALPHA);
    // Each half is a whole number, so an odd size rounds towards zero.
    const float x = SCREEN_W / 2 - Kelvo_title_img.Width() / 2;
    const float y = SCREEN_H / 2 - Kelvo_title_img.Height() / 2;
    Kelvo_title_img.Blit(x, y, 1.0f);
    show_back_buffer();
}

void title_screen() {
    draw_title();

    // Without a screen there is no window to click in or press Escape on: no wait then. The
    // title is drawn again while it waits, so that it heals when uncovered.
    if (Setup::IsScreenOpen())
        wait_for_click_or_escape(draw_title);
    if (close_requested) {
        abort_game = true; // closed on the title: the run ends without starting a game
        return;
    }

    start_new_game(); // deltaTime is still 1.2 here and the tick not yet running
    play_paddle_sound();
}
