// The one place where a sample reaches Allegro's mixer; tests point these at recorders.
// Callers hand on only loaded samples, volume and pan within 0..255, and the frequency in
// per mille of the recorded pitch (1000 as recorded; the strikes draw 900..1100, the hum
// rises above 1000).
#pragma once

struct SAMPLE;

using sample_play_function = void (*)(SAMPLE* spl, int vol, int pan, int freq, int loop);

extern sample_play_function sample_play;   // starts a voice (Allegro's play_sample)
extern sample_play_function sample_adjust; // changes a playing voice (adjust_sample)
