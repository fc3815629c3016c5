// Sound effects and the paddle hum. Everything runs on the frame loop's thread; the samples
// were loaded at start-up and a sample that failed to load (null) is simply not played.
#include "sound_effects.h"

#include "../game/random.h"
#include "sample_output.h"
#include "samples.h"

// --- Tuning -------------------------------------------------------------------------------
static const int FULL_VOLUME = 255;         // mixer volume, 0..255
static const int CENTRE_PAN = 128;          // mixer pan, 0 left .. 255 right
static const int RECORDED_PITCH = 1000;     // mixer frequency, 1000 = as recorded
static const int PITCH_LOW = 900;           // strike and bounce pitch draw, per mille
static const int PITCH_HIGH = 1100;         // strike and bounce pitch draw, per mille
static const int HUM_START_VOLUME = 1;      // mixer volume of the hum before its first update
static const float HUM_FLOOR = 0.1f;        // quietest hum, fraction of full volume
static const float HUM_PITCH_RANGE = 35.0f; // per mille of pitch per unit of hum argument

float current_paddle_vol = 0.0f;
float paddle_panning = 0.0f;
float paddle_volume_fall_off_rate = 0.06f;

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
    return random_int(PITCH_LOW, PITCH_HIGH);
}

void play_player_deflect_sound(float panning) {
    int freq = random_pitch();
    play_once(ball_return_close_smp, FULL_VOLUME, to_mixer(panning), freq);
}

void play_enemy_deflect_sound(float panning) {
    int freq = random_pitch();
    play_once(ball_return_far_smp, FULL_VOLUME, to_mixer(panning), freq);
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
    play_once(win_smp, FULL_VOLUME, CENTRE_PAN, RECORDED_PITCH);
}

void play_lose_sound() {
    play_once(lose_smp, FULL_VOLUME, CENTRE_PAN, RECORDED_PITCH);
}

// The hum loops from the end of the title screen until the program ends.
void play_paddle_sound() {
    if (paddle_smp)
        sample_play(paddle_smp, HUM_START_VOLUME, CENTRE_PAN, RECORDED_PITCH, 1);
}

// Instant attack, linear fall over the game time since the last update (in the raising call
// too), never below the floor. The pitch follows the argument directly, not the decayed level.
void update_paddle_sound(float volume, float elapsed) {
    if (volume > current_paddle_vol)
        current_paddle_vol = volume;
    current_paddle_vol -= paddle_volume_fall_off_rate * elapsed;
    if (current_paddle_vol <= HUM_FLOOR)
        current_paddle_vol = HUM_FLOOR;
    if (paddle_smp)
        sample_adjust(paddle_smp, to_mixer(current_paddle_vol), to_mixer(paddle_panning),
                      RECORDED_PITCH + (int)(volume * HUM_PITCH_RANGE), 1);
}

// Heard from the next hum update on.
void update_paddle_panning(float panning) {
    paddle_panning = panning;
}
