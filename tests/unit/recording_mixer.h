// A mixer that records what the sound effects hand it, and stand-ins for the eight loaded
// samples, shared by the unit tests that listen to the game.
#pragma once

#include "shell/globals.h"
#include "sound/sample_output.h"

#include <allegro.h>
#include <vector>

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

// The sound effects skip null samples, so each stand-in is an object of its own; only its
// address matters, nothing reads it.
inline SAMPLE close_return, far_return, wall_near, wall_far, hum, hum_wet, win, lose;

inline int count_plays(SAMPLE* spl) {
    int n = 0;
    for (const MixerCall& p : played)
        n += p.spl == spl;
    return n;
}

// Points the mixer at the recorders (clearing them) and the sample globals at the stand-ins.
// stop() puts the real mixer back and the sample globals to null.
class RecordingMixer {
  public:
    void start() {
        saved_play_ = sample_play;
        saved_adjust_ = sample_adjust;
        sample_play = record_play;
        sample_adjust = record_adjust;
        played.clear();
        adjusted.clear();
        ball_return_close_smp = &close_return;
        ball_return_far_smp = &far_return;
        ball_wall_bounce_smp = &wall_near;
        ball_wall_bounce_far_smp = &wall_far;
        paddle_smp = &hum;
        paddle_wet_smp = &hum_wet;
        win_smp = &win;
        lose_smp = &lose;
    }
    void stop() {
        sample_play = saved_play_;
        sample_adjust = saved_adjust_;
        ball_return_close_smp = ball_return_far_smp = ball_wall_bounce_smp = nullptr;
        ball_wall_bounce_far_smp = paddle_smp = paddle_wet_smp = win_smp = lose_smp = nullptr;
    }

  private:
    sample_play_function saved_play_ = nullptr, saved_adjust_ = nullptr;
};
