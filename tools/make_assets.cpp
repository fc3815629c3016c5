// make_assets: draws Kelvo's pictures and synthesises its sounds.
//
//   make_assets <data folder> <regular .ttf> <bold .ttf>
//
// Writes images/paddle.tga, images/ball.tga, images/life.bmp, images/Kelvo_title2.bmp and the
// eight sounds/*.wav into the data folder. Everything is computed from the constants below and
// from fixed random seeds, so two runs write the same bytes. The title's text is rasterised with
// FreeType from the Play typeface (the same face the game ships as fonts/scifi2k2.ttf).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Tuning values
// ---------------------------------------------------------------------------------------------

static const float PI = 3.14159265358979f;

// Pictures (sizes in pixels).
static const int PADDLE_W = 75; // the paddle's hit rectangle is 75 x 50 world units
static const int PADDLE_H = 50;
static const float PADDLE_CORNER = 6.0f; // corner radius of the glass plate
static const int BALL_SIZE = 55;         // the ball's collision box is 2 x 27.5
static const int LIFE_SIZE = 24;
static const float LIFE_BALL_RADIUS = 7.5f;
static const float LIFE_RING_RADIUS = 10.5f;
static const int TITLE_W = 640;
static const int TITLE_H = 480;
static const int SUPERSAMPLES = 4; // per axis, for antialiased edges

// Title layout.
static const int TITLE_NAME_PX = 132;           // height of the name's em square
static const float TITLE_NAME_BASELINE = 238;   // pixels from the top
static const float TITLE_NAME_TRACKING = 0.08f; // extra space between letters, in em
static const int TITLE_HINT_PX = 22;
static const float TITLE_HINT_BASELINE = 428;
static const float TITLE_GLOW_RADIUS = 7; // box blur radius, pixels, applied three times

// Title arena: the same box as the game's (600 x 450 x 700), seen by a camera whose scale at
// depth z is CAMERA_D / (CAMERA_D - z); 507 makes the far face 0.42 of the near one.
static const float ARENA_W = 600;
static const float ARENA_H = 450;
static const float ARENA_DEPTH = 700;
static const float CAMERA_D = 507;
static const float TITLE_NEAR_SCALE = 1.04f; // near frame slightly larger than the picture
static const float TITLE_CENTRE_Y = 240;
static const int GRID_RINGS = 7;   // depth frames between near and far face
static const int GRID_LANES_X = 8; // lines along the floor and ceiling
static const int GRID_LANES_Y = 6; // lines along the side walls

// Sounds.
static const int SAMPLE_RATE = 44100;          // Hz, 16-bit mono PCM
static const float HUM_SECONDS = 1.0f;         // loop length; every partial is a whole number of Hz
static const uint32_t NOISE_SEED = 0x4b656c76; // "Kelv"

// ---------------------------------------------------------------------------------------------
// Small maths
// ---------------------------------------------------------------------------------------------

static float clampf(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

static float smoothstep(float e0, float e1, float x) {
    float t = clampf((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

static float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}

// xorshift32: the same numbers on every machine, unlike rand().
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    float next() { // -1 .. 1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float)(state & 0xffffff) / (float)0x800000 - 1.0f;
    }
    float unit() { return next() * 0.5f + 0.5f; } // 0 .. 1
};

struct Rgb {
    float r, g, b;
};

static Rgb operator*(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}
static Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
static Rgb mix(Rgb a, Rgb b, float t) {
    return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t)};
}

// Linear light to display value.
static float to_display(float v) {
    return std::pow(clampf(v, 0.0f, 1.0f), 1.0f / 2.2f);
}
static Rgb to_display(Rgb c) {
    return {to_display(c.r), to_display(c.g), to_display(c.b)};
}

// ---------------------------------------------------------------------------------------------
// Pictures: float RGBA with straight (not premultiplied) alpha, top row first
// ---------------------------------------------------------------------------------------------

struct Pixel {
    float r, g, b, a;
};

struct Image {
    int w, h;
    std::vector<Pixel> px;
    Image(int width, int height, Pixel fill) : w(width), h(height), px(width * height, fill) {}
    Pixel& at(int x, int y) { return px[y * w + x]; }
};

// Paints colour c with opacity a over an opaque picture.
static void blend(Image& img, int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= img.w || y >= img.h || a <= 0.0f)
        return;
    Pixel& p = img.at(x, y);
    a = clampf(a, 0.0f, 1.0f);
    p.r = mixf(p.r, c.r, a);
    p.g = mixf(p.g, c.g, a);
    p.b = mixf(p.b, c.b, a);
}

// Adds light (glow) to an opaque picture.
static void add_light(Image& img, int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= img.w || y >= img.h)
        return;
    Pixel& p = img.at(x, y);
    p.r += c.r;
    p.g += c.g;
    p.b += c.b;
}

static uint8_t to_byte(float v) {
    return (uint8_t)std::lround(clampf(v, 0.0f, 1.0f) * 255.0f);
}

static bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    return ok;
}

static void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

