// The game's own digital sound driver for Allegro: Allegro's mixer, fed to ALSA's default
// output by the sound stream's thread (sound_stream.h). Registered between allegro_init and
// install_sound, it is the first that install_sound(DIGI_AUTODETECT, ...) tries; a player's
// own `[sound] digi_card` still picks another. When it finds no device, Allegro's own drivers
// are tried next, then silence.
#pragma once

// Allegro's id of the driver, as a `digi_card` setting would name it: "KLVO".
extern const int kelvo_digi_id;

// Puts the driver first in Allegro's list, and ALSA's own error printing through the game.
// After allegro_init, before install_sound.
void register_sound_driver();
// Right after install_sound: where the game's own stream did not open, one line on standard
// error saying why and what plays instead (another of Allegro's drivers, or nothing).
void report_sound_driver();

// At exit the stream's figures (a line "kelvo: sound stream: ...") are printed only when it ran
// dry, grew or failed, or when KELVO_SOUND_FIGURES is set in the environment.
