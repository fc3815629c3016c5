// The game's text log, "program.log" in the working directory (opened and emptied when
// log_file is built, before main runs).
#include "globals.h"

#include <fstream>

// One line per call. No flush: the text reaches the file when the stream's buffer fills or
// when the log is closed.
void log(std::string message) {
    log_file << message;
    log_file << '\n';
}

void close_log() {
    log_file.close();
}
