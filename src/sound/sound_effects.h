// Sound effects and the paddle hum.
#pragma once

// --- The hum's state; lives for the whole run, never reset ---------------------------------
extern float current_paddle_vol;          // 0 until the first update, then 0.1 .. 1.1
extern float paddle_panning;              // 0 left .. 1 right
extern float paddle_volume_fall_off_rate; // 0.06 per frame of game time (deltaTime 1)

void play_player_deflect_sound(float panning);
void play_enemy_deflect_sound(float panning);
void play_wall_bounce_sound(float panning, float distance); // distance 0 near .. 1 far
void play_win_sound();
void play_lose_sound();
void play_paddle_sound();
// The hum jumps up to `volume` and falls by the rate times `elapsed`, the game time since its
// last update (the sum of the passes' deltaTime), so it falls as fast at any frame rate.
void update_paddle_sound(float volume, float elapsed);
void update_paddle_panning(float panning);
// While the player is away the hum is silent; then it is heard again as it was. Nothing is
// changed before the hum has started, nor in the hum's state above.
void silence_paddle_sound();
void restore_paddle_sound();
