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

static void queue_rect(float x1, float y1, float x2, float y2, Rgba color, bool smooth = false) {
    if (KitVertex* v = kit_queue_quads(0, 1, smooth))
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

// Lines along one axis with the same ends and colour, drawn one after another (the arena's
// three-line bands), are gathered here and drawn together: every pixel once, with the alpha
// their coverages add up to. Blending them one by one would give the same colour but for
// rounding; only the back buffer's own alpha, which nothing shows, comes out otherwise.
static const int BAND_ROWS = 8; // pixel rows across the lines that one band can hold

static struct {
    bool open = false;
    bool horizontal = true;
    float lo = 0, hi = 0; // the lines' extent along their axis, cut to the screen's margin
    Rgba color;
    Span along[3]; // the pixels along the lines and how much of each they cover
    int along_count = 0;
    int first_row = 0; // the pixel row (column for upright lines) that keep[.][0] stands for
    // Per pixel: the share of what lies underneath that is left after the lines so far
    // (1: untouched). Index: along span, then row.
    float keep[3][BAND_ROWS];
} band;

// Two rows of one span as one quad whose alpha runs from top to bottom: sampled at the rows'
// centres (a quarter and three quarters down) it gives a0 and a1 when the corners hold
// 1.5 a0 - 0.5 a1 and 1.5 a1 - 0.5 a0. False when those fall outside 0..1.
static bool queue_row_pair(const Span& along, int row, float a0, float a1) {
    const float top = 1.5f * a0 - 0.5f * a1, bottom = 1.5f * a1 - 0.5f * a0;
    if (top < 0.0f || top > 1.0f || bottom < 0.0f || bottom > 1.0f)
        return false;
    KitVertex* v = kit_queue_quads(0, 1, true);
    if (!v)
        return false;
    Rgba c1 = band.color, c2 = band.color;
    c1.a = top, c2.a = bottom;
    const float a_lo = float(along.first), a_hi = float(along.end);
    const float r_lo = float(row), r_hi = float(row + 2);
    if (band.horizontal) {
        v[0] = KitVertex{a_lo, r_lo, 0, 0, c1};
        v[1] = KitVertex{a_hi, r_lo, 0, 0, c1};
        v[2] = KitVertex{a_hi, r_hi, 0, 0, c2};
        v[3] = KitVertex{a_lo, r_hi, 0, 0, c2};
    } else {
        v[0] = KitVertex{r_lo, a_lo, 0, 0, c1};
        v[1] = KitVertex{r_hi, a_lo, 0, 0, c2};
        v[2] = KitVertex{r_hi, a_hi, 0, 0, c2};
        v[3] = KitVertex{r_lo, a_hi, 0, 0, c1};
    }
    return true;
}

// Queues what the band holds: for each span along the lines, one quad per run of rows that
// keep the same share, and one for two single rows next to each other where their alphas allow.
void kit_settle_lines() {
    if (!band.open)
        return;
    band.open = false;
    for (int i = 0; i < band.along_count; i++) {
        const Span& along = band.along[i];
        const float* keep = band.keep[i];
        for (int r = 0; r < BAND_ROWS;) {
            int end = r + 1;
            while (end < BAND_ROWS && keep[end] == keep[r])
                end++;
            if (keep[r] >= 1.0f) {
                r = end;
                continue;
            }
            const bool single = end == r + 1;
            const bool next_single = end < BAND_ROWS && keep[end] < 1.0f &&
                                     (end + 1 == BAND_ROWS || keep[end + 1] != keep[end]);
            if (single && next_single &&
                queue_row_pair(along, band.first_row + r, 1.0f - keep[r], 1.0f - keep[end])) {
                r = end + 1;
                continue;
            }
            Rgba c = band.color;
            c.a = 1.0f - keep[r];
            const float row1 = float(band.first_row + r), row2 = float(band.first_row + end);
            if (band.horizontal)
                queue_rect(float(along.first), row1, float(along.end), row2, c, true);
            else
                queue_rect(row1, float(along.first), row2, float(along.end), c, true);
            r = end;
        }
    }
}

static bool same_color(Rgba a, Rgba b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A box-filtered rectangle: from lo to hi along the line's axis, from across_lo to across_hi
// across it. Every pixel takes the colour with its alpha scaled by the share of the pixel
// that the rectangle covers; quads with whole-number corners cover exactly their pixels.
static void add_line(bool horizontal, float lo, float hi, float across_lo, float across_hi,
                     Rgba color) {
    const float along_size = float(horizontal ? SCREEN_W : SCREEN_H);
    const float across_size = float(horizontal ? SCREEN_H : SCREEN_W);
    lo = std::fmax(lo, -OFF_SCREEN_MARGIN), hi = std::fmin(hi, along_size + OFF_SCREEN_MARGIN);
    across_lo = std::fmax(across_lo, -OFF_SCREEN_MARGIN);
    across_hi = std::fmin(across_hi, across_size + OFF_SCREEN_MARGIN);
    Span along[3], across[3];
    const int along_count = split_into_spans(lo, hi, along);
    const int across_count = split_into_spans(across_lo, across_hi, across);
    if (along_count == 0 || across_count == 0)
        return;
    const int row1 = across[0].first, row2 = across[across_count - 1].end;
    if (row2 - row1 > BAND_ROWS) { // wider than any band: drawn on its own
        kit_settle_lines();
        KitVertex* v = kit_queue_quads(0, along_count * across_count);
        for (int j = 0; v && j < across_count; j++)
            for (int i = 0; i < along_count; i++, v += 4) {
                Rgba c = color;
                c.a *= along[i].cover * across[j].cover;
                if (horizontal)
                    set_quad(v, float(along[i].first), float(across[j].first), float(along[i].end),
                             float(across[j].end), c);
                else
                    set_quad(v, float(across[j].first), float(along[i].first), float(across[j].end),
                             float(along[i].end), c);
            }
        return;
    }
    const bool joins = band.open && band.horizontal == horizontal && band.lo == lo &&
                       band.hi == hi && same_color(band.color, color) && row1 >= band.first_row &&
                       row2 <= band.first_row + BAND_ROWS;
    if (!joins) {
        kit_settle_lines();
        band.open = true;
        band.horizontal = horizontal;
        band.lo = lo, band.hi = hi;
        band.color = color;
        band.along_count = along_count;
        for (int i = 0; i < along_count; i++)
            band.along[i] = along[i];
        // Room on both sides: the next line of a band may lie on either.
        band.first_row = row1 - (BAND_ROWS - (row2 - row1)) / 2;
        for (auto& row : band.keep)
            for (float& k : row)
                k = 1.0f;
    }
    const float alpha = std::fmin(std::fmax(color.a, 0.0f), 1.0f);
    for (int i = 0; i < along_count; i++)
        for (int j = 0; j < across_count; j++)
            for (int r = across[j].first; r < across[j].end; r++)
                band.keep[i][r - band.first_row] *= 1.0f - alpha * along[i].cover * across[j].cover;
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
            const float centre = y1 + PIXEL_CENTRE;
            add_line(true, std::fmin(x1, x2) + PIXEL_CENTRE, std::fmax(x1, x2) + PIXEL_CENTRE,
                     centre - half, centre + half, color);
            return;
        }
        if (x1 == x2 && finite(y1, y2, x1) && std::fabs(y2 - y1) >= MIN_QUAD_LINE) {
            const float centre = x1 + PIXEL_CENTRE;
            add_line(false, std::fmin(y1, y2) + PIXEL_CENTRE, std::fmax(y1, y2) + PIXEL_CENTRE,
                     centre - half, centre + half, color);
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
    KitVertex* v = kit_queue_quads(0, 1, true);
    if (!v)
        return;
    set_quad(v, x, y, x + w, y + h, colors[0]);
    for (int i = 1; i < 4; i++)
        v[i].color = colors[i];
}

} // namespace ol
