// Lines and rectangles in frame units, untextured, queued as quads; lines' coverage worked out
// on the window's pixels.
#include "gfx_rend.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <cmath>
#include <utility>

namespace ol {

// Lines run through pixel centres, so that a whole-number coordinate lights that pixel.
static const float PIXEL_CENTRE = 0.5f;
// Coverage worked out beyond the frame is thrown away: spans are cut this many window pixels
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

// A rectangle in frame units the game asked for, kept for the screenshot too.
static void queue_asked_rect(float x1, float y1, float x2, float y2, Rgba color) {
    if (KitVertex* v = kit_queue_quads(0, 1, false)) {
        set_quad(v, x1, y1, x2, y2, color);
        kit_record_quads(0, false, v, 1);
    }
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
// three-line bands), are gathered here and drawn together: every pixel once, with what blending
// them one after another would leave (as smoothed lines would). Drawn at another scale than
// 1 x 1, where the lines lie in a pixel edge to edge, or apart, the pixel takes the share of it
// they cover together instead (their union): a band of lines meeting inside a pixel shows no
// darker seam there. (At 1 x 1 the frame stays pixel for pixel what it has always been; the
// game's faces lie on whole pixels there.) Everything here is in window pixels (the frame's
// pixels at 1 x 1), across and along the lines.
static const int BAND_ROWS = 8;          // pixel rows across the lines a band holds, per frame unit
static const int MAX_BAND_ROWS = 64;     // and at any scale
static const int MAX_BAND_LINES = 8;     // lines in a band
static const float EDGE_TO_EDGE = 1e-3f; // pixels: lines that overlap less than this only meet

static struct {
    bool open = false;
    bool horizontal = true;
    float lo = 0, hi = 0; // the lines' extent along their axis, cut to the screen's margin
    Rgba color;
    Span along[3]; // the pixels along the lines and how much of each they cover
    int along_count = 0;
    int first_row = 0; // the pixel row (column for upright lines) of the band's first row
    int rows = 0;      // rows the band holds
    float across_lo[MAX_BAND_LINES], across_hi[MAX_BAND_LINES]; // each line, across
    int lines = 0;
} band;

// The frame units of a window pixel's edge, across or along.
static float unit_of(float pixel, bool across_x) {
    return pixel / (across_x ? kit_scale_x() : kit_scale_y());
}

// A quad between pixel edges, given in window pixels.
static void queue_pixels(float x1, float y1, float x2, float y2, Rgba color, bool smooth) {
    queue_rect(unit_of(x1, true), unit_of(y1, false), unit_of(x2, true), unit_of(y2, false), color,
               smooth);
}

// Two rows of one span as one quad whose alpha runs from top to bottom: sampled at the rows'
// centres (a quarter and three quarters down) it gives a0 and a1 when the corners hold
// 1.5 a0 - 0.5 a1 and 1.5 a1 - 0.5 a0; it fits where those lie within 0..1.
static bool row_pair_fits(float a0, float a1) {
    const float top = 1.5f * a0 - 0.5f * a1, bottom = 1.5f * a1 - 0.5f * a0;
    return top >= 0.0f && top <= 1.0f && bottom >= 0.0f && bottom <= 1.0f;
}

static void queue_row_pair(const Span& along, int row, float a0, float a1) {
    const float top = 1.5f * a0 - 0.5f * a1, bottom = 1.5f * a1 - 0.5f * a0;
    KitVertex* v = kit_queue_quads(0, 1, true);
    if (!v)
        return;
    Rgba c1 = band.color, c2 = band.color;
    c1.a = top, c2.a = bottom;
    const bool h = band.horizontal;
    const float a_lo = unit_of(float(along.first), h), a_hi = unit_of(float(along.end), h);
    const float r_lo = unit_of(float(row), !h), r_hi = unit_of(float(row + 2), !h);
    if (h) {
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
}

// The share of what lies underneath that a pixel of the band keeps: the pixel `row` of the
// band across, `along` the share of it the lines cover along their axis.
static float band_keep(int row, float along, float alpha) {
    const float r0 = float(row), r1 = float(row + 1);
    float piece_lo[MAX_BAND_LINES], piece_hi[MAX_BAND_LINES];
    int pieces = 0;
    bool overlap = false;
    float keep = 1.0f, covered = 0.0f;
    for (int j = 0; j < band.lines; j++) {
        const float lo = std::fmax(band.across_lo[j], r0), hi = std::fmin(band.across_hi[j], r1);
        if (hi <= lo)
            continue;
        const float cover = hi - lo;
        keep *= 1.0f - alpha * along * cover;
        covered += cover;
        for (int k = 0; k < pieces && !overlap; k++)
            overlap = std::fmin(hi, piece_hi[k]) - std::fmax(lo, piece_lo[k]) > EDGE_TO_EDGE;
        piece_lo[pieces] = lo, piece_hi[pieces] = hi;
        pieces++;
    }
    if (pieces < 2 || overlap || (kit_scale_x() == 1.0f && kit_scale_y() == 1.0f))
        return keep;
    return 1.0f - alpha * along * std::fmin(covered, 1.0f);
}

// One span along the band's lines, the share each row keeps given: one quad per run of rows
// that keep the same share, and one for two single rows next to each other where their alphas
// allow (queued only when draw, smoothed or flat). True when it takes such a pair.
static bool settle_span(const Span& along, const float* keep, bool draw, bool smooth) {
    const bool h = band.horizontal;
    bool pairs = false;
    for (int r = 0; r < band.rows;) {
        int end = r + 1;
        while (end < band.rows && keep[end] == keep[r])
            end++;
        if (keep[r] >= 1.0f) {
            r = end;
            continue;
        }
        const bool single = end == r + 1;
        const bool next_single = end < band.rows && keep[end] < 1.0f &&
                                 (end + 1 == band.rows || keep[end + 1] != keep[end]);
        if (single && next_single && row_pair_fits(1.0f - keep[r], 1.0f - keep[end])) {
            if (draw)
                queue_row_pair(along, band.first_row + r, 1.0f - keep[r], 1.0f - keep[end]);
            pairs = true;
            r = end + 1;
            continue;
        }
        if (draw) {
            Rgba c = band.color;
            c.a = 1.0f - keep[r];
            const float row1 = float(band.first_row + r), row2 = float(band.first_row + end);
            if (h)
                queue_pixels(float(along.first), row1, float(along.end), row2, c, smooth);
            else
                queue_pixels(row1, float(along.first), row2, float(along.end), c, smooth);
        }
        r = end;
    }
    return pairs;
}

// Queues what the band holds: for each span along the lines, one quad per run of rows that
// keep the same share, and one for two single rows next to each other where their alphas allow.
void kit_settle_lines() {
    if (!band.open)
        return;
    band.open = false;
    const float alpha = std::fmin(std::fmax(band.color.a, 0.0f), 1.0f);
    float keep[3][MAX_BAND_ROWS];
    // The rows any line reaches; the others keep all.
    float lowest = band.across_lo[0], highest = band.across_hi[0];
    for (int j = 1; j < band.lines; j++)
        lowest = std::fmin(lowest, band.across_lo[j]),
        highest = std::fmax(highest, band.across_hi[j]);
    const int touched_first = int(std::floor(lowest)) - band.first_row;
    const int touched_end = int(std::ceil(highest)) - band.first_row;
    for (int i = 0; i < band.along_count; i++)
        for (int r = 0; r < band.rows; r++)
            keep[i][r] = r >= touched_first && r < touched_end
                             ? band_keep(band.first_row + r, band.along[i].cover, alpha)
                             : 1.0f;
    // A band that needs no alpha running across two rows is drawn flat, the cheaper for a
    // software renderer; one that does, smoothed throughout, so that it stays one draw.
    bool pairs = false;
    for (int i = 0; i < band.along_count && !pairs; i++)
        pairs = settle_span(band.along[i], keep[i], false, false);
    for (int i = 0; i < band.along_count; i++)
        settle_span(band.along[i], keep[i], true, pairs);
}

static bool same_color(Rgba a, Rgba b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A box-filtered rectangle, in frame units: from lo to hi along the line's axis, from
// across_lo to across_hi across it. Worked out on the window's pixels: every pixel takes the
// colour with its alpha scaled by the share of the pixel that the rectangle covers, so that at
// any scale a line has at most one partly covered pixel on each side; quads with whole-number
// corners (in window pixels) cover exactly their pixels.
static void add_line(bool horizontal, float lo, float hi, float across_lo, float across_hi,
                     Rgba color) {
    const float along_scale = horizontal ? kit_scale_x() : kit_scale_y();
    const float across_scale = horizontal ? kit_scale_y() : kit_scale_x();
    lo *= along_scale, hi *= along_scale;
    across_lo *= across_scale, across_hi *= across_scale;
    const float along_size = float(horizontal ? SCREEN_W : SCREEN_H) * along_scale;
    const float across_size = float(horizontal ? SCREEN_H : SCREEN_W) * across_scale;
    lo = std::fmax(lo, -OFF_SCREEN_MARGIN), hi = std::fmin(hi, along_size + OFF_SCREEN_MARGIN);
    across_lo = std::fmax(across_lo, -OFF_SCREEN_MARGIN);
    across_hi = std::fmin(across_hi, across_size + OFF_SCREEN_MARGIN);
    Span along[3], across[3];
    const int along_count = split_into_spans(lo, hi, along);
    const int across_count = split_into_spans(across_lo, across_hi, across);
    if (along_count == 0 || across_count == 0)
        return;
    const int row1 = across[0].first, row2 = across[across_count - 1].end;
    int band_rows = int(std::ceil(float(BAND_ROWS) * across_scale));
    if (band_rows < BAND_ROWS)
        band_rows = BAND_ROWS;
    if (band_rows > MAX_BAND_ROWS)
        band_rows = MAX_BAND_ROWS;
    if (row2 - row1 > band_rows) { // wider than any band: drawn on its own
        kit_settle_lines();
        KitVertex* v = kit_queue_quads(0, along_count * across_count);
        for (int j = 0; v && j < across_count; j++)
            for (int i = 0; i < along_count; i++, v += 4) {
                Rgba c = color;
                c.a *= along[i].cover * across[j].cover;
                float x1 = float(along[i].first), x2 = float(along[i].end);
                float y1 = float(across[j].first), y2 = float(across[j].end);
                if (!horizontal)
                    std::swap(x1, y1), std::swap(x2, y2);
                set_quad(v, unit_of(x1, true), unit_of(y1, false), unit_of(x2, true),
                         unit_of(y2, false), c);
            }
        return;
    }
    const bool joins = band.open && band.horizontal == horizontal && band.lo == lo &&
                       band.hi == hi && same_color(band.color, color) && row1 >= band.first_row &&
                       row2 <= band.first_row + band.rows && band.lines < MAX_BAND_LINES;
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
        band.rows = band_rows;
        band.first_row = row1 - (band_rows - (row2 - row1)) / 2;
        band.lines = 0;
    }
    band.across_lo[band.lines] = across_lo;
    band.across_hi[band.lines] = across_hi;
    band.lines++;
}

static bool finite(float a, float b, float c) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

void GfxRend::Line(float x1, float y1, float x2, float y2, Rgba color, float lineWidth) {
    if (!Setup::IsScreenOpen())
        return;
    kit_record_line(x1, y1, x2, y2, color, lineWidth);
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
    kit_line_width(lineWidth * kit_scale_y());
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_LINES);
    glVertex2f(x1 + PIXEL_CENTRE, y1 + PIXEL_CENTRE);
    glVertex2f(x2 + PIXEL_CENTRE, y2 + PIXEL_CENTRE);
    glEnd();
}

void GfxRend::Rect(float x, float y, float w, float h, Rgba color) {
    if (!Setup::IsScreenOpen())
        return;
    queue_asked_rect(x, y, x + w, y + h, color);
}

void GfxRend::RectOutline(float x, float y, float w, float h, Rgba color, float lineWidth) {
    if (!Setup::IsScreenOpen())
        return;
    const float lw = lineWidth;
    queue_asked_rect(x - lw, y - lw, x + w + lw, y, color);         // top, corners included
    queue_asked_rect(x - lw, y + h, x + w + lw, y + h + lw, color); // bottom, corners included
    queue_asked_rect(x - lw, y, x, y + h, color);                   // left
    queue_asked_rect(x + w, y, x + w + lw, y + h, color);           // right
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
    kit_record_quads(0, true, v, 1);
}

} // namespace ol
