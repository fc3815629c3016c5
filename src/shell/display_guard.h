// The guard of the desktop's video mode. Full screen switches the X server's video mode, and
// the server keeps it when the game dies without putting it back (SIGKILL, an out-of-memory
// kill). A small process of its own, forked before anything else starts, notes the desktop's
// mode and puts it back once the game has ended in whatever way, if the game's mode is still
// in use then. It ends at once where the server cannot switch modes (or there is no display),
// and with the game otherwise: it never outlives it.
//   start_display_guard(w, h)  first thing in main (one thread, no X connection yet); w x h is
//                              the mode full screen sets
//   wait_for_display_guard()   once the game's own X connection is open (allegro_init) and
//                              before the screen is opened: returns once the guard has noted
//                              the desktop's mode or has ended (at most a few seconds); until
//                              this call a guard with nothing to guard keeps its X connection,
//                              lest the server reset as the game connects
#pragma once

void start_display_guard(int game_width, int game_height);
void wait_for_display_guard();
