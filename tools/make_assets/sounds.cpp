// The game's sounds: strikes, wall knocks, the paddle's two hum loops and the point cues,
// synthesised from decaying sine partials, filtered noise, one-pole filters and a small room.
#include "assets.h"

#include <algorithm>
#include <cmath>

static const int SAMPLE_RATE = 44100;  // Hz, 16-bit mono PCM
static const float HUM_SECONDS = 1.0f; // loop length; every partial is a whole number of Hz

// Each sound that uses noise draws it from a stream of its own, so a sound added, removed or
// moved leaves every other file as it was. A new sound takes a new seed of any value (not 0).
// These are where one stream through the sounds, in this file's order, stood at each of them:
// kept so that the files stay the same.
static const uint32_t CLOSE_RETURN_SEED = 0x4b656c76; // "Kelv"
static const uint32_t FAR_RETURN_SEED = 0x1e1f6d6e;
static const uint32_t WALL_BOUNCE_SEED = 0xaa29b194;
static const uint32_t WALL_BOUNCE_FAR_SEED = 0x95588f5a;
static const uint32_t PADDLE_HUM_SEED = 0x72d56aa8;
static const uint32_t PADDLE_WET_SEED = 0x78859dbf;

// xorshift32: the same numbers on every machine, unlike rand().
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    float next() { // -1 .. 1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float)(state & 0xffffff) / (float)0x800000 - 1.0f;
    }
    float unit() { return next() * 0.5f + 0.5f; } // 0 .. 1
};

// Samples are floats at SAMPLE_RATE, -1 .. 1.
typedef std::vector<float> Wave;

static Wave silence(float seconds) {
    return Wave((size_t)std::lround(seconds * SAMPLE_RATE), 0.0f);
}

// One ringing partial of a struck body: frequency in Hz, amplitude, decay time constant in s.
struct Partial {
    float freq, amp, decay;
};

// Sums decaying partials; the pitch starts a little sharp and settles (the knock of contact).
static void add_partials(Wave& w, const Partial* parts, int count, float pitch_drop,
                         float drop_time, Noise& noise) {
    for (int p = 0; p < count; p++) {
        float phase = noise.unit() * 2.0f * PI;
        for (size_t i = 0; i < w.size(); i++) {
            float t = (float)i / SAMPLE_RATE;
            float f = parts[p].freq * (1.0f + pitch_drop * std::exp(-t / drop_time));
            phase += 2.0f * PI * f / SAMPLE_RATE;
            w[i] += parts[p].amp * std::exp(-t / parts[p].decay) * std::sin(phase);
        }
    }
}

// A short burst of filtered noise: the click of the contact.
static void add_click(Wave& w, float amp, float decay, float lowpass_hz, Noise& noise) {
    float k = 1.0f - std::exp(-2.0f * PI * lowpass_hz / SAMPLE_RATE);
    float state = 0;
    for (size_t i = 0; i < w.size(); i++) {
        float t = (float)i / SAMPLE_RATE;
        state += k * (noise.next() - state);
        w[i] += amp * std::exp(-t / decay) * state;
    }
}

static void lowpass(Wave& w, float cutoff_hz) {
    float k = 1.0f - std::exp(-2.0f * PI * cutoff_hz / SAMPLE_RATE);
    float state = 0;
    for (float& s : w) {
        state += k * (s - state);
        s = state;
    }
}

