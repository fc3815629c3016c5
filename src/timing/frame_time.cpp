// The frame's time scale: a plain value, set before any constructor runs.
#include "frame_time.h"

float deltaTime = 1.2f;
