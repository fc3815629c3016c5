// The game's text log, "program.log" in the working directory, opened and emptied when
// log_file is built, before main runs.
//
// Order: the log is to be emptied before anything else happens. C++ leaves the order in which
// the globals of different files are built open, so this holds because log_file is the only
// one of the program's globals whose constructor does something that can be seen: the others
// (the pictures, fonts, paddles, ball, arena, camera, key registry) only set their members,
// without a file or a library call, and the samples, flags and counters are plain values set
// before any constructor runs. A new global that opens a file or calls the library when it is
// built would break this: load it from start-up instead, as the pictures and samples are.
#include "globals.h"

#include <fstream>

std::ofstream log_file("program.log", std::ios::out | std::ios::trunc);

// One line per call, in the file when the call returns: the game can end at any moment without
// its shutdown (a lost X server ends it with _exit, lost_display.h), and nothing is then left in
// a buffer. Only the main thread writes.
void log(std::string message) {
    log_file << message;
    log_file << '\n';
    log_file.flush();
}

void close_log() {
    log_file.close();
}
