// The quit flags: plain values, set before any constructor runs. The state of each module is
// defined in its own file (the log in log.cpp, the pictures and fonts in render/, the samples in
// sound/, the click latch and the tick in game/rules.cpp, the time scale in timing/).
#include "globals.h"

bool abort_game = false;
std::atomic<bool> close_requested{false};
