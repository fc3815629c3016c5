// The game's two fonts, loaded once at start-up and kept to the end; only render/ prints.
#pragma once

#include "../kit/rgba.h"

#include <string>

namespace ol {
class TextRenderer;
} // namespace ol

extern const char* const font_file; // both fonts' file, found beside the executable
extern const int small_font_size;   // glyph size of SmallFont, pixels
extern int font_size;               // glyph size of LargeFont, pixels

// One row per font: its renderer (a global of that name), its file, its glyph width and height
// in pixels (square glyphs) and its colour. The order is the loading order.
// clang-format off
#define FONT_TABLE(row)                                                 \
    row(LargeFont, font_file, font_size,       ol::Rgba::WHITE)         \
    row(SmallFont, font_file, small_font_size, ol::Rgba(155, 155, 155, 255))
// clang-format on

#define DECLARE_FONT(font, file, size, colour) extern ol::TextRenderer font;
FONT_TABLE(DECLARE_FONT) // LargeFont: white, font_size; SmallFont: grey, small_font_size
#undef DECLARE_FONT

#define COUNT_FONT_ROW(font, file, size, colour) +1
constexpr int font_count = 0 FONT_TABLE(COUNT_FONT_ROW);
#undef COUNT_FONT_ROW

struct font_row {
    ol::TextRenderer* font;
    const char* file;
    const int* size; // font_size may change while the game runs
    ol::Rgba colour;
};

// The rows of FONT_TABLE, for whatever goes through every font (the loader, the benchmarks,
// the kit tests).
extern const font_row font_table[font_count];

// Loads one font of the table from its file under `folder` (a path ending in '/', or "" for the
// folder the game runs in). True when it loaded.
bool load_font(ol::TextRenderer& font, const std::string& folder);
// Every font of the table, from the folder the game runs in. Both fonts are tried even when the
// first fails; one message covers either failure. True when at least one font failed.
bool load_fonts();
