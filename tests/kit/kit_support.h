// Shared by the kit tests: reading the back buffer, a scratch folder, little picture writers.
#pragma once

#include "kit/ol.h"

#include <cstdint>
#include <string>
#include <vector>

struct Pixel {
    int r, g, b, a;
};

// The back buffer's pixel at (x, y), y counted from the top of the screen.
Pixel read_pixel(int x, int y);
// The whole back buffer, top row first, 4 bytes per pixel.
std::vector<uint8_t> read_screen();
// Back buffer to opaque black.
void clear_screen();

// The smallest box around the drawn pixels of a read_screen() inside [x0, x1] x [y0, y1]
// (inclusive), a pixel counting as drawn when a colour channel is above threshold. Also the
// brightest channel among the drawn pixels and how many pixels there are neither black nor
// full (antialiased edges). Empty (right and bottom -1) when nothing is drawn.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int brightest = 0, partial = 0;
    bool empty() const { return right < left; }
};
InkBox ink_box(const std::vector<uint8_t>& screen, int x0, int y0, int x1, int y1, int threshold);
// A folder of this run's own, created on first use.
const std::string& scratch_folder();
// Bytes to a file in the scratch folder; returns its full name.
std::string write_scratch_file(const std::string& name, const std::vector<uint8_t>& bytes);

// Picture files built byte by byte: rgba holds w x h x 4 bytes, top row first.
std::vector<uint8_t> make_bmp24(int w, int h, const std::vector<uint8_t>& rgba);
std::vector<uint8_t> make_bmp32(int w, int h, const std::vector<uint8_t>& rgba);
std::vector<uint8_t> make_tga(int w, int h, int bits, const std::vector<uint8_t>& rgba);

// A w x h picture whose left half is `left` and right half is `right` (RGBA each).
std::vector<uint8_t> two_halves(int w, int h, Pixel left, Pixel right);

// The game's window resized as a window manager would, on a connection of the test's own; then
// frames (cleared and flipped) until the kit has seen the new size. False when it never does.
bool resize_window(int w, int h);

// A file of the game's data folder, by its name there ("images/ball.tga").
std::string data_file(const char* name);
// The large font and the ball, paddle and life pictures the play screen draws, loaded once.
void load_play_screen_assets();
