// The end of the game when its X server goes away (a logout, a crashed desktop, a dropped
// ssh -X link). Xlib finds a lost connection inside whichever call meets it, on any thread,
// and its own handler would then call exit(), whose Allegro shutdown waits for a lock that
// the thread which met it may hold. Ours ends the process at once instead.
//   watch_for_lost_display()     before allegro_init: the process's one Xlib I/O error
//                                handler, for every connection (Allegro's, the kit's, OpenGL's)
//   lost_display_line(buffer, size, name)
//                                writes the line told on standard error for that display
//                                name (nullptr: none known) into buffer, cut to fit and always
//                                ended by a line break and a zero; returns its length. Async-
//                                signal-safe: no allocation, no lock
//   end_for_lost_display(name)   writes that line with write(2) and ends the process with
//                                _exit(1), the game's ordinary ending status; runs nothing
//                                registered with atexit, no destructor and no Allegro exit.
//                                Threads that call it at once tell one line: the first ends
//                                the process, the others wait for that (at most a second)
#pragma once

#include <cstddef>

void watch_for_lost_display();
std::size_t lost_display_line(char* buffer, std::size_t size, const char* display_name);
[[noreturn]] void end_for_lost_display(const char* display_name);