static void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Uncompressed 32-bit true-colour TGA, top row first, 8 alpha bits.
static bool write_tga(const std::string& path, const Image& img) {
    std::vector<uint8_t> out;
    const uint8_t header[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), header, header + 12);
    put16(out, img.w);
    put16(out, img.h);
    out.push_back(32);   // bits per pixel
    out.push_back(0x28); // 8 alpha bits, origin at the top left
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            const Pixel& p = img.px[y * img.w + x];
            out.push_back(to_byte(p.b));
            out.push_back(to_byte(p.g));
            out.push_back(to_byte(p.r));
            out.push_back(to_byte(p.a));
        }
    return write_file(path, out);
}

// 24-bit BMP (alpha dropped), bottom row first, rows padded to 4 bytes.
static bool write_bmp(const std::string& path, const Image& img) {
    const int row = (img.w * 3 + 3) & ~3;
    const uint32_t data_size = row * img.h;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + data_size);
    put32(out, 0);
    put32(out, 54); // offset of the pixels
    put32(out, 40); // BITMAPINFOHEADER
    put32(out, img.w);
    put32(out, img.h); // positive: bottom-up
    put16(out, 1);     // planes
    put16(out, 24);    // bits per pixel
    put32(out, 0);     // no compression
    put32(out, data_size);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = img.h - 1; y >= 0; y--) {
        for (int x = 0; x < img.w; x++) {
            const Pixel& p = img.px[y * img.w + x];
            out.push_back(to_byte(p.b));
            out.push_back(to_byte(p.g));
            out.push_back(to_byte(p.r));
        }
        for (int pad = img.w * 3; pad < row; pad++)
            out.push_back(0);
    }
    return write_file(path, out);
}

// Colour of a lit sphere at unit normal (nx, ny, nz), y down, nz towards the viewer; linear.
struct SphereLook {
    Rgb albedo;
    Rgb rim; // cool light from behind, strongest at the silhouette
    float ambient;
    float spec; // strength of the sharp highlight
    float spec_power;
    float sheen; // strength of the broad highlight
};

static const SphereLook BALL_LOOK = {
    {0.50f, 0.66f, 0.95f}, {0.15f, 0.60f, 1.00f}, 0.03f, 1.3f, 70.0f, 0.20f};

static Rgb shade_sphere(const SphereLook& look, float nx, float ny, float nz) {
    // Key light from the upper left, in front; a weak warm bounce from below.
    const float lx = -0.48f, ly = -0.58f, lz = 0.66f;
    float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    float bounce = std::max(0.0f, ny * 0.8f + nz * 0.2f) * 0.12f;
    // Blinn half vector between the light and the viewer (0, 0, 1).
    float hx = lx, hy = ly, hz = lz + 1.0f;
    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    float ndoth = std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl);
    float highlight =
        look.spec * std::pow(ndoth, look.spec_power) + look.sheen * std::pow(ndoth, 8.0f);
    float fresnel = std::pow(1.0f - clampf(nz, 0.0f, 1.0f), 3.0f);
    Rgb c = look.albedo * (look.ambient + diffuse * 0.95f) +
            Rgb{1.0f, 0.85f, 0.7f} * bounce * look.albedo.r + look.rim * (fresnel * 0.9f) +
            Rgb{1.0f, 1.0f, 1.0f} * highlight;
    return c;
}

// Draws a shaded sphere of the given radius centred at (cx, cy) over an opaque picture.
static void paint_sphere(Image& img, const SphereLook& look, float cx, float cy, float radius,
                         float opacity) {
    int x0 = (int)std::floor(cx - radius - 1), x1 = (int)std::ceil(cx + radius + 1);
    int y0 = (int)std::floor(cy - radius - 1), y1 = (int)std::ceil(cy + radius + 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            Rgb sum = {0, 0, 0};
            int inside = 0;
            for (int sy = 0; sy < SUPERSAMPLES; sy++)
                for (int sx = 0; sx < SUPERSAMPLES; sx++) {
                    float px = x + (sx + 0.5f) / SUPERSAMPLES - cx;
                    float py = y + (sy + 0.5f) / SUPERSAMPLES - cy;
                    float nx = px / radius, ny = py / radius;
                    float d2 = nx * nx + ny * ny;
                    if (d2 > 1.0f)
                        continue;
                    sum = sum + shade_sphere(look, nx, ny, std::sqrt(1.0f - d2));
                    inside++;
                }
            if (inside == 0)
                continue;
            float cover = (float)inside / (SUPERSAMPLES * SUPERSAMPLES);
            blend(img, x, y, to_display(sum * (1.0f / inside)), cover * opacity);
        }
}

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

