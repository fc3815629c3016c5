// The game's pictures: the glass paddle, the ball and the life icon of the HUD.
#include "assets.h"

#include "game/ball.h"
#include "game/paddle.h"

#include <algorithm>
#include <cmath>

// Sizes in pixels: the paddle and the ball are as large as their hit boxes in world units.
static const int PADDLE_W = (int)paddle_width;
static const int PADDLE_H = (int)paddle_height;
static const float PADDLE_CORNER = 6.0f; // corner radius of the glass plate
static const int BALL_SIZE = (int)(2 * serve_radius);
static const int LIFE_SIZE = 24;
static const float LIFE_BALL_RADIUS = 7.5f;
static const float LIFE_RING_RADIUS = 10.5f;

// ---------------------------------------------------------------------------------------------
// The paddle: a glass plate, mostly see-through, with a bright rim, a sheen and a sight mark
// ---------------------------------------------------------------------------------------------

static const Rgb GLASS_TINT = {0.55f, 0.82f, 1.00f};
static const Rgb GLASS_RIM = {0.80f, 0.94f, 1.00f};
static const float GLASS_FILL_ALPHA = 0.10f; // centre of the plate
static const float GLASS_EDGE_ALPHA = 0.26f; // thicker-looking glass near the edges
static const float GLASS_RIM_ALPHA = 0.85f;
static const float GLASS_INNER_RIM_ALPHA = 0.35f;
static const float GLASS_SHEEN_ALPHA = 0.22f;
static const float GLASS_MARK_ALPHA = 0.45f;

// Colour and opacity of one point of the plate, given its offset from the centre.
static Pixel glass_at(float x, float y) {
    const float half_w = PADDLE_W / 2.0f, half_h = PADDLE_H / 2.0f;
    float d = rounded_rect_distance(x, y, half_w, half_h, PADDLE_CORNER);
    if (d > 0.0f)
        return {GLASS_TINT.r, GLASS_TINT.g, GLASS_TINT.b, 0.0f};
    float depth = -d; // distance in from the edge
    Rgb c = GLASS_TINT;
    float a = mixf(GLASS_EDGE_ALPHA, GLASS_FILL_ALPHA, smoothstep(0.0f, 12.0f, depth));

    // Outer rim and a finer inner bevel line.
    float rim = 1.0f - smoothstep(1.0f, 2.2f, depth);
    float inner = std::max(0.0f, 1.0f - std::fabs(depth - 4.5f) / 0.9f);
    // Diagonal sheen across the upper left, as a reflection on the glass.
    float diag = (x + half_w) * 0.45f + (y + half_h);
    float sheen = smoothstep(4.0f, 9.0f, diag) * (1.0f - smoothstep(13.0f, 22.0f, diag));
    sheen *= 1.0f - smoothstep(-half_h, half_h * 0.2f, y) * 0.6f;
    // Sight mark: a ring round the centre and short hair lines that stop before it.
    float ring = std::max(0.0f, 1.0f - std::fabs(std::hypot(x, y) - 6.0f) / 0.8f);
    float dot = 1.0f - smoothstep(0.6f, 1.6f, std::hypot(x, y));
    float hair_h = std::max(0.0f, 1.0f - std::fabs(y) / 0.6f) *
                   smoothstep(9.0f, 11.0f, std::fabs(x)) *
                   (1.0f - smoothstep(18.0f, 22.0f, std::fabs(x)));
    float hair_v = std::max(0.0f, 1.0f - std::fabs(x) / 0.6f) *
                   smoothstep(9.0f, 11.0f, std::fabs(y)) *
                   (1.0f - smoothstep(14.0f, 17.0f, std::fabs(y)));
    float mark = std::max(std::max(ring, dot), std::max(hair_h, hair_v) * 0.7f);

    // Layer each feature over the fill, "over" with straight alpha.
    auto over = [&](Rgb col, float alpha) {
        float out_a = alpha + a * (1.0f - alpha);
        if (out_a > 0.0f)
            c = (col * alpha + c * (a * (1.0f - alpha))) * (1.0f / out_a);
        a = out_a;
    };
    over({1.0f, 1.0f, 1.0f}, sheen * GLASS_SHEEN_ALPHA);
    over(GLASS_RIM, inner * GLASS_INNER_RIM_ALPHA);
    over({0.75f, 0.95f, 1.0f}, mark * GLASS_MARK_ALPHA);
    over(GLASS_RIM, rim * GLASS_RIM_ALPHA);
    return {c.r, c.g, c.b, a};
}

