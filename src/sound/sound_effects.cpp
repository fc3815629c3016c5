// Sound effects and the paddle hum. Everything runs on the frame loop's thread; the samples
// were loaded at start-up and a sample that failed to load (null) is simply not played.
#include "sound_effects.h"

#include "../random/random.h"
#include "sample_output.h"
#include "samples.h"

// --- Tuning -------------------------------------------------------------------------------
static const int full_volume = 255;         // mixer volume, 0..255
static const int centre_pan = 128;          // mixer pan, 0 left .. 255 right
static const int recorded_pitch = 1000;     // mixer frequency, 1000 = as recorded
static const int pitch_low = 900;           // strike and bounce pitch draw, per mille
static const int pitch_high = 1100;         // strike and bounce pitch draw, per mille
static const int hum_start_volume = 1;      // mixer volume of the hum before its first update
static const float quietest_hum = 0.1f;     // it falls no lower, fraction of full volume
static const float hum_pitch_range = 35.0f; // per mille of pitch per unit of hum argument

float current_paddle_vol = 0.0f;
float paddle_panning = 0.0f;
float paddle_volume_fall_off_rate = 0.06f;

// The hum's voice as the mixer last had it: whether it was started, and its pitch.
static bool hum_started = false;
static int hum_pitch = recorded_pitch;

// A fraction 0..1 as a mixer value: times 255, truncated, kept within 0..255.
static int to_mixer(float fraction) {
    float v = fraction * 255.0f;
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return (int)v;
}

static void play_once(SAMPLE* spl, int vol, int pan, int freq) {
    if (spl)
        sample_play(spl, vol, pan, freq, 0);
}

static int random_pitch() {
    return random_int(pitch_low, pitch_high);
}

void play_player_deflect_sound(float panning) {
    int freq = random_pitch();
    play_once(ball_return_close_smp, full_volume, to_mixer(panning), freq);
}

void play_enemy_deflect_sound(float panning) {
    int freq = random_pitch();
    play_once(ball_return_far_smp, full_volume, to_mixer(panning), freq);
}

// Two recordings start together, cross-faded by how deep the bounce is: only the near one at
// the player's face, only the far one at the computer's face.
void play_wall_bounce_sound(float panning, float distance) {
    int pan = to_mixer(panning);
    int far_freq = random_pitch();
    play_once(ball_wall_bounce_far_smp, to_mixer(distance), pan, far_freq);
    int near_freq = random_pitch();
    play_once(ball_wall_bounce_smp, to_mixer(1.0f - distance), pan, near_freq);
}

void play_win_sound() {
    play_once(win_smp, full_volume, centre_pan, recorded_pitch);
}

void play_lose_sound() {
    play_once(lose_smp, full_volume, centre_pan, recorded_pitch);
}

// The hum loops from the end of the title screen until the program ends.
void play_paddle_sound() {
    if (paddle_smp)
        sample_play(paddle_smp, hum_start_volume, centre_pan, recorded_pitch, 1);
    hum_started = true;
    hum_pitch = recorded_pitch;
}

// Instant attack, linear fall over the game time since the last update (in the raising call
// too), never below quietest_hum. The pitch follows the argument directly, not the decayed level.
void update_paddle_sound(float volume, float elapsed) {
    if (volume > current_paddle_vol)
        current_paddle_vol = volume;
    current_paddle_vol -= paddle_volume_fall_off_rate * elapsed;
    if (current_paddle_vol <= quietest_hum)
        current_paddle_vol = quietest_hum;
    hum_pitch = recorded_pitch + (int)(volume * hum_pitch_range);
    if (paddle_smp)
        sample_adjust(paddle_smp, to_mixer(current_paddle_vol), to_mixer(paddle_panning), hum_pitch,
                      1);
}

void silence_paddle_sound() {
    if (hum_started && paddle_smp)
        sample_adjust(paddle_smp, 0, to_mixer(paddle_panning), hum_pitch, 1);
}

void restore_paddle_sound() {
    if (hum_started && paddle_smp)
        sample_adjust(paddle_smp, to_mixer(current_paddle_vol), to_mixer(paddle_panning), hum_pitch,
                      1);
}

// Heard from the next hum update on.
void update_paddle_panning(float panning) {
    paddle_panning = panning;
}