// Signed distance to a rounded rectangle centred at the origin (negative inside).
static float rounded_rect_distance(float x, float y, float half_w, float half_h, float r) {
    float qx = std::fabs(x) - (half_w - r), qy = std::fabs(y) - (half_h - r);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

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

static bool make_paddle(const std::string& dir) {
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
    return write_tga(dir + "/images/paddle.tga", img);
}

// ---------------------------------------------------------------------------------------------
// The ball: a lit sphere on a transparent square
// ---------------------------------------------------------------------------------------------

static bool make_ball(const std::string& dir) {
    const float radius = BALL_SIZE / 2.0f;
    // Transparent pixels carry the edge colour so that filtering at the rim does not darken it.
    Rgb edge = to_display(BALL_LOOK.rim * 0.6f + BALL_LOOK.albedo * 0.2f);
    Image img(BALL_SIZE, BALL_SIZE, {edge.r, edge.g, edge.b, 0.0f});
    for (int y = 0; y < BALL_SIZE; y++)
        for (int x = 0; x < BALL_SIZE; x++) {
            Rgb sum = {0, 0, 0};
            int inside = 0;
            for (int sy = 0; sy < SUPERSAMPLES; sy++)
                for (int sx = 0; sx < SUPERSAMPLES; sx++) {
                    float nx = (x + (sx + 0.5f) / SUPERSAMPLES - radius) / radius;
                    float ny = (y + (sy + 0.5f) / SUPERSAMPLES - radius) / radius;
                    float d2 = nx * nx + ny * ny;
                    if (d2 > 1.0f)
                        continue;
                    sum = sum + shade_sphere(BALL_LOOK, nx, ny, std::sqrt(1.0f - d2));
                    inside++;
                }
            if (inside == 0)
                continue;
            Rgb c = to_display(sum * (1.0f / inside));
            img.at(x, y) = {c.r, c.g, c.b, (float)inside / (SUPERSAMPLES * SUPERSAMPLES)};
        }
    return write_tga(dir + "/images/ball.tga", img);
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

static bool make_life(const std::string& dir) {
    Image img(LIFE_SIZE, LIFE_SIZE, {0, 0, 0, 1});
    const float c = LIFE_SIZE / 2.0f;
    paint_ring(img, c, c, LIFE_RING_RADIUS, 0.6f, {0.25f, 0.55f, 1.0f}, 0.9f);
    paint_ring(img, c, c, LIFE_RING_RADIUS - 1.2f, 0.6f, {0.10f, 0.25f, 0.55f}, 0.5f);
    paint_sphere(img, BALL_LOOK, c, c, LIFE_BALL_RADIUS, 1.0f);
    return write_bmp(dir + "/images/life.bmp", img);
}

// ---------------------------------------------------------------------------------------------
// The title picture: the arena in perspective, the name with a glow, and how to start
// ---------------------------------------------------------------------------------------------

// A coverage mask, one float per pixel, 0 .. 1.
struct Mask {
    int w, h;
    std::vector<float> v;
    Mask(int width, int height) : w(width), h(height), v(width * height, 0.0f) {}
    float& at(int x, int y) { return v[y * w + x]; }
};

// Adds an antialiased line of the given width; the end caps are round.
static void draw_line(Mask& m, float x0, float y0, float x1, float y1, float width, float alpha) {
    float half = width / 2.0f;
    int bx0 = std::max(0, (int)std::floor(std::min(x0, x1) - half - 1));
    int bx1 = std::min(m.w - 1, (int)std::ceil(std::max(x0, x1) + half + 1));
    int by0 = std::max(0, (int)std::floor(std::min(y0, y1) - half - 1));
    int by1 = std::min(m.h - 1, (int)std::ceil(std::max(y0, y1) + half + 1));
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    for (int y = by0; y <= by1; y++)
        for (int x = bx0; x <= bx1; x++) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            float t = clampf((px * dx + py * dy) / len2, 0.0f, 1.0f);
            float d = std::hypot(px - t * dx, py - t * dy);
            float cover = clampf(half + 0.5f - d, 0.0f, 1.0f);
            m.at(x, y) = std::max(m.at(x, y), cover * alpha);
        }
}

// Three box blurs in a row: close to a Gaussian.
static Mask blur(const Mask& src, int radius) {
    Mask a = src, b(src.w, src.h);
    for (int pass = 0; pass < 3; pass++) {
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++) {
                float s = 0;
                for (int k = -radius; k <= radius; k++)
                    s += a.at(std::clamp(x + k, 0, a.w - 1), y);
                b.at(x, y) = s / (2 * radius + 1);
            }
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++) {
                float s = 0;
                for (int k = -radius; k <= radius; k++)
                    s += b.at(x, std::clamp(y + k, 0, a.h - 1));
                a.at(x, y) = s / (2 * radius + 1);
            }
    }
    return a;
}

// Width in pixels of a line of text at the face's current size, tracking included.
static float text_width(FT_Face face, const std::string& text, float tracking_px) {
    float w = 0;
    FT_UInt prev = 0;
    for (size_t i = 0; i < text.size(); i++) {
        FT_UInt glyph = FT_Get_Char_Index(face, (unsigned char)text[i]);
        if (prev && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, glyph, FT_KERNING_DEFAULT, &k);
            w += k.x / 64.0f;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
            w += face->glyph->advance.x / 64.0f;
        if (i + 1 < text.size())
            w += tracking_px;
        prev = glyph;
    }
    return w;
}

