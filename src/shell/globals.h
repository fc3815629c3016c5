// What the program shares across its modules: the frame's time scale, the click latch, the
// quit flag, the game tick, the log, and the loaded fonts, pictures and samples.
// Declarations only: the kit's classes, Allegro's SAMPLE and the log's stream are declared
// ahead, so that a module takes in the kit headers it uses itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace ol {
class Bitmap;
class TextRenderer;
} // namespace ol
struct SAMPLE;

// --- Live for the whole run; written by the frame loop and the title screen -------------
extern float deltaTime;                   // time scale of this frame; 1.2 until the first pass
extern bool mouse_up;                     // a left press counts only while this is true
extern bool abort_game;                   // quit flag: only ever goes from false to true
extern std::atomic<int32_t> game_counter; // 100 Hz ticks since the logic last reset it
// A close request (the window's close button, SIGTERM, SIGINT): set from Allegro's X event
// thread or a signal handler, never cleared. The waits and the frame loop end on it.
extern std::atomic<bool> close_requested;

// --- Opened at start-up, never reopened ---------------------------------------------------
extern std::ofstream log_file; // "program.log" in the working directory, emptied at start

// --- Loaded once at start-up, released only at exit ---------------------------------------
extern int font_size;              // glyph size of LargeFont, pixels
extern ol::TextRenderer LargeFont; // white, font_size x font_size
extern ol::TextRenderer SmallFont; // grey, 20 x 20
extern ol::Bitmap paddle_img;
extern ol::Bitmap ball_img;
extern ol::Bitmap life_img;
extern ol::Bitmap Kelvo_title_img;
extern SAMPLE* ball_return_far_smp;
extern SAMPLE* ball_return_close_smp;
extern SAMPLE* ball_wall_bounce_smp;
extern SAMPLE* ball_wall_bounce_far_smp;
extern SAMPLE* paddle_smp;
extern SAMPLE* paddle_wet_smp;
extern SAMPLE* win_smp;
extern SAMPLE* lose_smp;

// Appends the message and a line break to the log; nothing is flushed.
void log(std::string message);
void close_log();
