// The platform the tests run the game on instead of Allegro's: a screen that has only a size,
// input put back to rest, a mixer that records, and a frame-rate timer that is driven by hand.
// Unit tests and benchmarks use all of it; kit tests, which open a real screen, use the input,
// the mixer and the timer.
#pragma once

#include "game/focus_watch.h"
#include "game/rules.h"
#include "kit/focus.h"
#include "shell/globals.h"
#include "sound/sample_output.h"
#include "sound/samples.h"
#include "timing/fps_counter.h"

#include <allegro.h>
#include <vector>

namespace null_platform {

// --- Screen -----------------------------------------------------------------------------------

// SCREEN_W and SCREEN_H read the graphics driver; a driver record that carries only a size
// stands in for an open screen.
inline GFX_DRIVER screen_driver;

inline void fake_screen(int w = 800, int h = 600) {
    screen_driver = GFX_DRIVER{};
    screen_driver.w = w;
    screen_driver.h = h;
    gfx_driver = &screen_driver;
}

inline void no_screen() {
    gfx_driver = nullptr;
}

// --- Input ------------------------------------------------------------------------------------

// No key down, the mouse in the middle of an 800 x 600 screen with no button held, the click
// latch open, no close request, no word yet of the window's focus.
inline void reset_input() {
    for (int i = 0; i < KEY_MAX; i++)
        key[i] = 0;
    mouse_x = 400;
    mouse_y = 300;
    mouse_b = 0;
    mouse_up = true;
    close_requested = false;
    ol::WindowFocus::latest = ol::WindowFocus::UNKNOWN;
    focus_watch.reset();
}

// --- Mixer ------------------------------------------------------------------------------------

struct MixerCall {
    SAMPLE* spl;
    int vol, pan, freq, loop;
};

// What reached the mixer, in order: voices started, and changes to a playing voice.
inline std::vector<MixerCall> played;
inline std::vector<MixerCall> adjusted;

inline void record_play(SAMPLE* spl, int vol, int pan, int freq, int loop) {
    played.push_back({spl, vol, pan, freq, loop});
}
inline void record_adjust(SAMPLE* spl, int vol, int pan, int freq, int loop) {
    adjusted.push_back({spl, vol, pan, freq, loop});
}

// The sound effects skip null samples, so each row of the sample table gets a stand-in of its
// own while the mixer records; only its address matters, nothing reads it. A test names the
// sample it expects by its handle (ball_return_close_smp), which then holds the stand-in.
inline SAMPLE stand_ins[sample_count];

inline int count_plays(SAMPLE* spl) {
    int n = 0;
    for (const MixerCall& p : played)
        n += p.spl == spl;
    return n;
}

// Points the mixer at the recorders (clearing them) and every handle of the sample table at
// its stand-in. stop() puts the real mixer back and every handle to null.
class RecordingMixer {
  public:
    void start() {
        saved_play_ = sample_play;
        saved_adjust_ = sample_adjust;
        sample_play = record_play;
        sample_adjust = record_adjust;
        played.clear();
        adjusted.clear();
        for (int i = 0; i < sample_count; i++)
            *sample_table[i].handle = &stand_ins[i];
    }
    void stop() {
        sample_play = saved_play_;
        sample_adjust = saved_adjust_;
        for (const sample_row& row : sample_table)
            *row.handle = nullptr;
    }

  private:
    sample_play_function saved_play_ = nullptr, saved_adjust_ = nullptr;
};

// --- Frame-rate timer -------------------------------------------------------------------------

// The counter's values as the program starts, read from the counter itself before any test
// runs (its variables are constants until the first call changes them).
struct FpsCounterValues {
    float defaultFps;
    float fps, deltaTime, actionLimit;
    int32_t framesPerCheck, quickFPC, normalFPC;
    bool useAdvanced;
};
inline const FpsCounterValues fps_counter_at_start = {
    ol::FpsCounter::defaultFps,     ol::FpsCounter::fps,
    ol::FpsCounter::deltaTime,      ol::FpsCounter::actionLimit,
    ol::FpsCounter::framesPerCheck, ol::FpsCounter::quickFPC,
    ol::FpsCounter::normalFPC,      ol::FpsCounter::useAdvanced};

// Puts the counter back to how the program starts: no window under way, nothing paused.
inline void reset_fps_counter() {
    using ol::FpsCounter;
    const FpsCounterValues& v = fps_counter_at_start;
    FpsCounter::defaultFps = v.defaultFps;
    FpsCounter::timer = 0;
    FpsCounter::frameCount = 0;
    FpsCounter::fps = v.fps;
    FpsCounter::deltaTime = v.deltaTime;
    FpsCounter::paused = false;
    FpsCounter::pausedTimer = 0;
    FpsCounter::framesPerCheck = v.framesPerCheck;
    FpsCounter::quickFPC = v.quickFPC;
    FpsCounter::normalFPC = v.normalFPC;
    FpsCounter::actionLimit = v.actionLimit;
    FpsCounter::useAdvanced = v.useAdvanced;
    FpsCounter::ticking = false;
}

// What the counter asked of the timer: no real timer starts, the test moves the clock. The
// tick is installed by Start and Resume and removed by Pause.
struct InstalledTimer {
    void (*proc)(void) = nullptr;
    long period = 0;
    int calls = 0;
    int removals = 0;
    bool installed = false;
};
inline InstalledTimer installed_timer;

inline int record_install(void (*proc)(void), long period) {
    installed_timer.proc = proc;
    installed_timer.period = period;
    installed_timer.installed = true;
    ++installed_timer.calls;
    return 0;
}

inline void record_remove(void (*proc)(void)) {
    if (proc == installed_timer.proc)
        installed_timer.installed = false;
    ++installed_timer.removals;
}

// Points the counter's timer installation and removal at the recorders (clearing them) and the
// counter to its start values; stop() puts Allegro's timer back.
class ManualTimer {
  public:
    void start() {
        saved_install_ = ol::FpsCounter::installTimer;
        saved_remove_ = ol::FpsCounter::removeTimer;
        ol::FpsCounter::installTimer = record_install;
        ol::FpsCounter::removeTimer = record_remove;
        installed_timer = InstalledTimer{};
        reset_fps_counter();
    }
    void stop() {
        ol::FpsCounter::installTimer = saved_install_;
        ol::FpsCounter::removeTimer = saved_remove_;
    }
    // As many 1 ms ticks as the milliseconds given.
    static void pass_ms(int ms) { ol::FpsCounter::timer += ms; }

  private:
    int (*saved_install_)(void (*)(void), long) = nullptr;
    void (*saved_remove_)(void (*)(void)) = nullptr;
};

} // namespace null_platform
