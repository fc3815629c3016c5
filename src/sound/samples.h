// The game's samples: one table of file and handle, loaded once at start-up, kept to the end.
// A new sound is one row of SAMPLE_TABLE, plus its play function in sound_effects.cpp and the
// call where it is heard.
#pragma once

struct SAMPLE;

// One row per sample: its handle (a global of that name) and its file, found from the working
// directory, unlike fonts and pictures. The order is the loading order.
// clang-format off
#define SAMPLE_TABLE(row)                                                 \
    row(ball_return_far_smp,      "sounds/far return.wav")               \
    row(ball_return_close_smp,    "sounds/close return.wav")             \
    row(ball_wall_bounce_smp,     "sounds/wall_bounce.wav")              \
    row(ball_wall_bounce_far_smp, "sounds/wall_bounce_far.wav")          \
    row(paddle_smp,               "sounds/paddle.wav")                   \
    row(paddle_wet_smp,           "sounds/paddle_wet.wav")               \
    row(win_smp,                  "sounds/win.wav")                      \
    row(lose_smp,                 "sounds/lose.wav")
// clang-format on

// Null until loaded, and null for good when the file is missing or damaged.
#define DECLARE_SAMPLE_HANDLE(handle, file) extern SAMPLE* handle;
SAMPLE_TABLE(DECLARE_SAMPLE_HANDLE)
#undef DECLARE_SAMPLE_HANDLE

#define COUNT_SAMPLE_ROW(handle, file) +1
constexpr int sample_count = 0 SAMPLE_TABLE(COUNT_SAMPLE_ROW);
#undef COUNT_SAMPLE_ROW

struct sample_row {
    const char* file;
    SAMPLE** handle;
};

// The rows of SAMPLE_TABLE, for whatever goes through every sample (the loader, the tests'
// recording mixer).
extern const sample_row sample_table[sample_count];

// Loads every sample of the table; one that fails stays null and is never played.
void load_sounds();