// Rasterises one line of text, centred on centre_x, with its base line at baseline.
static bool draw_text(Mask& m, FT_Face face, int px, const std::string& text, float centre_x,
                      float baseline, float tracking_em) {
    if (FT_Set_Pixel_Sizes(face, 0, px) != 0)
        return false;
    float tracking_px = tracking_em * px;
    float pen = centre_x - text_width(face, text, tracking_px) / 2.0f;
    FT_UInt prev = 0;
    for (unsigned char ch : text) {
        FT_UInt glyph = FT_Get_Char_Index(face, ch);
        if (prev && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, glyph, FT_KERNING_DEFAULT, &k);
            pen += k.x / 64.0f;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
            return false;
        FT_GlyphSlot slot = face->glyph;
        int left = (int)std::lround(pen) + slot->bitmap_left;
        int top = (int)std::lround(baseline) - slot->bitmap_top;
        for (unsigned row = 0; row < slot->bitmap.rows; row++)
            for (unsigned col = 0; col < slot->bitmap.width; col++) {
                int x = left + (int)col, y = top + (int)row;
                if (x < 0 || y < 0 || x >= m.w || y >= m.h)
                    continue;
                float cover = slot->bitmap.buffer[row * slot->bitmap.pitch + col] / 255.0f;
                m.at(x, y) = std::max(m.at(x, y), cover);
            }
        pen += slot->advance.x / 64.0f + tracking_px;
        prev = glyph;
    }
    return true;
}

// Projects a point of the arena to the title picture.
static void project(float x, float y, float z, float& sx, float& sy) {
    float scale = TITLE_NEAR_SCALE * CAMERA_D / (CAMERA_D - z);
    sx = TITLE_W / 2.0f + x * scale;
    sy = TITLE_CENTRE_Y + y * scale;
}

static void arena_line(Mask& m, float x0, float y0, float z0, float x1, float y1, float z1,
                       float width, float alpha) {
    float ax, ay, bx, by;
    project(x0, y0, z0, ax, ay);
    project(x1, y1, z1, bx, by);
    draw_line(m, ax, ay, bx, by, width, alpha);
}

// Depth frames and lanes along the four walls, fading with depth.
static Mask draw_arena_grid() {
    Mask m(TITLE_W, TITLE_H);
    const float hw = ARENA_W / 2, hh = ARENA_H / 2;
    for (int i = 0; i <= GRID_RINGS; i++) {
        float t = (float)i / GRID_RINGS;
        float z = -ARENA_DEPTH * t;
        bool face = (i == 0 || i == GRID_RINGS);
        float alpha = face ? 1.0f : mixf(0.55f, 0.35f, t);
        float width = face ? 1.6f : 1.0f;
        arena_line(m, -hw, -hh, z, hw, -hh, z, width, alpha);
        arena_line(m, hw, -hh, z, hw, hh, z, width, alpha);
        arena_line(m, hw, hh, z, -hw, hh, z, width, alpha);
        arena_line(m, -hw, hh, z, -hw, -hh, z, width, alpha);
    }
    const int steps = 24; // lanes are drawn in pieces so that they can fade with depth
    for (int piece = 0; piece < steps; piece++) {
        float z0 = -ARENA_DEPTH * piece / steps, z1 = -ARENA_DEPTH * (piece + 1) / steps;
        float alpha = mixf(0.6f, 0.3f, (float)piece / steps);
        for (int i = 0; i <= GRID_LANES_X; i++) {
            float x = -hw + ARENA_W * i / GRID_LANES_X;
            bool corner = (i == 0 || i == GRID_LANES_X);
            float a = corner ? std::min(1.0f, alpha + 0.35f) : alpha;
            arena_line(m, x, -hh, z0, x, -hh, z1, 1.0f, a);
            arena_line(m, x, hh, z0, x, hh, z1, 1.0f, a);
        }
        for (int i = 1; i < GRID_LANES_Y; i++) {
            float y = -hh + ARENA_H * i / GRID_LANES_Y;
            arena_line(m, -hw, y, z0, -hw, y, z1, 1.0f, alpha);
            arena_line(m, hw, y, z0, hw, y, z1, 1.0f, alpha);
        }
    }
    return m;
}

static const Rgb TITLE_GRID = {0.10f, 0.45f, 1.00f};
static const Rgb TITLE_GRID_GLOW = {0.05f, 0.22f, 0.65f};
static const Rgb TITLE_NAME_TOP = {1.00f, 1.00f, 1.00f};
static const Rgb TITLE_NAME_BOTTOM = {0.55f, 0.85f, 1.00f};
static const Rgb TITLE_NAME_GLOW = {0.15f, 0.55f, 1.00f};
static const Rgb TITLE_HINT = {0.70f, 0.76f, 0.85f};

