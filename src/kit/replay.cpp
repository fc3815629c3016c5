// What the frame drew since its last fill, kept while it is drawn at any scale but 1 x 1, and
// drawn again at the frame's own size for a screenshot: the projection, the glyphs and the
// lines' coverage all at 1 x 1, into a target of the frame's size, so that the screenshot is
// the same file on every screen and no game code runs twice. Only the kit's own calls are
// kept (fills, quads in frame units, lines, text), in fixed arrays: nothing is allocated while
// drawing. A frame that holds more than they do is read from the box instead.
#include "canvas.h"
#include "gfx_rend.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>

#include <cstring>

namespace ol {

static const int MAX_OPS = 2048;        // a frame of the game keeps about 60
static const int MAX_QUADS = 2048;      // and about 30 quads
static const int MAX_TEXT_CHARS = 4096; // and about 20 characters

enum OpKind { OP_FILL, OP_QUADS, OP_LINE, OP_TEXT };

struct Op {
    OpKind kind;
    Rgba color;
    int mode;         // fill: a PixelWrite
    unsigned texture; // quads
    bool smooth;
    int first, count;            // quads: corners in vertices; text: characters in chars
    float x1, y1, x2, y2, width; // line
    const void* renderer;        // text
    int x, y;
};

static Op ops[MAX_OPS];
static int op_count = 0;
static KitVertex vertices[MAX_QUADS * 4];
static int vertex_count = 0;
static char chars[MAX_TEXT_CHARS];
static int char_count = 0;
// The record holds all that was drawn since a fill of the colour.
static bool complete = false;
static bool replaying = false;

// The target of the frame's size, made at the first screenshot that needs it.
static GLuint target_fbo = 0, target_color = 0;
static bool target_failed = false;

bool kit_replaying() {
    return replaying;
}

bool kit_recording() {
    return !replaying && (kit_scale_x() != 1.0f || kit_scale_y() != 1.0f);
}

static Op* next_op(OpKind kind) {
    if (!complete)
        return nullptr;
    if (op_count == MAX_OPS) {
        complete = false;
        return nullptr;
    }
    Op* op = &ops[op_count++];
    *op = Op();
    op->kind = kind;
    return op;
}

void kit_record_fill(Rgba color, int mode) {
    if (!kit_recording())
        return;
    if (mode != ALPHA_ONLY) { // every colour drawn before is gone
        op_count = vertex_count = char_count = 0;
        complete = true;
    }
    if (Op* op = next_op(OP_FILL)) {
        op->color = color;
        op->mode = mode;
    }
}

void kit_record_quads(unsigned texture, bool smooth, const KitVertex* v, int quads) {
    if (!kit_recording() || !complete)
        return;
    if (quads <= 0 || vertex_count + quads * 4 > MAX_QUADS * 4) {
        complete = false;
        return;
    }
    Op* op = next_op(OP_QUADS);
    if (op == nullptr)
        return;
    op->texture = texture;
    op->smooth = smooth;
    op->first = vertex_count;
    op->count = quads * 4;
    std::memcpy(&vertices[vertex_count], v, sizeof(KitVertex) * size_t(quads) * 4);
    vertex_count += quads * 4;
}

void kit_record_line(float x1, float y1, float x2, float y2, Rgba color, float width) {
    if (!kit_recording())
        return;
    if (Op* op = next_op(OP_LINE)) {
        op->x1 = x1, op->y1 = y1, op->x2 = x2, op->y2 = y2;
        op->color = color;
        op->width = width;
    }
}

void kit_record_text(const void* renderer, const char* text, int length, int x, int y) {
    if (!kit_recording() || !complete)
        return;
    if (length < 0 || char_count + length > MAX_TEXT_CHARS) {
        complete = false;
        return;
    }
    Op* op = next_op(OP_TEXT);
    if (op == nullptr)
        return;
    op->renderer = renderer;
    op->first = char_count;
    op->count = length;
    op->x = x, op->y = y;
    std::memcpy(&chars[char_count], text, size_t(length));
    char_count += length;
}

void kit_forget_record() {
    complete = false;
}

void kit_record_texture_gone(unsigned texture) {
    for (int i = 0; complete && i < op_count; i++)
        if (ops[i].kind == OP_QUADS && ops[i].texture == texture)
            complete = false;
}

void kit_forget_replay_target() {
    target_fbo = target_color = 0; // the old context's names went with it
    target_failed = false;
    complete = false;
}

// A colour buffer of the frame's size like the window's own (alpha where it has alpha), so
// that what is drawn into it comes out as it would in a window of the frame's size.
static bool make_target() {
    if (target_failed || allegro_gl_extensions_GL.ARB_framebuffer_object == 0)
        return false;
    GLint alpha = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGenFramebuffers(1, &target_fbo);
    glGenRenderbuffers(1, &target_color);
    glBindRenderbuffer(GL_RENDERBUFFER, target_color);
    glRenderbufferStorage(GL_RENDERBUFFER, alpha > 0 ? GL_RGBA8 : GL_RGB8, SCREEN_W, SCREEN_H);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, target_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_color);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        glDeleteFramebuffers(1, &target_fbo);
        glDeleteRenderbuffers(1, &target_color);
        target_fbo = target_color = 0;
        target_failed = true;
    }
    return ok;
}

static void play(const Op& op) {
    switch (op.kind) {
    case OP_FILL:
        Canvas::Fill(op.color, PixelWrite(op.mode));
        break;
    case OP_QUADS:
        if (KitVertex* v = kit_queue_quads(op.texture, op.count / 4, op.smooth))
            std::memcpy(v, &vertices[op.first], sizeof(KitVertex) * size_t(op.count));
        break;
    case OP_LINE:
        GfxRend::Line(op.x1, op.y1, op.x2, op.y2, op.color, op.width);
        break;
    case OP_TEXT:
        kit_print_recorded(op.renderer, &chars[op.first], op.count, op.x, op.y);
        break;
    }
}

bool kit_begin_frame_read() {
    if (!Setup::IsScreenOpen() || !complete || replaying)
        return false;
    kit_flush();
    if (target_fbo == 0 && !make_target())
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, target_fbo);
    glViewport(0, 0, SCREEN_W, SCREEN_H);
    glDisable(GL_SCISSOR_TEST);
    kit_set_scale(1.0f, 1.0f);
    replaying = true;
    for (int i = 0; i < op_count; i++)
        play(ops[i]);
    kit_flush();
    replaying = false;
    return true;
}

void kit_end_frame_read() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    kit_draw_into_box();
}

} // namespace ol
