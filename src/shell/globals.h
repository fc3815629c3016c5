// What the shell shares with the modules below it: the quit flags, which the frame loop, the
// title screen and the waits read, and the log, which the rules write to. Declarations only (the
// log's stream is declared ahead). Everything else lives beside the module that uses it: the
// pictures and fonts in render/, the samples in sound/, the click latch and the game tick in
// game/rules.h, the time scale in timing/frame_time.h.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>

// --- Live for the whole run; written by the frame loop and the title screen -------------
extern bool abort_game; // quit flag: only ever goes from false to true
// A close request (the window's close button, SIGTERM, SIGINT): set from Allegro's X event
// thread or a signal handler, never cleared. The waits and the frame loop end on it.
extern std::atomic<bool> close_requested;

// --- Opened before main runs, never reopened (see log.cpp for why first) -----------------
extern std::ofstream log_file; // "program.log" in the working directory, emptied at start

// Appends the message and a line break to the log, flushed to the file at once. Main thread only.
void log(std::string message);
void close_log();
