// Puts the frame-rate counter back to the values it has when the program starts.
#pragma once

#include "timing/fps_counter.h"

inline void reset_fps_counter() {
    using ol::FpsCounter;
    FpsCounter::defaultFps = 60.0f;
    FpsCounter::timer = 0;
    FpsCounter::frameCount = 0;
    FpsCounter::fps = 0.0f;
    FpsCounter::deltaTime = 0.0f;
    FpsCounter::paused = false;
    FpsCounter::pausedTimer = 0;
    FpsCounter::framesPerCheck = 30;
    FpsCounter::quickFPC = 10;
    FpsCounter::normalFPC = 50;
    FpsCounter::actionLimit = 0.3f;
    FpsCounter::useAdvanced = true;
}
