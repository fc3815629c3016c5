// The kit's OpenGL state and its queue of quads. On a software renderer every draw call costs
// state checks and set-up whatever its size, so quads that share a texture are gathered here
// and sent as one vertex array; a change of texture, a full queue or any other use of OpenGL
// sends them first.
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>

#include <cstddef>

namespace ol {

static const int MAX_QUEUED_QUADS = 1024; // a frame of the game queues about 250

// OpenGL state as last set by the kit (valid while a screen is open).
static unsigned bound_texture = 0;
static bool texturing_on = false;
static bool smooth_shading = false;
static float line_width = 1.0f;
static Rgba clear_color(0.0f, 0.0f, 0.0f, 0.0f); // OpenGL's own start value
// Window pixels per frame unit, as the frame is drawn now.
static float scale_x = 1.0f, scale_y = 1.0f;

// Quads not yet sent, all drawn with queued_texture (0: untextured), their colours blended
// from corner to corner or not (queued_smooth).
static KitVertex queue[MAX_QUEUED_QUADS * 4];
static int queued_vertices = 0;
static unsigned queued_texture = 0;
static bool queued_smooth = false;

static void bind_texture(unsigned texture) {
    if (texture == 0) {
        if (texturing_on) {
            glDisable(GL_TEXTURE_2D);
            texturing_on = false;
        }
        return;
    }
    if (!texturing_on) {
        glEnable(GL_TEXTURE_2D);
        texturing_on = true;
    }
    if (bound_texture != texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        bound_texture = texture;
    }
}

float kit_scale_x() {
    return scale_x;
}

float kit_scale_y() {
    return scale_y;
}

void kit_set_scale(float x, float y) {
    kit_flush(); // the lines held back were worked out at the old scale
    scale_x = x, scale_y = y;
}

void kit_reset_gl_state() {
    bound_texture = 0;
    scale_x = scale_y = 1.0f;
    texturing_on = false;
    line_width = 1.0f;
    clear_color = Rgba(0.0f, 0.0f, 0.0f, 0.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    queued_vertices = 0;
    queued_texture = 0;
    queued_smooth = false;
    // Nearly every quad has one colour: flat shading spares the renderer blending colours
    // across each pixel.
    glShadeModel(GL_FLAT);
    smooth_shading = false;
    // The arrays stay pointed at the queue for the life of the context.
    const GLsizei stride = sizeof(KitVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, &queue[0].x);
    glTexCoordPointer(2, GL_FLOAT, stride, &queue[0].u);
    glColorPointer(4, GL_FLOAT, stride, &queue[0].color.r);
}

void kit_flush() {
    kit_settle_lines();
    if (queued_vertices == 0)
        return;
    bind_texture(queued_texture);
    if (smooth_shading != queued_smooth) {
        glShadeModel(queued_smooth ? GL_SMOOTH : GL_FLAT);
        smooth_shading = queued_smooth;
    }
    glDrawArrays(GL_QUADS, 0, queued_vertices);
    queued_vertices = 0;
}

KitVertex* kit_queue_quads(unsigned texture, int quads, bool smooth) {
    kit_settle_lines();
    if (quads <= 0 || quads > MAX_QUEUED_QUADS)
        return nullptr;
    if (texture != queued_texture || smooth != queued_smooth ||
        queued_vertices + quads * 4 > MAX_QUEUED_QUADS * 4) {
        kit_flush();
        queued_texture = texture;
        queued_smooth = smooth;
    }
    KitVertex* v = queue + queued_vertices;
    queued_vertices += quads * 4;
    return v;
}

void kit_use_texture(unsigned texture) {
    kit_flush();
    bind_texture(texture);
}

void kit_delete_texture(unsigned& texture) {
    if (texture == 0)
        return;
    if (Setup::IsScreenOpen()) {
        kit_flush();
        if (bound_texture == texture)
            bound_texture = 0; // OpenGL falls back to texture 0 too
        GLuint name = texture;
        glDeleteTextures(1, &name);
        kit_record_texture_gone(texture);
    }
    texture = 0;
}

void kit_clear_color(Rgba c) {
    if (c.r != clear_color.r || c.g != clear_color.g || c.b != clear_color.b ||
        c.a != clear_color.a) {
        glClearColor(c.r, c.g, c.b, c.a);
        clear_color = c;
    }
}

void kit_line_width(float width) {
    kit_flush();
    if (width != line_width) {
        glLineWidth(width);
        line_width = width;
    }
}

} // namespace ol
