// Clearing and showing the back buffer. A fill starts a frame: the window's size is read
// then, so that the whole frame is drawn at one scale.
#include "canvas.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>

namespace ol {

void Canvas::Fill(Rgba color, PixelWrite mode) {
    if (!Setup::IsScreenOpen())
        return;
    if (!kit_replaying())
        kit_follow_window();
    kit_flush();
    kit_record_fill(color, int(mode));
    // Every channel is written outside this function: the mask changes only for a partial fill.
    const bool partial = mode != COLOR_AND_ALPHA;
    if (partial) {
        const bool rgb = mode != ALPHA_ONLY;
        glColorMask(rgb, rgb, rgb, mode != COLOR_ONLY);
    }
    kit_clear_color(color);
    const bool black = mode != ALPHA_ONLY && color.r == 0 && color.g == 0 && color.b == 0;
    if (!kit_clear_whole_window(black))
        glClear(GL_COLOR_BUFFER_BIT);
    if (partial)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Canvas::Refresh() {
    if (!Setup::IsScreenOpen())
        return;
    kit_flush();
    kit_show_frame();
}

void Canvas::Flush() {
    if (Setup::IsScreenOpen())
        kit_flush();
}

} // namespace ol
