// The shared part of the asset generator: writers, the lit sphere, lines and blurs.
#include "assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <zlib.h>

// Turns float pictures into TGA, BMP and PNG files and supplies the drawing steps that fill them.
// The three picture writers round channels through to_byte, build the whole file in memory and
// pass it to write_file, which does not create folders, so the path should come from output_path
// first. A sphere goes from paint_sphere to sample_sphere, which averages shade_sphere in linear
// light, converts the average with to_display and leaves blend to lay it over the picture. Lines
// and blurs work on separate masks that callers turn into colour. No state is kept between calls.
std::string output_path(const Folders& f, const std::string& name) {
    const std::string path = f.data + "/" + name;
    std::error_code ignored; // a folder that cannot be made shows as a file that cannot be written
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return path;
}

// Clamping first keeps a negative base out of pow, which would give NaN, and flattens highlights
// above 1 to 1. A linear 0.5 becomes about 0.73.
float to_display(float v) {
    return std::pow(clampf(v, 0.0f, 1.0f), 1.0f / 2.2f);
}
Rgb to_display(Rgb c) {
    return {to_display(c.r), to_display(c.g), to_display(c.b)};
}

// Paints colour c with opacity a over an opaque picture.
void blend(Image& img, int x, int y, Rgb c, float a) {
    // Callers may pass coordinates off the picture; paint_sphere relies on this instead of
    // clipping its box.
    if (x < 0 || y < 0 || x >= img.w || y >= img.h || a <= 0.0f)
        return;
    Pixel& p = img.at(x, y);
    a = clampf(a, 0.0f, 1.0f);
    p.r = mixf(p.r, c.r, a);
    p.g = mixf(p.g, c.g, a);
    p.b = mixf(p.b, c.b, a);
}

// Adds light (glow) to an opaque picture.
void add_light(Image& img, int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= img.w || y >= img.h)
        return;
    Pixel& p = img.at(x, y);
    // The sum is not clamped and may pass 1. A later blend mixes from that larger value; only
    // to_byte limits it.
    p.r += c.r;
    p.g += c.g;
    p.b += c.b;
}

static uint8_t to_byte(float v) {
    // Clamping before rounding keeps the result within a byte: 0.5 gives 127.5, which rounds to
    // 128.
    return (uint8_t)std::lround(clampf(v, 0.0f, 1.0f) * 255.0f);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write. Its
    // result counts because buffered bytes may fail only when flushed.
    ok = std::fclose(f) == 0 && ok;
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    return ok;
}

// Only the low 16 bits are kept: 0x1234 is stored as 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

bool write_tga(const std::string& path, const Image& img) {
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

bool write_bmp(const std::string& path, const Image& img) {
    // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes, 15 + 3 is 18, and
    // clearing the low two bits gives 16.
    const int row = (img.w * 3 + 3) & ~3;
    const uint32_t data_size = row * img.h;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header.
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

// PNG stores its integers most significant byte first, so put32 cannot be used here.
static void put32_be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((v >> shift) & 0xff);
}

// One chunk: length, type, data, and the CRC of type and data.
static void png_chunk(std::vector<uint8_t>& out, const char* type,
                      const std::vector<uint8_t>& data) {
    put32_be(out, (uint32_t)data.size());
    // Taken after the length is written, so the CRC below leaves the length out.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32_be(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

bool write_png(const std::string& path, const Image& img) {
    std::vector<uint8_t> header;
    put32_be(header, img.w);
    put32_be(header, img.h);
    const uint8_t rest[5] = {8, 6, 0, 0, 0}; // 8 bits, RGBA, deflate, no filter, no interlace
    header.insert(header.end(), rest, rest + 5);

    std::vector<uint8_t> raw;
    for (int y = 0; y < img.h; y++) {
        // Every row needs its own filter byte, so raw holds h * (1 + 4 * w) bytes: 18 for a 2 by 2
        // picture.
        raw.push_back(0); // filter: none
        for (int x = 0; x < img.w; x++) {
            const Pixel& p = img.px[y * img.w + x];
            raw.push_back(to_byte(p.r));
            raw.push_back(to_byte(p.g));
            raw.push_back(to_byte(p.b));
            raw.push_back(to_byte(p.a));
        }
    }
    // The worst-case size goes in; compress2 replaces it with the real length, and the resize then
    // cuts the unused tail.
    uLongf packed_size = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), (uLong)raw.size(), 9) != Z_OK) {
        std::fprintf(stderr, "cannot compress %s\n", path.c_str());
        return false;
    }
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png_chunk(out, "IHDR", header);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", {});
    return write_file(path, out);
}

