// The game's two fonts, loaded once at start-up and kept to the end; only render/ prints.
#pragma once

namespace ol {
class TextRenderer;
} // namespace ol

extern int font_size;              // glyph size of LargeFont, pixels
extern ol::TextRenderer LargeFont; // white, font_size x font_size
extern ol::TextRenderer SmallFont; // grey, 20 x 20

// Both fonts are tried even when the first fails; one message covers either failure. True
// when at least one font failed.
bool load_fonts();