static bool make_title(const std::string& dir, FT_Face regular, FT_Face bold) {
    Image img(TITLE_W, TITLE_H, {0, 0, 0, 1});

    // A deep blue haze at the far end of the arena.
    for (int y = 0; y < TITLE_H; y++)
        for (int x = 0; x < TITLE_W; x++) {
            float d = std::hypot((x - TITLE_W / 2.0f) / 260.0f, (y - TITLE_CENTRE_Y) / 190.0f);
            float haze = 0.10f * std::exp(-d * d * 2.2f);
            add_light(img, x, y, Rgb{0.02f, 0.06f, 0.18f} * (haze / 0.10f));
        }

    Mask grid = draw_arena_grid();
    Mask grid_glow = blur(grid, 3);
    for (int y = 0; y < TITLE_H; y++)
        for (int x = 0; x < TITLE_W; x++) {
            add_light(img, x, y, TITLE_GRID_GLOW * (grid_glow.at(x, y) * 1.6f));
            blend(img, x, y, TITLE_GRID, grid.at(x, y));
        }

    // The ball in flight, half-way down the arena, with a fading streak behind it.
    const float ball_x = 150, ball_y = 110, ball_z = -320;
    const float from_x = -40, from_y = 200, from_z = -40; // where the streak begins
    Mask streak(TITLE_W, TITLE_H);
    const int streak_pieces = 40;
    for (int i = 0; i < streak_pieces; i++) {
        float t0 = (float)i / streak_pieces, t1 = (float)(i + 1) / streak_pieces;
        float ax, ay, bx, by;
        project(mixf(from_x, ball_x, t0), mixf(from_y, ball_y, t0), mixf(from_z, ball_z, t0), ax,
                ay);
        project(mixf(from_x, ball_x, t1), mixf(from_y, ball_y, t1), mixf(from_z, ball_z, t1), bx,
                by);
        draw_line(streak, ax, ay, bx, by, 1.0f + 9.0f * t1 * t1, t1 * t1);
    }
    Mask streak_glow = blur(streak, 2);
    for (int y = 0; y < TITLE_H; y++)
        for (int x = 0; x < TITLE_W; x++)
            add_light(img, x, y, TITLE_NAME_GLOW * (streak_glow.at(x, y) * 0.45f));
    float bx, by;
    project(ball_x, ball_y, ball_z, bx, by);
    float ball_r = BALL_SIZE / 2.0f * TITLE_NEAR_SCALE * CAMERA_D / (CAMERA_D - ball_z);
    paint_sphere(img, BALL_LOOK, bx, by, ball_r, 1.0f);

    // The name: a dark halo to lift it off the grid, a blue glow, then a gradient fill.
    Mask name(TITLE_W, TITLE_H);
    if (!draw_text(name, bold, TITLE_NAME_PX, "KELVO", TITLE_W / 2.0f, TITLE_NAME_BASELINE,
                   TITLE_NAME_TRACKING))
        return false;
    Mask halo = blur(name, (int)TITLE_GLOW_RADIUS * 2);
    Mask glow = blur(name, (int)TITLE_GLOW_RADIUS);
    int name_top = TITLE_H, name_bottom = 0;
    for (int y = 0; y < TITLE_H; y++)
        for (int x = 0; x < TITLE_W; x++)
            if (name.at(x, y) > 0.5f) {
                name_top = std::min(name_top, y);
                name_bottom = std::max(name_bottom, y);
            }
    for (int y = 0; y < TITLE_H; y++)
        for (int x = 0; x < TITLE_W; x++) {
            blend(img, x, y, {0, 0, 0}, clampf(halo.at(x, y) * 2.5f, 0.0f, 0.85f));
            add_light(img, x, y, TITLE_NAME_GLOW * (glow.at(x, y) * 1.5f));
            float t = clampf((float)(y - name_top) / std::max(1, name_bottom - name_top), 0, 1);
            // A thin bright line across the letters, like light on a chrome edge.
            float band = std::exp(-std::pow((t - 0.52f) / 0.035f, 2.0f)) * 0.5f;
            Rgb fill = mix(TITLE_NAME_TOP, TITLE_NAME_BOTTOM, smoothstep(0.0f, 1.0f, t));
            fill = mix(fill, {1, 1, 1}, band);
            blend(img, x, y, fill, name.at(x, y));
        }

    // A rule under the name and the line that tells how to start.
    Mask rule(TITLE_W, TITLE_H);
    draw_line(rule, 190, TITLE_NAME_BASELINE + 26, 450, TITLE_NAME_BASELINE + 26, 1.5f, 1.0f);
    Mask hint(TITLE_W, TITLE_H);
    if (!draw_text(hint, regular, TITLE_HINT_PX, "click to play, Esc to quit", TITLE_W / 2.0f,
                   TITLE_HINT_BASELINE, 0.02f))
        return false;
    Mask hint_halo = blur(hint, 6);
    for (int y = 0; y < TITLE_H; y++)
        for (int x = 0; x < TITLE_W; x++) {
            float fade = 1.0f - smoothstep(60.0f, 130.0f, std::fabs(x - TITLE_W / 2.0f));
            add_light(img, x, y, TITLE_NAME_GLOW * (rule.at(x, y) * fade * 0.9f));
            blend(img, x, y, {0, 0, 0}, clampf(hint_halo.at(x, y) * 3.0f, 0.0f, 0.8f));
            blend(img, x, y, TITLE_HINT, hint.at(x, y));
        }
    return write_bmp(dir + "/images/Kelvo_title2.bmp", img);
}

