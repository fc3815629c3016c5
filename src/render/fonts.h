// The game's two fonts, loaded once at start-up and kept to the end; only render/ prints.
#pragma once

namespace ol {
class TextRenderer;
} // namespace ol

extern const char* const font_file; // both fonts' file, found beside the executable
extern const int small_font_size;   // glyph size of SmallFont, pixels
extern int font_size;               // glyph size of LargeFont, pixels
extern ol::TextRenderer LargeFont;  // white, font_size x font_size
extern ol::TextRenderer SmallFont;  // grey, small_font_size x small_font_size

// Both fonts are tried even when the first fails; one message covers either failure. True
// when at least one font failed.
bool load_fonts();