static bool make_paddle(const Folders& f) {
    Image img(PADDLE_W, PADDLE_H, {GLASS_TINT.r, GLASS_TINT.g, GLASS_TINT.b, 0.0f});
    for (int y = 0; y < PADDLE_H; y++)
        for (int x = 0; x < PADDLE_W; x++) {
            // Average premultiplied colour over the sub-samples, then undo the premultiply.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < SUPERSAMPLES; sy++)
                for (int sx = 0; sx < SUPERSAMPLES; sx++) {
                    float px = x + (sx + 0.5f) / SUPERSAMPLES - PADDLE_W / 2.0f;
                    float py = y + (sy + 0.5f) / SUPERSAMPLES - PADDLE_H / 2.0f;
                    Pixel p = glass_at(px, py);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            Pixel& out = img.at(x, y);
            if (a > 0.0f)
                out = {r / a, g / a, b / a, a / (SUPERSAMPLES * SUPERSAMPLES)};
        }
    return write_tga(output_path(f, "images/paddle.tga"), img);
}

// ---------------------------------------------------------------------------------------------
// The ball: a lit sphere on a transparent square
// ---------------------------------------------------------------------------------------------

static bool make_ball(const Folders& f) {
    const float radius = BALL_SIZE / 2.0f;
    // Transparent pixels carry the edge colour so that filtering at the rim does not darken it.
    Rgb edge = to_display(BALL_LOOK.rim * 0.6f + BALL_LOOK.albedo * 0.2f);
    Image img(BALL_SIZE, BALL_SIZE, {edge.r, edge.g, edge.b, 0.0f});
    for (int y = 0; y < BALL_SIZE; y++)
        for (int x = 0; x < BALL_SIZE; x++) {
            Rgb c;
            float cover;
            if (sample_sphere(BALL_LOOK, x, y, radius, radius, radius, &c, &cover))
                img.at(x, y) = {c.r, c.g, c.b, cover};
        }
    return write_tga(output_path(f, "images/ball.tga"), img);
}

// ---------------------------------------------------------------------------------------------
// The life icon: a small ball in a thin glass ring, on black
// ---------------------------------------------------------------------------------------------

static void paint_ring(Image& img, float cx, float cy, float radius, float half_width, Rgb c,
                       float alpha) {
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            float cover = 0;
            for (int sy = 0; sy < SUPERSAMPLES; sy++)
                for (int sx = 0; sx < SUPERSAMPLES; sx++) {
                    float d = std::hypot(x + (sx + 0.5f) / SUPERSAMPLES - cx,
                                         y + (sy + 0.5f) / SUPERSAMPLES - cy);
                    if (std::fabs(d - radius) <= half_width)
                        cover += 1.0f;
                }
            blend(img, x, y, c, alpha * cover / (SUPERSAMPLES * SUPERSAMPLES));
        }
}

static bool make_life(const Folders& f) {
    Image img(LIFE_SIZE, LIFE_SIZE, {0, 0, 0, 1});
    const float c = LIFE_SIZE / 2.0f;
    paint_ring(img, c, c, LIFE_RING_RADIUS, 0.6f, {0.25f, 0.55f, 1.0f}, 0.9f);
    paint_ring(img, c, c, LIFE_RING_RADIUS - 1.2f, 0.6f, {0.10f, 0.25f, 0.55f}, 0.5f);
    paint_sphere(img, BALL_LOOK, c, c, LIFE_BALL_RADIUS, 1.0f);
    return write_bmp(output_path(f, "images/life.bmp"), img);
}

bool make_pictures(const Folders& f) {
    return make_paddle(f) && make_ball(f) && make_life(f);
}
