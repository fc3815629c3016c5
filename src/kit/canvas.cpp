// Clearing and showing the back buffer.
#include "canvas.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>

namespace ol {

void Canvas::Fill(Rgba color, PixelWrite mode) {
    if (!Setup::IsScreenOpen())
        return;
    const bool rgb = mode != ALPHA_ONLY;
    const bool alpha = mode != COLOR_ONLY;
    glColorMask(rgb, rgb, rgb, alpha);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Canvas::Refresh() {
    if (Setup::IsScreenOpen())
        allegro_gl_flip();
}

} // namespace ol