// A small room: four feedback combs in parallel, then two all-passes (Schroeder).
static void add_room(Wave& w, float wet, float feedback) {
    const float comb_ms[4] = {29.7f, 37.1f, 41.1f, 43.7f};
    const float allpass_ms[2] = {5.0f, 1.7f};
    Wave out(w.size(), 0.0f);
    for (float ms : comb_ms) {
        size_t d = (size_t)(ms * SAMPLE_RATE / 1000.0f);
        Wave buf(w.size(), 0.0f);
        for (size_t i = 0; i < w.size(); i++) {
            buf[i] = w[i] + (i >= d ? feedback * buf[i - d] : 0.0f);
            out[i] += buf[i] * 0.25f;
        }
    }
    for (float ms : allpass_ms) {
        size_t d = (size_t)(ms * SAMPLE_RATE / 1000.0f);
        const float g = 0.7f;
        Wave y(out.size(), 0.0f);
        for (size_t i = 0; i < out.size(); i++) {
            float delayed_in = i >= d ? out[i - d] : 0.0f;
            float delayed_out = i >= d ? y[i - d] : 0.0f;
            y[i] = -g * out[i] + delayed_in + g * delayed_out;
        }
        out = y;
    }
    for (size_t i = 0; i < w.size(); i++)
        w[i] = w[i] * (1.0f - wet) + out[i] * wet;
}

// Raised-cosine fade in and out, so a one-shot starts and stops without a click.
static void fade(Wave& w, float in_s, float out_s) {
    size_t in_n = (size_t)(in_s * SAMPLE_RATE), out_n = (size_t)(out_s * SAMPLE_RATE);
    for (size_t i = 0; i < in_n && i < w.size(); i++)
        w[i] *= 0.5f - 0.5f * std::cos(PI * i / in_n);
    for (size_t i = 0; i < out_n && i < w.size(); i++)
        w[w.size() - 1 - i] *= 0.5f - 0.5f * std::cos(PI * i / out_n);
}

static void normalise(Wave& w, float peak_dbfs) {
    float peak = 0;
    for (float s : w)
        peak = std::max(peak, std::fabs(s));
    if (peak <= 0.0f)
        return;
    float gain = std::pow(10.0f, peak_dbfs / 20.0f) / peak;
    for (float& s : w)
        s *= gain;
}

// 16-bit mono PCM WAV.
static bool write_wav(const std::string& path, const Wave& w) {
    std::vector<uint8_t> out;
    const uint32_t data_size = (uint32_t)w.size() * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + data_size);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, SAMPLE_RATE);
    put32(out, SAMPLE_RATE * 2); // bytes per second
    put16(out, 2);               // bytes per frame
    put16(out, 16);              // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, data_size);
    for (float s : w) {
        long v = std::lround(clampf(s, -1.0f, 1.0f) * 32767.0f);
        put16(out, (uint32_t)(int16_t)v & 0xffff);
    }
    return write_file(path, out);
}

// The player's strike: a bright, glassy "pock" close to the ear.
static bool make_close_return(const Folders& f) {
    Noise noise(CLOSE_RETURN_SEED);
    const Partial parts[] = {{1320, 1.00f, 0.045f},
                             {2870, 0.55f, 0.025f},
                             {4460, 0.30f, 0.014f},
                             {6710, 0.15f, 0.008f},
                             {430, 0.45f, 0.020f}};
    Wave w = silence(0.18f);
    add_partials(w, parts, 5, 0.04f, 0.008f, noise);
    add_click(w, 0.9f, 0.0015f, 9000, noise);
    fade(w, 0.0006f, 0.02f);
    normalise(w, -4.0f);
    return write_wav(output_path(f, "sounds/close return.wav"), w);
}

// The computer's strike at the far end: lower, duller, softer onset, heard through the room.
static bool make_far_return(const Folders& f) {
    Noise noise(FAR_RETURN_SEED);
    const Partial parts[] = {
        {990, 1.00f, 0.050f}, {2150, 0.40f, 0.028f}, {3350, 0.15f, 0.015f}, {320, 0.40f, 0.025f}};
    Wave w = silence(0.28f);
    add_partials(w, parts, 4, 0.03f, 0.010f, noise);
    add_click(w, 0.4f, 0.002f, 3000, noise);
    fade(w, 0.004f, 0.0f);
    lowpass(w, 2400);
    lowpass(w, 2400);
    add_room(w, 0.35f, 0.55f);
    fade(w, 0.0f, 0.05f);
    normalise(w, -3.0f);
    return write_wav(output_path(f, "sounds/far return.wav"), w);
}

