// Default route of every sample to Allegro's mixer.
#include "sample_output.h"

#include <allegro.h>
#include <cstdio>

// --- Tuning -------------------------------------------------------------------------------
// Allegro's ALSA driver mixes and writes at most one period per pass of its background thread,
// which sleeps about 10 ms between passes: a period must last longer than a pass. The queue
// must outlast the thread's longest stall on a busy machine (README, Performance).
static const int MIXER_PERIOD_FRAMES = 1024; // frames of 1/44100 s: 23.2 ms
static const int MIXER_PERIODS = 4;          // periods queued: 92.9 ms

static void play_on_mixer(SAMPLE* spl, int vol, int pan, int freq, int loop) {
    play_sample(spl, vol, pan, freq, loop); // the voice number is of no use to the game
}

static void adjust_on_mixer(SAMPLE* spl, int vol, int pan, int freq, int loop) {
    adjust_sample(spl, vol, pan, freq, loop);
}

sample_play_function sample_play = play_on_mixer;
sample_play_function sample_adjust = adjust_on_mixer;

// As an override, not set_config_int: Allegro writes changed settings back to the player's
// configuration file at exit, and an override is never written.
void set_mixer_queue() {
    char config[96];
    const int length =
        std::snprintf(config, sizeof config, "[sound]\nalsa_fragsize = %d\nalsa_numfrags = %d\n",
                      MIXER_PERIOD_FRAMES, MIXER_PERIODS);
    override_config_data(config, length);
}
