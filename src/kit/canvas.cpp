// Clearing and showing the back buffer.
#include "canvas.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>

namespace ol {

void Canvas::Fill(Rgba color, PixelWrite mode) {
    if (!Setup::IsScreenOpen())
        return;
    kit_flush();
    const bool rgb = mode != ALPHA_ONLY;
    const bool alpha = mode != COLOR_ONLY;
    glColorMask(rgb, rgb, rgb, alpha);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Canvas::Refresh() {
    if (!Setup::IsScreenOpen())
        return;
    kit_flush();
    allegro_gl_flip();
}

void Canvas::Flush() {
    if (Setup::IsScreenOpen())
        kit_flush();
}

} // namespace ol