// ---------------------------------------------------------------------------------------------
// Sounds: float samples at SAMPLE_RATE, -1 .. 1
// ---------------------------------------------------------------------------------------------

typedef std::vector<float> Wave;

static Wave silence(float seconds) {
    return Wave((size_t)std::lround(seconds * SAMPLE_RATE), 0.0f);
}

// One ringing partial of a struck body: frequency in Hz, amplitude, decay time constant in s.
struct Partial {
    float freq, amp, decay;
};

// Sums decaying partials; the pitch starts a little sharp and settles (the knock of contact).
static void add_partials(Wave& w, const Partial* parts, int count, float pitch_drop,
                         float drop_time, Noise& noise) {
    for (int p = 0; p < count; p++) {
        float phase = noise.unit() * 2.0f * PI;
        for (size_t i = 0; i < w.size(); i++) {
            float t = (float)i / SAMPLE_RATE;
            float f = parts[p].freq * (1.0f + pitch_drop * std::exp(-t / drop_time));
            phase += 2.0f * PI * f / SAMPLE_RATE;
            w[i] += parts[p].amp * std::exp(-t / parts[p].decay) * std::sin(phase);
        }
    }
}

// A short burst of filtered noise: the click of the contact.
static void add_click(Wave& w, float amp, float decay, float lowpass_hz, Noise& noise) {
    float k = 1.0f - std::exp(-2.0f * PI * lowpass_hz / SAMPLE_RATE);
    float state = 0;
    for (size_t i = 0; i < w.size(); i++) {
        float t = (float)i / SAMPLE_RATE;
        state += k * (noise.next() - state);
        w[i] += amp * std::exp(-t / decay) * state;
    }
}

static void lowpass(Wave& w, float cutoff_hz) {
    float k = 1.0f - std::exp(-2.0f * PI * cutoff_hz / SAMPLE_RATE);
    float state = 0;
    for (float& s : w) {
        state += k * (s - state);
        s = state;
    }
}

// A small room: four feedback combs in parallel, then two all-passes (Schroeder).
static void add_room(Wave& w, float wet, float feedback) {
    const float comb_ms[4] = {29.7f, 37.1f, 41.1f, 43.7f};
    const float allpass_ms[2] = {5.0f, 1.7f};
    Wave out(w.size(), 0.0f);
    for (float ms : comb_ms) {
        size_t d = (size_t)(ms * SAMPLE_RATE / 1000.0f);
        Wave buf(w.size(), 0.0f);
        for (size_t i = 0; i < w.size(); i++) {
            buf[i] = w[i] + (i >= d ? feedback * buf[i - d] : 0.0f);
            out[i] += buf[i] * 0.25f;
        }
    }
    for (float ms : allpass_ms) {
        size_t d = (size_t)(ms * SAMPLE_RATE / 1000.0f);
        const float g = 0.7f;
        Wave y(out.size(), 0.0f);
        for (size_t i = 0; i < out.size(); i++) {
            float delayed_in = i >= d ? out[i - d] : 0.0f;
            float delayed_out = i >= d ? y[i - d] : 0.0f;
            y[i] = -g * out[i] + delayed_in + g * delayed_out;
        }
        out = y;
    }
    for (size_t i = 0; i < w.size(); i++)
        w[i] = w[i] * (1.0f - wet) + out[i] * wet;
}

// Raised-cosine fade in and out, so a one-shot starts and stops without a click.
static void fade(Wave& w, float in_s, float out_s) {
    size_t in_n = (size_t)(in_s * SAMPLE_RATE), out_n = (size_t)(out_s * SAMPLE_RATE);
    for (size_t i = 0; i < in_n && i < w.size(); i++)
        w[i] *= 0.5f - 0.5f * std::cos(PI * i / in_n);
    for (size_t i = 0; i < out_n && i < w.size(); i++)
        w[w.size() - 1 - i] *= 0.5f - 0.5f * std::cos(PI * i / out_n);
}

static void normalise(Wave& w, float peak_dbfs) {
    float peak = 0;
    for (float s : w)
        peak = std::max(peak, std::fabs(s));
    if (peak <= 0.0f)
        return;
    float gain = std::pow(10.0f, peak_dbfs / 20.0f) / peak;
    for (float& s : w)
        s *= gain;
}

// 16-bit mono PCM WAV.
static bool write_wav(const std::string& path, const Wave& w) {
    std::vector<uint8_t> out;
    const uint32_t data_size = (uint32_t)w.size() * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + data_size);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, SAMPLE_RATE);
    put32(out, SAMPLE_RATE * 2); // bytes per second
    put16(out, 2);               // bytes per frame
    put16(out, 16);              // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, data_size);
    for (float s : w) {
        long v = std::lround(clampf(s, -1.0f, 1.0f) * 32767.0f);
        put16(out, (uint32_t)(int16_t)v & 0xffff);
    }
    return write_file(path, out);
}

