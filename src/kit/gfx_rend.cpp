// Lines and rectangles in screen pixels, untextured.
#include "gfx_rend.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>

namespace ol {

// Lines run through pixel centres, so that a whole-number coordinate lights that pixel.
static const float PIXEL_CENTRE = 0.5f;

void GfxRend::Line(float x1, float y1, float x2, float y2, Rgba color, float lineWidth) {
    if (!Setup::IsScreenOpen())
        return;
    kit_use_texture(0);
    kit_line_width(lineWidth);
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_LINES);
    glVertex2f(x1 + PIXEL_CENTRE, y1 + PIXEL_CENTRE);
    glVertex2f(x2 + PIXEL_CENTRE, y2 + PIXEL_CENTRE);
    glEnd();
}

static void quad(float x1, float y1, float x2, float y2) {
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
}

void GfxRend::Rect(float x, float y, float w, float h, Rgba color) {
    if (!Setup::IsScreenOpen())
        return;
    kit_use_texture(0);
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_QUADS);
    quad(x, y, x + w, y + h);
    glEnd();
}

void GfxRend::RectOutline(float x, float y, float w, float h, Rgba color, float lineWidth) {
    if (!Setup::IsScreenOpen())
        return;
    const float lw = lineWidth;
    kit_use_texture(0);
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_QUADS);
    quad(x - lw, y - lw, x + w + lw, y);         // top, corners included
    quad(x - lw, y + h, x + w + lw, y + h + lw); // bottom, corners included
    quad(x - lw, y, x, y + h);                   // left
    quad(x + w, y, x + w + lw, y + h);           // right
    glEnd();
}

void GfxRend::RectGradient(float x, float y, float w, float h, const Rgba colors[4]) {
    if (!Setup::IsScreenOpen())
        return;
    kit_use_texture(0);
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        glColor4f(colors[i].r, colors[i].g, colors[i].b, colors[i].a);
        glVertex2f(xs[i], ys[i]);
    }
    glEnd();
}

} // namespace ol
