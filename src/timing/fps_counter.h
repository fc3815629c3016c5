// Frame-rate counter: turns the measured frame rate into the time scale by which every
// movement is multiplied. One counter for the program, all static.
#pragma once

#include <atomic>
#include <cstdint>

namespace ol {

class FpsCounter {
  public:
    // Reference rate, reset counts, window of normalFPC, and the 1 ms tick installed.
    static void Start(float defaultFps);
    // Counts one frame, closes the window when it is full; returns the time scale.
    static float NewFrameStarted();
    static float GetDeltaTime();
    static float GetFps();
    // The 1 ms timer callback: one atomic increment.
    static void Tick();
    // Pause stops the 1 ms tick as well (a wait then costs no thousand wake-ups a second);
    // Resume starts it again, the count where it stood at Pause.
    static void Pause();
    static void Resume();
    // -1: adaptive window starting at 30 frames; anything else: a fixed window of n frames.
    static void SetNumOfAveragedFrames(int n);

    static float defaultFps;
    static std::atomic<int32_t> timer; // ms counted since the window began
    static int32_t frameCount;
    static float fps;
    static float deltaTime;
    static bool paused;
    static int32_t pausedTimer;
    static int32_t framesPerCheck;
    static int32_t quickFPC;
    static int32_t normalFPC;
    static float actionLimit;
    static bool useAdvanced;
    static bool ticking; // Start has installed the tick

    // Starts the 1 ms tick: Allegro's install_int. Tests that drive the count by hand put a
    // recorder here instead.
    static int (*installTimer)(void (*proc)(void), long speed);
    // Stops it: Allegro's remove_int.
    static void (*removeTimer)(void (*proc)(void));
};

} // namespace ol