// The ball against a side wall near the player: a short hollow knock.
static bool make_wall_bounce(const Folders& f) {
    Noise noise(WALL_BOUNCE_SEED);
    const Partial parts[] = {
        {210, 1.00f, 0.035f}, {530, 0.60f, 0.024f}, {1180, 0.35f, 0.012f}, {2300, 0.18f, 0.006f}};
    Wave w = silence(0.14f);
    add_partials(w, parts, 4, 0.06f, 0.006f, noise);
    add_click(w, 0.6f, 0.002f, 4000, noise);
    lowpass(w, 6000); // keeps the knock woody rather than clicky
    fade(w, 0.0008f, 0.02f);
    normalise(w, -4.0f);
    return write_wav(output_path(f, "sounds/wall_bounce.wav"), w);
}

// The same knock deep in the arena: lower, muffled and with some room.
static bool make_wall_bounce_far(const Folders& f) {
    Noise noise(WALL_BOUNCE_FAR_SEED);
    const Partial parts[] = {{170, 1.00f, 0.040f}, {430, 0.50f, 0.026f}, {960, 0.20f, 0.012f}};
    Wave w = silence(0.25f);
    add_partials(w, parts, 3, 0.05f, 0.008f, noise);
    add_click(w, 0.3f, 0.003f, 1500, noise);
    fade(w, 0.003f, 0.0f);
    lowpass(w, 1300);
    add_room(w, 0.4f, 0.55f);
    fade(w, 0.0f, 0.05f);
    normalise(w, -3.0f);
    return write_wav(output_path(f, "sounds/wall_bounce_far.wav"), w);
}

// The paddle's hum: a soft electric drone. It loops, so every partial and every wobble makes a
// whole number of cycles in HUM_SECONDS (whole Hz in a one-second loop) and the end runs into
// the start without a seam.
struct HumPartial {
    int freq; // Hz
    float amp;
    int wobble_hz; // slow amplitude wobble, whole cycles per loop; 0 for none
};

static const HumPartial HUM_PARTIALS[] = {{98, 1.00f, 0},  {99, 0.45f, 0},   {196, 0.50f, 2},
                                          {294, 0.28f, 0}, {392, 0.16f, 3},  {490, 0.08f, 0},
                                          {588, 0.05f, 4}, {1470, 0.025f, 5}};

static Wave hum(int detune_hz, Noise& noise) {
    Wave w = silence(HUM_SECONDS);
    for (const HumPartial& p : HUM_PARTIALS) {
        float phase = noise.unit() * 2.0f * PI;
        for (size_t i = 0; i < w.size(); i++) {
            float t = (float)i / SAMPLE_RATE;
            float wobble =
                p.wobble_hz ? 0.75f + 0.25f * std::sin(2.0f * PI * p.wobble_hz * t) : 1.0f;
            w[i] += p.amp * wobble * std::sin(2.0f * PI * (p.freq + detune_hz) * t + phase);
        }
    }
    return w;
}

static bool make_paddle_hum(const Folders& f) {
    Noise noise(PADDLE_HUM_SEED);
    Wave w = hum(0, noise);
    normalise(w, -3.0f);
    return write_wav(output_path(f, "sounds/paddle.wav"), w);
}

