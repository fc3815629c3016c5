// The fonts and their loader. A TextRenderer's constructor only empties its members (no file,
// no library call), so these may be built in any order with the program's other globals; their
// textures are released at exit after Allegro has shut down, which the kit guards.
#include "fonts.h"

#include "../kit/ol.h"
#include <allegro.h>

const char* const font_file = "fonts/scifi2k2.ttf";
const int small_font_size = 20; // glyph width and height, pixels

int font_size = 35;

#define DEFINE_FONT(font, file, size, colour) ol::TextRenderer font;
FONT_TABLE(DEFINE_FONT)
#undef DEFINE_FONT

#define FONT_TABLE_ROW(font, file, size, colour) {&font, file, &size, colour},
const font_row font_table[font_count] = {FONT_TABLE(FONT_TABLE_ROW)};
#undef FONT_TABLE_ROW

bool load_font(ol::TextRenderer& font, const std::string& folder) {
    for (const font_row& row : font_table) {
        if (row.font != &font)
            continue;
        const std::string path = folder + row.file;
        return row.font->Load(path.c_str(), *row.size, *row.size, row.colour, 0, true);
    }
    return false;
}

bool load_fonts() {
    bool failed = false;
    for (const font_row& row : font_table)
        if (!load_font(*row.font, ""))
            failed = true;
    if (failed)
        allegro_message("ERROR: some fonts could not be loaded.");
    return failed;
}