Rgb shade_sphere(const SphereLook& look, float nx, float ny, float nz) {
    // Key light from the upper left, in front; a weak warm bounce from below.
    const float lx = -0.48f, ly = -0.58f, lz = 0.66f;
    // The light vector is already about unit length, so this is the cosine of the angle. With y
    // pointing down, a negative ly means light from above.
    float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    float bounce = std::max(0.0f, ny * 0.8f + nz * 0.2f) * 0.12f;
    // Blinn half vector between the light and the viewer (0, 0, 1).
    float hx = lx, hy = ly, hz = lz + 1.0f;
    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    float ndoth = std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl);
    // Both lobes share one angle and differ in width: at ndoth 0.9, a power of 70 leaves about
    // 0.0006 while the power of 8 leaves 0.43.
    float highlight =
        look.spec * std::pow(ndoth, look.spec_power) + look.sheen * std::pow(ndoth, 8.0f);
    // Zero where the surface faces the viewer and 1 at the silhouette; nz 0.5 gives 0.125.
    float fresnel = std::pow(1.0f - clampf(nz, 0.0f, 1.0f), 3.0f);
    Rgb c = look.albedo * (look.ambient + diffuse * 0.95f) +
            Rgb{1.0f, 0.85f, 0.7f} * bounce * look.albedo.r + look.rim * (fresnel * 0.9f) +
            Rgb{1.0f, 1.0f, 1.0f} * highlight;
    return c;
}

bool sample_sphere(const SphereLook& look, int x, int y, float cx, float cy, float radius,
                   Rgb* color, float* cover) {
    Rgb sum = {0, 0, 0};
    int inside = 0;
    for (int sy = 0; sy < SUPERSAMPLES; sy++)
        for (int sx = 0; sx < SUPERSAMPLES; sx++) {
            float px = x + (sx + 0.5f) / SUPERSAMPLES - cx;
            float py = y + (sy + 0.5f) / SUPERSAMPLES - cy;
            float nx = px / radius, ny = py / radius;
            float d2 = nx * nx + ny * ny;
            // Besides skipping samples outside the disc, this keeps the square root below from a
            // negative argument.
            if (d2 > 1.0f)
                continue;
            sum = sum + shade_sphere(look, nx, ny, std::sqrt(1.0f - d2));
            inside++;
        }
    // Prevents a division by zero and leaves both outputs untouched. The colour is averaged over
    // the inside samples only, so edges do not darken; cover carries the share, 0.25 for 4 of 16.
    if (inside == 0)
        return false;
    *color = to_display(sum * (1.0f / inside));
    *cover = (float)inside / (SUPERSAMPLES * SUPERSAMPLES);
    return true;
}

void paint_sphere(Image& img, const SphereLook& look, float cx, float cy, float radius,
                  float opacity) {
    int x0 = (int)std::floor(cx - radius - 1), x1 = (int)std::ceil(cx + radius + 1);
    int y0 = (int)std::floor(cy - radius - 1), y1 = (int)std::ceil(cy + radius + 1);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            Rgb c;
            float cover;
            if (sample_sphere(look, x, y, cx, cy, radius, &c, &cover))
                blend(img, x, y, c, cover * opacity);
        }
}

float rounded_rect_distance(float x, float y, float half_w, float half_h, float r) {
    // Symmetry folds the point into one quadrant, measured from a rectangle shrunk by r. With half
    // sizes 10 and r 2, (12, 0) gives qx 4 and qy -8, hence distance 2; the centre gives -10.
    float qx = std::fabs(x) - (half_w - r), qy = std::fabs(y) - (half_h - r);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

void draw_line(Mask& m, float x0, float y0, float x1, float y1, float width, float alpha) {
    float half = width / 2.0f;
    // The box is clipped to the mask because Mask::at has no bounds check. A line wholly outside
    // leaves an empty range.
    int bx0 = std::max(0, (int)std::floor(std::min(x0, x1) - half - 1));
    int bx1 = std::min(m.w - 1, (int)std::ceil(std::max(x0, x1) + half + 1));
    int by0 = std::max(0, (int)std::floor(std::min(y0, y1) - half - 1));
    int by1 = std::min(m.h - 1, (int)std::ceil(std::max(y0, y1) + half + 1));
    float dx = x1 - x0, dy = y1 - y0;
    // The floor avoids dividing by zero when both ends coincide; the line then becomes a round
    // dot.
    float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    for (int y = by0; y <= by1; y++)
        for (int x = bx0; x <= bx1; x++) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // Position of the nearest point along the segment. Clamping it to the ends is what
            // makes the caps round.
            float t = clampf((px * dx + py * dy) / len2, 0.0f, 1.0f);
            float d = std::hypot(px - t * dx, py - t * dy);
            // Fades over one pixel centred on the edge: for width 2, distances 0.5, 1 and 1.5 give
            // 1, 0.5 and 0.
            float cover = clampf(half + 0.5f - d, 0.0f, 1.0f);
            // Taking the larger value keeps joints and crossings from adding up, so a line drawn
            // in pieces shows no bright spots.
            m.at(x, y) = std::max(m.at(x, y), cover * alpha);
        }
}

Mask blur(const Mask& src, int radius) {
    Mask a = src, b(src.w, src.h);
    for (int pass = 0; pass < 3; pass++) {
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++) {
                float s = 0;
                // Indices past the border repeat the edge pixel, so the divisor stays right: at x
                // 0 with radius 1, pixels 0, 0 and 1 are averaged.
                for (int k = -radius; k <= radius; k++)
                    s += a.at(std::clamp(x + k, 0, a.w - 1), y);
                b.at(x, y) = s / (2 * radius + 1);
            }
        // The vertical half reads b and writes a, so the horizontal half must have finished the
        // whole mask first. A radius of 0 returns the source unchanged.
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
