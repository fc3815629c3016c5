// The layer of what does not move: a framebuffer object of the frame's size with a texture.
//
// Laying it down, as measured on the software renderer (llvmpipe): it copies a framebuffer
// object into the window's buffer through a shader, pixel by pixel, about 2 ms for 800 x 600,
// against 0.1 ms for a clear. What the game keeps in the layer is mostly background, so the
// frame is filled with the background, as a clear, and only the rectangles that hold anything
// else are drawn from the texture over it, unblended, the texels as they stand: byte for byte
// the layer. The rectangles are found once per drawing, from the layer read back. (Drawn
// instead as rectangles of one colour each, flat and unblended, the game's layer took 54 of
// them: 1.33 M instructions a frame against 1.05 M for the 16 textured ones, the CPU time the
// same within the noise; rectangles widened to whole 4 x 4 blocks cost more. Where the frame is
// drawn into its own framebuffer object, a whole copy of the layer into it, fast as it is by
// the clock, counted 1.27 M instructions over a clear's, as many as drawing the faces anew, so
// the same rectangles serve there too.)
#include "layer.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ol {

// A rectangle of the layer, in frame pixels (origin top-left, y down), [x0, x1) x [y0, y1).
struct LayerRect {
    int x0, y0, x1, y1;
};

// Rectangles at most (as many as the kit queues at once), and runs in one row; a layer that
// needs more is drawn over the box around everything it holds instead.
static const int MAX_RECTS = 1024;
static const int MAX_RUNS_IN_A_ROW = 256;

// The layer in the current context and what it holds; kit_forget_layer() sets it back when a
// context is made anew.
static bool offered = false;
static GLuint layer_fbo = 0, layer_texture = 0;
static int layer_w = 0, layer_h = 0;
static Rgba background;
static uint32_t background_pixel = 0; // as read back from the layer just filled
static LayerRect rects[MAX_RECTS];
static int rect_count = 0;
static bool ready = false;
static bool drawing = false;
static long redraws = 0;
// The layer read back, kept between drawings (its size changes with the frame's only).
static std::vector<uint32_t> pixels;

void kit_forget_layer() {
    // The old context's names went with it: nothing to delete.
    layer_fbo = layer_texture = 0;
    layer_w = layer_h = 0;
    rect_count = 0;
    ready = drawing = false;
    offered = allegro_gl_extensions_GL.ARB_framebuffer_object != 0;
}

static void delete_layer() {
    if (layer_fbo != 0)
        glDeleteFramebuffers(1, &layer_fbo);
    kit_delete_texture(layer_texture);
    layer_fbo = 0;
    ready = false;
}

// Made in the format of the frame's target, with alpha where that has alpha.
static bool make_layer() {
    GLint alpha = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    layer_w = SCREEN_W, layer_h = SCREEN_H;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    layer_texture = texture;
    kit_use_texture(layer_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, alpha > 0 ? GL_RGBA8 : GL_RGB8, layer_w, layer_h, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    kit_use_texture(0); // texturing off while it is drawn into
    glGenFramebuffers(1, &layer_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, layer_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer_texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, kit_frame_target());
    if (!complete) {
        delete_layer();
        offered = false;
    }
    return complete;
}

// The runs of pixels other than the background in each row, rows with the same runs merged
// into one rectangle; too many, and the box around them all. Read with the layer bound.
static void find_rects() {
    pixels.resize(size_t(layer_w) * layer_h);
    glReadPixels(0, 0, layer_w, layer_h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const uint32_t bg = background_pixel;
    static LayerRect runs[MAX_RUNS_IN_A_ROW];
    LayerRect box = {layer_w, layer_h, 0, 0};
    bool too_many = false;
    rect_count = 0;
    int open_first = 0, open_count = 0; // the rectangles of the row above, growing downwards
    for (int y = 0; y < layer_h; y++) {
        const uint32_t* row = &pixels[size_t(layer_h - 1 - y) * layer_w]; // bottom row first
        int run_count = 0;
        for (int x = 0; x < layer_w;) {
            const bool drawn = row[x] != bg;
            const int start = x;
            while (x < layer_w && (row[x] != bg) == drawn)
                x++;
            if (!drawn)
                continue;
            box.x0 = std::min(box.x0, start), box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y), box.y1 = y + 1;
            if (run_count < MAX_RUNS_IN_A_ROW)
                runs[run_count++] = LayerRect{start, y, x, y + 1};
            else
                too_many = true;
        }
        if (too_many)
            continue; // only the box from here on
        bool same = run_count == open_count;
        for (int i = 0; same && i < run_count; i++)
            same = rects[open_first + i].x0 == runs[i].x0 && rects[open_first + i].x1 == runs[i].x1;
        if (same) {
            for (int i = 0; i < run_count; i++)
                rects[open_first + i].y1 = y + 1;
            continue;
        }
        if (rect_count + run_count > MAX_RECTS) {
            too_many = true;
            continue;
        }
        open_first = rect_count, open_count = run_count;
        for (int i = 0; i < run_count; i++)
            rects[rect_count++] = runs[i];
    }
    if (too_many) {
        rects[0] = box;
        rect_count = 1;
    }
}

// The rectangles from the texture, the texture's pixels as they stand.
static void lay_from_texture() {
    KitVertex* v = kit_queue_quads(layer_texture, rect_count);
    if (v == nullptr)
        return;
    const float w = float(layer_w), h = float(layer_h);
    for (int i = 0; i < rect_count; i++, v += 4) {
        const LayerRect& r = rects[i];
        const float xs[4] = {float(r.x0), float(r.x1), float(r.x1), float(r.x0)};
        const float ys[4] = {float(r.y0), float(r.y0), float(r.y1), float(r.y1)};
        for (int k = 0; k < 4; k++) // the texture's rows run from the bottom up
            v[k] = KitVertex{xs[k], ys[k], xs[k] / w, (h - ys[k]) / h, Rgba::WHITE};
    }
    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    kit_flush();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
}

bool Layer::Offered() {
    return offered;
}

bool Layer::Ready() {
    return ready && layer_w == SCREEN_W && layer_h == SCREEN_H;
}

bool Layer::BeginDrawing(Rgba bg) {
    if (!Setup::IsScreenOpen() || !offered || drawing)
        return false;
    kit_flush();
    if (layer_fbo != 0 && (layer_w != SCREEN_W || layer_h != SCREEN_H))
        delete_layer();
    if (layer_fbo == 0 && !make_layer())
        return false;
    ready = false;
    drawing = true;
    background = bg;
    glBindFramebuffer(GL_FRAMEBUFFER, layer_fbo);
    kit_clear_color(bg);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &background_pixel);
    return true;
}

void Layer::EndDrawing() {
    if (!drawing)
        return;
    kit_flush();
    find_rects();
    glBindFramebuffer(GL_FRAMEBUFFER, kit_frame_target());
    drawing = false;
    ready = true;
    redraws++;
}

bool Layer::LayDown() {
    if (!Setup::IsScreenOpen() || drawing || !Ready())
        return false;
    kit_flush();
    kit_clear_color(background);
    glClear(GL_COLOR_BUFFER_BIT);
    if (rect_count == 0)
        return true;
    lay_from_texture();
    return true;
}

long Layer::Redraws() {
    return redraws;
}

} // namespace ol
