// The fonts and their loader. A TextRenderer's constructor only empties its members (no file,
// no library call), so these may be built in any order with the program's other globals; their
// textures are released at exit after Allegro has shut down, which the kit guards.
#include "fonts.h"

#include "../kit/ol.h"
#include <allegro.h>

const char* const font_file = "fonts/scifi2k2.ttf";
const int small_font_size = 20; // glyph width and height, pixels

int font_size = 35;
ol::TextRenderer LargeFont;
ol::TextRenderer SmallFont;

bool load_fonts() {
    bool failed = false;
    if (!LargeFont.Load(font_file, font_size, font_size, ol::Rgba::WHITE, 0, true))
        failed = true;
    if (!SmallFont.Load(font_file, small_font_size, small_font_size, ol::Rgba(155, 155, 155, 255),
                        0, true))
        failed = true;
    if (failed)
        allegro_message("ERROR: some fonts could not be loaded.");
    return failed;
}
