// Default route of every sample to Allegro's mixer.
#include "sample_output.h"

#include <allegro.h>

static void play_on_mixer(SAMPLE* spl, int vol, int pan, int freq, int loop) {
    play_sample(spl, vol, pan, freq, loop); // the voice number is of no use to the game
}

static void adjust_on_mixer(SAMPLE* spl, int vol, int pan, int freq, int loop) {
    adjust_sample(spl, vol, pan, freq, loop);
}

sample_play_function sample_play = play_on_mixer;
sample_play_function sample_adjust = adjust_on_mixer;