// The player's strike: a bright, glassy "pock" close to the ear.
static bool make_close_return(const std::string& dir, Noise& noise) {
    const Partial parts[] = {{1320, 1.00f, 0.045f},
                             {2870, 0.55f, 0.025f},
                             {4460, 0.30f, 0.014f},
                             {6710, 0.15f, 0.008f},
                             {430, 0.45f, 0.020f}};
    Wave w = silence(0.18f);
    add_partials(w, parts, 5, 0.04f, 0.008f, noise);
    add_click(w, 0.9f, 0.0015f, 9000, noise);
    fade(w, 0.0006f, 0.02f);
    normalise(w, -4.0f);
    return write_wav(dir + "/sounds/close return.wav", w);
}

// The computer's strike at the far end: lower, duller, softer onset, heard through the room.
static bool make_far_return(const std::string& dir, Noise& noise) {
    const Partial parts[] = {
        {990, 1.00f, 0.050f}, {2150, 0.40f, 0.028f}, {3350, 0.15f, 0.015f}, {320, 0.40f, 0.025f}};
    Wave w = silence(0.28f);
    add_partials(w, parts, 4, 0.03f, 0.010f, noise);
    add_click(w, 0.4f, 0.002f, 3000, noise);
    fade(w, 0.004f, 0.0f);
    lowpass(w, 2400);
    lowpass(w, 2400);
    add_room(w, 0.35f, 0.55f);
    fade(w, 0.0f, 0.05f);
    normalise(w, -3.0f);
    return write_wav(dir + "/sounds/far return.wav", w);
}

// The ball against a side wall near the player: a short hollow knock.
static bool make_wall_bounce(const std::string& dir, Noise& noise) {
    const Partial parts[] = {
        {210, 1.00f, 0.035f}, {530, 0.60f, 0.024f}, {1180, 0.35f, 0.012f}, {2300, 0.18f, 0.006f}};
    Wave w = silence(0.14f);
    add_partials(w, parts, 4, 0.06f, 0.006f, noise);
    add_click(w, 0.6f, 0.002f, 4000, noise);
    lowpass(w, 6000); // keeps the knock woody rather than clicky
    fade(w, 0.0008f, 0.02f);
    normalise(w, -4.0f);
    return write_wav(dir + "/sounds/wall_bounce.wav", w);
}

// The same knock deep in the arena: lower, muffled and with some room.
static bool make_wall_bounce_far(const std::string& dir, Noise& noise) {
    const Partial parts[] = {{170, 1.00f, 0.040f}, {430, 0.50f, 0.026f}, {960, 0.20f, 0.012f}};
    Wave w = silence(0.25f);
    add_partials(w, parts, 3, 0.05f, 0.008f, noise);
    add_click(w, 0.3f, 0.003f, 1500, noise);
    fade(w, 0.003f, 0.0f);
    lowpass(w, 1300);
    add_room(w, 0.4f, 0.55f);
    fade(w, 0.0f, 0.05f);
    normalise(w, -3.0f);
    return write_wav(dir + "/sounds/wall_bounce_far.wav", w);
}

// The paddle's hum: a soft electric drone. It loops, so every partial and every wobble makes a
// whole number of cycles in HUM_SECONDS (whole Hz in a one-second loop) and the end runs into
// the start without a seam.
struct HumPartial {
    int freq; // Hz
    float amp;
    int wobble_hz; // slow amplitude wobble, whole cycles per loop; 0 for none
};

static const HumPartial HUM_PARTIALS[] = {{98, 1.00f, 0},  {99, 0.45f, 0},   {196, 0.50f, 2},
                                          {294, 0.28f, 0}, {392, 0.16f, 3},  {490, 0.08f, 0},
                                          {588, 0.05f, 4}, {1470, 0.025f, 5}};

static Wave hum(int detune_hz, Noise& noise) {
    Wave w = silence(HUM_SECONDS);
    for (const HumPartial& p : HUM_PARTIALS) {
        float phase = noise.unit() * 2.0f * PI;
        for (size_t i = 0; i < w.size(); i++) {
            float t = (float)i / SAMPLE_RATE;
            float wobble =
                p.wobble_hz ? 0.75f + 0.25f * std::sin(2.0f * PI * p.wobble_hz * t) : 1.0f;
            w[i] += p.amp * wobble * std::sin(2.0f * PI * (p.freq + detune_hz) * t + phase);
        }
    }
    return w;
}

static bool make_paddle_hum(const std::string& dir, Noise& noise) {
    Wave w = hum(0, noise);
    normalise(w, -3.0f);
    return write_wav(dir + "/sounds/paddle.wav", w);
}

