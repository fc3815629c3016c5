// The one place where a sample reaches Allegro's mixer; tests point these at recorders.
// Callers hand on only loaded samples and values already within 0..255.
#pragma once

struct SAMPLE;

using sample_play_function = void (*)(SAMPLE* spl, int vol, int pan, int freq, int loop);

extern sample_play_function sample_play;   // starts a voice (Allegro's play_sample)
extern sample_play_function sample_adjust; // changes a playing voice (adjust_sample)
