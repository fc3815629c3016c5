// The pictures and their loader. A Bitmap's constructor only empties its members (no file, no
// library call), so these may be built in any order with the program's other globals; their
// textures are released at exit after Allegro has shut down, which the kit guards.
#include "pictures.h"

#include "../game/paddle.h"
#include "../kit/ol.h"

#define DEFINE_PICTURE(bitmap, file) ol::Bitmap bitmap;
PICTURE_TABLE(DEFINE_PICTURE)
#undef DEFINE_PICTURE

#define PICTURE_TABLE_ROW(bitmap, file) {file, &bitmap},
const picture_row picture_table[picture_count] = {PICTURE_TABLE(PICTURE_TABLE_ROW)};
#undef PICTURE_TABLE_ROW

bool load_paddle_picture(const char* filename) {
    const bool loaded = paddle_img.Load(filename, 0);
    set_paddle_picture_size(paddle_img.Width(), paddle_img.Height());
    return loaded;
}

void load_pictures() {
    for (const picture_row& row : picture_table)
        row.bitmap->Load(row.file, 0);
    // The mouse mapping keeps the paddle picture inside the walls by its size.
    set_paddle_picture_size(paddle_img.Width(), paddle_img.Height());
}