// The wetter hum: two detuned voices for a chorus and a diffuse echo that wraps round the loop,
// so the tail of the last cycle already sounds at the start and the loop stays seamless.
static bool make_paddle_wet(const std::string& dir, Noise& noise) {
    Wave dry = hum(0, noise);
    Wave up = hum(1, noise), down = hum(-1, noise);
    for (size_t i = 0; i < dry.size(); i++)
        dry[i] += 0.5f * (up[i] + down[i]);
    const int taps = 300;
    const float tail_s = 0.45f;
    Wave wet(dry.size(), 0.0f);
    for (int k = 0; k < taps; k++) {
        float delay_s = 0.012f + noise.unit() * tail_s;
        float gain = 0.06f * std::exp(-delay_s / 0.15f) * (noise.next() < 0 ? -1.0f : 1.0f);
        size_t d = (size_t)(delay_s * SAMPLE_RATE) % dry.size();
        for (size_t i = 0; i < dry.size(); i++)
            wet[i] += gain * dry[(i + dry.size() - d) % dry.size()];
    }
    // Lowpass the echo in a loop-safe way: run it twice round and keep the second turn.
    Wave twice(wet);
    twice.insert(twice.end(), wet.begin(), wet.end());
    lowpass(twice, 1800);
    for (size_t i = 0; i < dry.size(); i++)
        dry[i] = 0.6f * dry[i] + twice[dry.size() + i];
    normalise(dry, -3.0f);
    return write_wav(dir + "/sounds/paddle_wet.wav", dry);
}

// A bell-like note: fundamental and two overtones, quick attack, ringing decay.
static void add_bell(Wave& w, float start_s, float freq, float amp, float decay) {
    size_t start = (size_t)(start_s * SAMPLE_RATE);
    const float overtone[3] = {1.0f, 2.0f, 3.01f};
    const float weight[3] = {1.0f, 0.32f, 0.12f};
    for (size_t i = start; i < w.size(); i++) {
        float t = (float)(i - start) / SAMPLE_RATE;
        float env = std::min(1.0f, t / 0.004f) * std::exp(-t / decay);
        float s = 0;
        for (int k = 0; k < 3; k++)
            s += weight[k] * std::exp(-t * k * 4.0f) * std::sin(2.0f * PI * freq * overtone[k] * t);
        w[i] += amp * env * s;
    }
}

// A point won: a quick rising arpeggio that rings out.
static bool make_win(const std::string& dir) {
    const float notes_hz[4] = {523.25f, 659.25f, 783.99f, 1046.50f}; // C E G C
    const float step_s = 0.075f;
    Wave w = silence(0.65f);
    for (int n = 0; n < 4; n++)
        add_bell(w, n * step_s, notes_hz[n], n == 3 ? 1.0f : 0.75f, n == 3 ? 0.16f : 0.10f);
    add_room(w, 0.2f, 0.5f);
    fade(w, 0.0f, 0.06f);
    normalise(w, -4.0f);
    return write_wav(dir + "/sounds/win.wav", w);
}

// A point lost: a soft, slightly hollow tone that slides down by an octave.
static bool make_lose(const std::string& dir) {
    const float from_hz = 392.0f, to_hz = 185.0f, length_s = 0.62f;
    Wave w = silence(length_s);
    float phase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        float t = (float)i / SAMPLE_RATE;
        float glide = smoothstep(0.05f, 0.5f, t);
        float vibrato = 1.0f + 0.012f * std::sin(2.0f * PI * 6.0f * t) * glide;
        float f = from_hz * std::pow(to_hz / from_hz, glide) * vibrato;
        phase += 2.0f * PI * f / SAMPLE_RATE;
        float s = std::sin(phase) + 0.30f * std::sin(3 * phase) + 0.12f * std::sin(5 * phase) +
                  0.2f * std::sin(2 * phase);
        // A firm onset that settles, then a long fade as the tone sinks.
        float env = std::min(1.0f, t / 0.01f) * (0.5f + 0.5f * std::exp(-t / 0.08f)) *
                    (1.0f - smoothstep(0.2f, length_s, t) * 0.9f);
        w[i] = s * env;
    }
    lowpass(w, 2500);
    fade(w, 0.003f, 0.06f);
    normalise(w, -4.0f);
    return write_wav(dir + "/sounds/lose.wav", w);
}

// ---------------------------------------------------------------------------------------------

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <data folder> <regular .ttf> <bold .ttf>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    FT_Library ft;
    FT_Face regular, bold;
    if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, argv[2], 0, &regular) != 0 ||
        FT_New_Face(ft, argv[3], 0, &bold) != 0) {
        std::fprintf(stderr, "cannot load the fonts %s and %s\n", argv[2], argv[3]);
        return 1;
    }
    Noise noise(NOISE_SEED);
    bool ok = make_paddle(dir) && make_ball(dir) && make_life(dir) &&
              make_title(dir, regular, bold) && make_close_return(dir, noise) &&
              make_far_return(dir, noise) && make_wall_bounce(dir, noise) &&
              make_wall_bounce_far(dir, noise) && make_paddle_hum(dir, noise) &&
              make_paddle_wet(dir, noise) && make_win(dir) && make_lose(dir);
    FT_Done_Face(bold);
    FT_Done_Face(regular);
    FT_Done_FreeType(ft);
    return ok ? 0 : 1;
}
