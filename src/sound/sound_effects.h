// Sound effects and the paddle hum.
#pragma once

// --- The hum's state; lives for the whole run, never reset ---------------------------------
extern float current_paddle_vol;          // 0 until the first update, then 0.1 .. 1.1
extern float paddle_panning;              // 0 left .. 1 right
extern float paddle_volume_fall_off_rate; // 0.06 per unit of deltaTime

void play_player_deflect_sound(float panning);
void play_enemy_deflect_sound(float panning);
void play_wall_bounce_sound(float panning, float distance); // distance 0 near .. 1 far
void play_win_sound();
void play_lose_sound();
void play_paddle_sound();
void update_paddle_sound(float volume);
void update_paddle_panning(float panning);
