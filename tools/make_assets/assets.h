// Shared by the asset generator's jobs: small maths, float pictures and coverage masks, the
// BMP/TGA/file writers, the lit sphere that the ball, the life and the title all use, and the
// jobs themselves. A job writes its files below the data folder and returns false on a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The jobs (a new one: a file of its own, a line here and a line in main.cpp's table)
// ---------------------------------------------------------------------------------------------

struct Folders {
    std::string data;    // where the game's data files go (fonts/, images/, sounds/)
    std::string sources; // what the jobs read: fonts/ with the Play faces and their licence
};

bool make_font(const Folders& f);     // fonts/: the game's face and its licence, copied
bool make_pictures(const Folders& f); // images/: paddle, ball and life
bool make_title(const Folders& f);    // images/: the title picture, its text from the Play faces
bool make_sounds(const Folders& f);   // sounds/: the eight sounds
bool make_icon(const Folders& f);     // icons/: the window and menu icon, four sizes

// Makes the folder below the data folder if needed and returns data + "/" + name.
std::string output_path(const Folders& f, const std::string& name);
// Writes the bytes and prints the file's name and size; false if it cannot.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
void put16(std::vector<uint8_t>& out, uint32_t v); // little-endian
void put32(std::vector<uint8_t>& out, uint32_t v);

// ---------------------------------------------------------------------------------------------
// Small maths
// ---------------------------------------------------------------------------------------------

const float PI = 3.14159265358979f;
const int SUPERSAMPLES = 4; // per axis, for antialiased edges

inline float clampf(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float smoothstep(float e0, float e1, float x) {
    float t = clampf((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

inline float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}

struct Rgb {
    float r, g, b;
};

inline Rgb operator*(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}
inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb mix(Rgb a, Rgb b, float t) {
    return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t)};
}

// Linear light to display value.
float to_display(float v);
Rgb to_display(Rgb c);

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
void blend(Image& img, int x, int y, Rgb c, float a);
// Adds light (glow) to an opaque picture.
void add_light(Image& img, int x, int y, Rgb c);

// Uncompressed 32-bit true-colour TGA, top row first, 8 alpha bits.
bool write_tga(const std::string& path, const Image& img);
// 24-bit BMP (alpha dropped), bottom row first, rows padded to 4 bytes.
bool write_bmp(const std::string& path, const Image& img);
// 8-bit RGBA PNG, no interlace, rows unfiltered, compressed by zlib at its best level. The
// bytes are zlib's: the same for years of its releases, but a zlib that ever compresses
// differently shows up in the reproduce test (the pictures themselves would be unchanged).
bool write_png(const std::string& path, const Image& img);

// Colour of a lit sphere at unit normal (nx, ny, nz), y down, nz towards the viewer; linear.
struct SphereLook {
    Rgb albedo;
    Rgb rim; // cool light from behind, strongest at the silhouette
    float ambient;
    float spec; // strength of the sharp highlight
    float spec_power;
    float sheen; // strength of the broad highlight
};

const SphereLook BALL_LOOK = {
    {0.50f, 0.66f, 0.95f}, {0.15f, 0.60f, 1.00f}, 0.03f, 1.3f, 70.0f, 0.20f};

Rgb shade_sphere(const SphereLook& look, float nx, float ny, float nz);
// The sphere of that look centred on (cx, cy) as it falls on pixel (x, y), supersampled: its
// colour and the share of the pixel it covers. False when it misses the pixel.
bool sample_sphere(const SphereLook& look, int x, int y, float cx, float cy, float radius,
                   Rgb* color, float* cover);
// Draws a shaded sphere of the given radius centred at (cx, cy) over an opaque picture.
void paint_sphere(Image& img, const SphereLook& look, float cx, float cy, float radius,
                  float opacity);

// Signed distance to a rounded rectangle centred at the origin (negative inside).
float rounded_rect_distance(float x, float y, float half_w, float half_h, float r);

// The title's look, which the icon shares: a camera whose scale at depth z (0 at the near
// face, negative inwards) is CAMERA_D / (CAMERA_D - z), which makes the far face
// 0.42 of the near one; the grid's colour and glow; the blue glow round the name and the ball.
const float CAMERA_D = 507;
const Rgb TITLE_GRID = {0.10f, 0.45f, 1.00f};
const Rgb TITLE_GRID_GLOW = {0.05f, 0.22f, 0.65f};
const Rgb TITLE_NAME_GLOW = {0.15f, 0.55f, 1.00f};

// A coverage mask, one float per pixel, 0 .. 1.
struct Mask {
    int w, h;
    std::vector<float> v;
    Mask(int width, int height) : w(width), h(height), v(width * height, 0.0f) {}
    float& at(int x, int y) { return v[y * w + x]; }
};

// Adds an antialiased line of the given width; the end caps are round.
void draw_line(Mask& m, float x0, float y0, float x1, float y1, float width, float alpha);
// Three box blurs in a row: close to a Gaussian.
Mask blur(const Mask& src, int radius);
