// The pictures and their loader. A Bitmap's constructor only empties its members (no file, no
// library call), so these may be built in any order with the program's other globals; their
// textures are released at exit after Allegro has shut down, which the kit guards.
#include "pictures.h"

#include "../kit/ol.h"

#define DEFINE_PICTURE(bitmap, file) ol::Bitmap bitmap;
PICTURE_TABLE(DEFINE_PICTURE)
#undef DEFINE_PICTURE

#define PICTURE_TABLE_ROW(bitmap, file) {file, &bitmap},
const picture_row picture_table[picture_count] = {PICTURE_TABLE(PICTURE_TABLE_ROW)};
#undef PICTURE_TABLE_ROW

void load_pictures() {
    for (const picture_row& row : picture_table)
        row.bitmap->Load(row.file, 0);
}
