// The driver's table: its own detect, init and exit; every voice, volume, pitch and pan
// function is Allegro's mixer's, so play_sample and adjust_sample behave as with Allegro's
// drivers (starting a voice and setting its volume also wake the stream, which sleeps while
// nothing sounds).
#include "sound_driver.h"
#include "sound_stream.h"
#include "stream_device.h"

#include <alsa/asoundlib.h>
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>

const int kelvo_digi_id = AL_ID('K', 'L', 'V', 'O');

// Before Allegro's own drivers (which register with priority 0) for autodetection.
static const int driver_priority = 1;
// Set (to anything) in the environment, the stream's figures are printed at every exit, not
// only when it ran dry or grew: for the tests and benchmarks that read them.
static const char* const figures_variable = "KELVO_SOUND_FIGURES";

// Why the game's own stream did not open (empty when it did), and ALSA's first own complaint
// meanwhile; written on the main thread during install_sound only.
static std::string stream_failure;
static std::string alsa_complaint;
static std::atomic<bool> noting_alsa{false};
static pthread_t noting_thread; // the thread that tries the drivers (the stream's never notes)

// ALSA's own error printing (a dozen lines on standard error for a machine without a card)
// comes here. While the drivers are tried the first complaint is noted for the one line that
// says why there is no sound; at any other time, or on the stream's thread (which must not
// allocate), the device's state tells, and nothing is noted.
static void on_alsa_error(const char* file, int line, const char* function, int err,
                          const char* format, ...) {
    (void)file;
    (void)line;
    (void)function;
    (void)err;
    if (!noting_alsa || !pthread_equal(pthread_self(), noting_thread) || !alsa_complaint.empty())
        return;
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    alsa_complaint = text;
}

// Mixes straight into the stream's chunk: the mixer was set up for exactly that many frames.
static void mix_with_allegro(int16_t* out, long frames) {
    (void)frames;
    _mix_some_samples(reinterpret_cast<uintptr_t>(out), 0, TRUE);
}

static DIGI_DRIVER kelvo_digi_driver;

// On the stream's thread: whether no voice of the mixer plays above volume 0 (the hum stays a
// playing voice at volume 0 while the game stands still). The game's thread may change a voice
// meanwhile; each field is read whole, and every change that makes a voice heard wakes the
// stream (below), so a stale answer costs nothing.
static bool mixer_silent() {
    for (int i = 0; i < kelvo_digi_driver.voices; i++) {
        if (_mixer_get_position(i) < 0)
            continue; // free, or played to its end
        if (__atomic_load_n(&_phys_voice[i].vol, __ATOMIC_RELAXED) != 0 ||
            __atomic_load_n(&_phys_voice[i].dvol, __ATOMIC_RELAXED) != 0)
            return false;
    }
    return true;
}

// The mixer's, then the stream woken: a voice started or made louder is heard.
static void start_and_wake(int voice) {
    _mixer_start_voice(voice);
    stream_wake();
}

static void set_volume_and_wake(int voice, int volume) {
    _mixer_set_volume(voice, volume);
    stream_wake();
}

static void ramp_volume_and_wake(int voice, int time, int endvol) {
    _mixer_ramp_volume(voice, time, endvol);
    stream_wake();
}

// Opens the device and readies the thread: all that can fail happens here.
static int kelvo_detect(int input) {
    if (input)
        return FALSE;
    stream_close(); // detected before (detect_digi_driver) and never started
    const char* why = "";
    stream_silent = mixer_silent;
    if (!stream_open(make_stream_device(), mix_with_allegro, why)) {
        stream_failure = why;
        return FALSE;
    }
    stream_failure.clear();
    return TRUE;
}

static int kelvo_init(int input, int voices) {
    if (input)
        return -1;
    kelvo_digi_driver.voices = voices;
    // Only an allocation of a few kilobytes can fail here, when nothing else would work either.
    if (_mixer_init(stream_chunk_frames * 2, stream_rate, TRUE, TRUE, &kelvo_digi_driver.voices) !=
        0) {
        stream_close();
        return -1;
    }
    _sound_bits = 16;
    _sound_stereo = TRUE;
    _sound_freq = stream_rate;
    stream_begin();
    return 0;
}

static void kelvo_exit(int input) {
    if (input)
        return;
    const bool ended = stream_close();
    const StreamFigures& f = stream_figures;
    const bool went_wrong =
        f.growths > 0 || f.underruns_device > 0 || f.underruns_timed > 0 || f.losses > 0;
    if (went_wrong || std::getenv(figures_variable) != nullptr) {
        char line[400];
        stream_report(line, sizeof line);
        std::fprintf(stderr, "kelvo: %s\n", line);
    }
    // A thread left stuck in the device keeps the mixer: it may still hold its lock.
    if (ended)
        _mixer_exit();
}

static DIGI_DRIVER make_driver() {
    DIGI_DRIVER d{};
    d.id = kelvo_digi_id;
    d.name = d.desc = d.ascii_name = "Kelvo stream";
    d.max_voices = MIXER_MAX_SFX;
    d.def_voices = MIXER_DEF_SFX;
    d.detect = kelvo_detect;
    d.init = kelvo_init;
    d.exit = kelvo_exit;
    d.init_voice = _mixer_init_voice;
    d.release_voice = _mixer_release_voice;
    d.start_voice = start_and_wake;
    d.stop_voice = _mixer_stop_voice;
    d.loop_voice = _mixer_loop_voice;
    d.get_position = _mixer_get_position;
    d.set_position = _mixer_set_position;
    d.get_volume = _mixer_get_volume;
    d.set_volume = set_volume_and_wake;
    d.ramp_volume = ramp_volume_and_wake;
    d.stop_volume_ramp = _mixer_stop_volume_ramp;
    d.get_frequency = _mixer_get_frequency;
    d.set_frequency = _mixer_set_frequency;
    d.sweep_frequency = _mixer_sweep_frequency;
    d.stop_frequency_sweep = _mixer_stop_frequency_sweep;
    d.get_pan = _mixer_get_pan;
    d.set_pan = _mixer_set_pan;
    d.sweep_pan = _mixer_sweep_pan;
    d.stop_pan_sweep = _mixer_stop_pan_sweep;
    d.set_echo = _mixer_set_echo;
    d.set_tremolo = _mixer_set_tremolo;
    d.set_vibrato = _mixer_set_vibrato;
    return d;
}

void register_sound_driver() {
    kelvo_digi_driver = make_driver();
    _unix_register_digi_driver(kelvo_digi_id, &kelvo_digi_driver, TRUE, driver_priority);
    snd_lib_error_set_handler(on_alsa_error);
    stream_failure.clear();
    alsa_complaint.clear();
    noting_thread = pthread_self();
    noting_alsa = true;
}

void report_sound_driver() {
    noting_alsa = false;
    if (digi_driver == nullptr || digi_driver->id == kelvo_digi_id || stream_failure.empty())
        return;
    std::string why = stream_failure;
    if (!alsa_complaint.empty())
        why += "; ALSA: " + alsa_complaint;
    if (digi_driver->id == DIGI_NONE)
        std::fprintf(stderr, "kelvo: no sound device: the game plays without sound (%s)\n",
                     why.c_str());
    else
        std::fprintf(stderr, "kelvo: no sound stream of its own (%s); playing through %s\n",
                     why.c_str(), digi_driver->ascii_name);
}
