// Frame-rate counter. A 1 ms timer callback counts milliseconds; the frame side counts frames
// over a window and, when the window closes, turns frames per millisecond into the time scale.
// The adaptive window shortens after a jump in the rate and lengthens while it holds steady.
#include "fps_counter.h"

#include <allegro.h>

namespace ol {

static const int tick_period_ms = 1;        // period of the counting callback, milliseconds
static const int32_t adaptive_restart = 30; // frames in the first adaptive window after -1

float FpsCounter::defaultFps = 60.0f;
std::atomic<int32_t> FpsCounter::timer{0};
int32_t FpsCounter::frameCount = 0;
float FpsCounter::fps = 0.0f;
float FpsCounter::deltaTime = 0.0f;
bool FpsCounter::paused = false;
int32_t FpsCounter::pausedTimer = 0;
int32_t FpsCounter::framesPerCheck = 30;
int32_t FpsCounter::quickFPC = 10;
int32_t FpsCounter::normalFPC = 50;
float FpsCounter::actionLimit = 0.3f;
bool FpsCounter::useAdvanced = true;
bool FpsCounter::ticking = false;
int (*FpsCounter::installTimer)(void (*)(void), long) = install_int;
void (*FpsCounter::removeTimer)(void (*)(void)) = remove_int;

// Runs on Allegro's timer thread: nothing but the count.
void FpsCounter::Tick() {
    timer.fetch_add(1);
}
END_OF_FUNCTION(Tick)

void FpsCounter::Start(float referenceFps) {
    defaultFps = referenceFps;
    timer.store(0);
    frameCount = 0;
    paused = false;
    framesPerCheck = normalFPC;
    LOCK_VARIABLE(timer);
    LOCK_FUNCTION(Tick);
    installTimer(Tick, tick_period_ms); // without a tick no window ever closes
    ticking = true;
}

float FpsCounter::NewFrameStarted() {
    if (paused)
        return deltaTime;

    int32_t n = frameCount + 1; // this frame included
    if (n <= framesPerCheck || timer.load() <= 0) {
        frameCount = n;
        return deltaTime;
    }

    // Take the count and restart it in one step: a tick arriving after the test above is in
    // the value taken, one arriving after the exchange belongs to the next window.
    int32_t ms = timer.exchange(0);
    float oldFps = fps;
    float newFps = (float)(n * 1000.0 / ms);
    fps = newFps;

    if (useAdvanced) {
        bool large = true; // the first window has nothing to compare with
        if (oldFps != 0.0f) {
            double r = (double)newFps / oldFps;
            large = 1.0 - r > actionLimit || 1.0 - 1.0 / r > actionLimit;
        }
        if (large) {
            framesPerCheck /= 2;
            if (framesPerCheck < quickFPC)
                framesPerCheck = quickFPC;
        } else {
            framesPerCheck *= 2;
            if (framesPerCheck > normalFPC)
                framesPerCheck = normalFPC;
        }
    }

    deltaTime = (float)(defaultFps / newFps);
    frameCount = 0;
    return deltaTime;
}

float FpsCounter::GetDeltaTime() {
    return deltaTime;
}

float FpsCounter::GetFps() {
    return fps;
}

// The tick stops first, so that the count taken is the last.
void FpsCounter::Pause() {
    if (ticking)
        removeTimer(Tick);
    pausedTimer = timer.load();
    paused = true;
}

// The time that passed while paused never enters a measurement.
void FpsCounter::Resume() {
    timer.store(pausedTimer);
    paused = false;
    if (ticking)
        installTimer(Tick, tick_period_ms);
}

void FpsCounter::SetNumOfAveragedFrames(int n) {
    if (n == -1) {
        useAdvanced = true;
        framesPerCheck = adaptive_restart;
    } else {
        useAdvanced = false;
        framesPerCheck = n;
    }
}

} // namespace ol