// The wetter hum: two detuned voices for a chorus and a diffuse echo that wraps round the loop,
// so the tail of the last cycle already sounds at the start and the loop stays seamless.
static bool make_paddle_wet(const Folders& f) {
    Noise noise(PADDLE_WET_SEED);
    Wave dry = hum(0, noise);
    Wave up = hum(1, noise), down = hum(-1, noise);
    for (size_t i = 0; i < dry.size(); i++)
        dry[i] += 0.5f * (up[i] + down[i]);
    const int taps = 300;
    const float tail_s = 0.45f;
    Wave wet(dry.size(), 0.0f);
    for (int k = 0; k < taps; k++) {
        float delay_s = 0.012f + noise.unit() * tail_s;
        float gain = 0.06f * std::exp(-delay_s / 0.15f) * (noise.next() < 0 ? -1.0f : 1.0f);
        size_t d = (size_t)(delay_s * SAMPLE_RATE) % dry.size();
        for (size_t i = 0; i < dry.size(); i++)
            wet[i] += gain * dry[(i + dry.size() - d) % dry.size()];
    }
    // Lowpass the echo in a loop-safe way: run it twice round and keep the second turn.
    Wave twice(wet);
    twice.insert(twice.end(), wet.begin(), wet.end());
    lowpass(twice, 1800);
    for (size_t i = 0; i < dry.size(); i++)
        dry[i] = 0.6f * dry[i] + twice[dry.size() + i];
    normalise(dry, -3.0f);
    return write_wav(output_path(f, "sounds/paddle_wet.wav"), dry);
}

// A bell-like note: fundamental and two overtones, quick attack, ringing decay.
static void add_bell(Wave& w, float start_s, float freq, float amp, float decay) {
    size_t start = (size_t)(start_s * SAMPLE_RATE);
    const float overtone[3] = {1.0f, 2.0f, 3.01f};
    const float weight[3] = {1.0f, 0.32f, 0.12f};
    for (size_t i = start; i < w.size(); i++) {
        float t = (float)(i - start) / SAMPLE_RATE;
        float env = std::min(1.0f, t / 0.004f) * std::exp(-t / decay);
        float s = 0;
        for (int k = 0; k < 3; k++)
            s += weight[k] * std::exp(-t * k * 4.0f) * std::sin(2.0f * PI * freq * overtone[k] * t);
        w[i] += amp * env * s;
    }
}

// A point won: a quick rising arpeggio that rings out.
static bool make_win(const Folders& f) {
    const float notes_hz[4] = {523.25f, 659.25f, 783.99f, 1046.50f}; // C E G C
    const float step_s = 0.075f;
    Wave w = silence(0.65f);
    for (int n = 0; n < 4; n++)
        add_bell(w, n * step_s, notes_hz[n], n == 3 ? 1.0f : 0.75f, n == 3 ? 0.16f : 0.10f);
    add_room(w, 0.2f, 0.5f);
    fade(w, 0.0f, 0.06f);
    normalise(w, -4.0f);
    return write_wav(output_path(f, "sounds/win.wav"), w);
}

// A point lost: a soft, slightly hollow tone that slides down by an octave.
static bool make_lose(const Folders& f) {
    const float from_hz = 392.0f, to_hz = 185.0f, length_s = 0.62f;
    Wave w = silence(length_s);
    float phase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        float t = (float)i / SAMPLE_RATE;
        float glide = smoothstep(0.05f, 0.5f, t);
        float vibrato = 1.0f + 0.012f * std::sin(2.0f * PI * 6.0f * t) * glide;
        float f = from_hz * std::pow(to_hz / from_hz, glide) * vibrato;
        phase += 2.0f * PI * f / SAMPLE_RATE;
        float s = std::sin(phase) + 0.30f * std::sin(3 * phase) + 0.12f * std::sin(5 * phase) +
                  0.2f * std::sin(2 * phase);
        // A firm onset that settles, then a long fade as the tone sinks.
        float env = std::min(1.0f, t / 0.01f) * (0.5f + 0.5f * std::exp(-t / 0.08f)) *
                    (1.0f - smoothstep(0.2f, length_s, t) * 0.9f);
        w[i] = s * env;
    }
    lowpass(w, 2500);
    fade(w, 0.003f, 0.06f);
    normalise(w, -4.0f);
    return write_wav(output_path(f, "sounds/lose.wav"), w);
}

bool make_sounds(const Folders& f) {
    return make_close_return(f) && make_far_return(f) && make_wall_bounce(f) &&
           make_wall_bounce_far(f) && make_paddle_hum(f) && make_paddle_wet(f) && make_win(f) &&
           make_lose(f);
}
