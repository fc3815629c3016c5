// Lines and rectangles in screen pixels, untextured, queued as quads.
#include "gfx_rend.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <cmath>

namespace ol {

// Lines run through pixel centres, so that a whole-number coordinate lights that pixel.
static const float PIXEL_CENTRE = 0.5f;
// Coverage worked out beyond the screen is thrown away: spans are cut this many pixels
// outside it, which also keeps every pixel number a small integer.
static const float OFF_SCREEN_MARGIN = 2.0f;
// Lines along x or y from this length on (pixels) are drawn as quads.
static const float MIN_QUAD_LINE = 1.0f;

static void set_quad(KitVertex* v, float x1, float y1, float x2, float y2, Rgba color) {
    const float xs[4] = {x1, x2, x2, x1};
    const float ys[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; i++)
        v[i] = KitVertex{xs[i], ys[i], 0.0f, 0.0f, color};
}

static void queue_rect(float x1, float y1, float x2, float y2, Rgba color) {
    if (KitVertex* v = kit_queue_quads(0, 1))
        set_quad(v, x1, y1, x2, y2, color);
}

// A run of whole pixels [first, end) that the interval covers by the same fraction.
struct Span {
    int first, end;
    float cover;
};

// The pixels under [a, b] (a <= b, both within the margin around the screen), each with the
// share of it that the interval covers: a partial pixel at either end, whole ones between.
static int split_into_spans(float a, float b, Span spans[3]) {
    const int first = int(std::floor(a));
    const int last = int(std::ceil(b)) - 1;
    if (b <= a || last < first)
        return 0;
    if (first == last) {
        spans[0] = Span{first, first + 1, b - a};
        return 1;
    }
    int n = 0;
    int inner_first = first, inner_end = last + 1;
    const float first_cover = float(first + 1) - a;
    if (first_cover < 1.0f) {
        spans[n++] = Span{first, first + 1, first_cover};
        inner_first = first + 1;
    }
    const float last_cover = b - float(last);
    Span last_span{last, last + 1, last_cover};
    if (last_cover < 1.0f)
        inner_end = last;
    if (inner_end > inner_first)
        spans[n++] = Span{inner_first, inner_end, 1.0f};
    if (last_cover < 1.0f)
        spans[n++] = last_span;
    return n;
}

// The rectangle [x1, x2] x [y1, y2] drawn as a box filter would: every pixel gets the colour
// with its alpha scaled by the share of the pixel the rectangle covers. Quads with whole-number
// corners cover exactly their pixels, so at most nine of them do it.
static void queue_covered_rect(float x1, float y1, float x2, float y2, Rgba color) {
    const float w = float(SCREEN_W), h = float(SCREEN_H);
    x1 = std::fmax(x1, -OFF_SCREEN_MARGIN), x2 = std::fmin(x2, w + OFF_SCREEN_MARGIN);
    y1 = std::fmax(y1, -OFF_SCREEN_MARGIN), y2 = std::fmin(y2, h + OFF_SCREEN_MARGIN);
    Span xs[3], ys[3];
    const int nx = split_into_spans(x1, x2, xs);
    const int ny = split_into_spans(y1, y2, ys);
    if (nx == 0 || ny == 0)
        return;
    KitVertex* v = kit_queue_quads(0, nx * ny);
    if (!v)
        return;
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++, v += 4) {
            Rgba c = color;
            c.a *= xs[i].cover * ys[j].cover;
            set_quad(v, float(xs[i].first), float(ys[j].first), float(xs[i].end), float(ys[j].end),
                     c);
        }
}

static bool finite(float a, float b, float c) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

void GfxRend::Line(float x1, float y1, float x2, float y2, Rgba color, float lineWidth) {
    if (!Setup::IsScreenOpen())
        return;
    // Along x or y, from one pixel long, the smoothed line covers exactly the rectangle from
    // one end's pixel centre to the other's, lineWidth across: the same coverage drawn as
    // quads costs a fraction of what smoothing costs a software renderer. (Shorter ones come
    // out longer and fainter than that rectangle, so they stay smoothed.)
    const float half = lineWidth / 2;
    if (lineWidth > 0 && (y1 == y2 || x1 == x2)) {
        if (y1 == y2 && finite(x1, x2, y1) && std::fabs(x2 - x1) >= MIN_QUAD_LINE) {
            const float left = std::fmin(x1, x2) + PIXEL_CENTRE;
            const float right = std::fmax(x1, x2) + PIXEL_CENTRE;
            const float centre = y1 + PIXEL_CENTRE;
            queue_covered_rect(left, centre - half, right, centre + half, color);
            return;
        }
        if (x1 == x2 && finite(y1, y2, x1) && std::fabs(y2 - y1) >= MIN_QUAD_LINE) {
            const float top = std::fmin(y1, y2) + PIXEL_CENTRE;
            const float bottom = std::fmax(y1, y2) + PIXEL_CENTRE;
            const float centre = x1 + PIXEL_CENTRE;
            queue_covered_rect(centre - half, top, centre + half, bottom, color);
            return;
        }
    }
    kit_use_texture(0);
    kit_line_width(lineWidth);
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_LINES);
    glVertex2f(x1 + PIXEL_CENTRE, y1 + PIXEL_CENTRE);
    glVertex2f(x2 + PIXEL_CENTRE, y2 + PIXEL_CENTRE);
    glEnd();
}

void GfxRend::Rect(float x, float y, float w, float h, Rgba color) {
    if (!Setup::IsScreenOpen())
        return;
    queue_rect(x, y, x + w, y + h, color);
}

void GfxRend::RectOutline(float x, float y, float w, float h, Rgba color, float lineWidth) {
    if (!Setup::IsScreenOpen())
        return;
    const float lw = lineWidth;
    queue_rect(x - lw, y - lw, x + w + lw, y, color);         // top, corners included
    queue_rect(x - lw, y + h, x + w + lw, y + h + lw, color); // bottom, corners included
    queue_rect(x - lw, y, x, y + h, color);                   // left
    queue_rect(x + w, y, x + w + lw, y + h, color);           // right
}

void GfxRend::RectGradient(float x, float y, float w, float h, const Rgba colors[4]) {
    if (!Setup::IsScreenOpen())
        return;
    KitVertex* v = kit_queue_quads(0, 1);
    if (!v)
        return;
    set_quad(v, x, y, x + w, y + h, colors[0]);
    for (int i = 1; i < 4; i++)
        v[i].color = colors[i];
}

} // namespace ol
