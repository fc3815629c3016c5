// Start-up, title screen and the game tick.
#pragma once

void setup();            // random seed, Allegro, the kit, the screen, the sound
void open_program();     // keys, pictures, samples, colours, title screen, tick, arena colours
void title_screen();     // shows the title picture, waits for a click or Escape, starts a game
void watch_focus();      // after the screen is open: the window's focus notifications
void my_timer_handler(); // the 100 Hz game tick: one atomic increment
