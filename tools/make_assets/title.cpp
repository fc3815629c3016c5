// The title picture: the arena in perspective as a glowing grid, a ball in flight, the name
// KELVO and the line that tells how to start, both set in Play with FreeType.
#include "assets.h"

#include "game/ball.h"
#include "game/arena_size.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

static const int TITLE_W = 640; // pixels
static const int TITLE_H = 480;

// Layout.
static const int TITLE_NAME_PX = 132;           // height of the name's em square
static const float TITLE_NAME_BASELINE = 238;   // pixels from the top
static const float TITLE_NAME_TRACKING = 0.08f; // extra space between letters, in em
static const int TITLE_HINT_PX = 22;
static const float TITLE_HINT_BASELINE = 428;
static const float TITLE_GLOW_RADIUS = 7; // box blur radius, pixels, applied three times

// The arena: the game's box, seen by the title camera (assets.h).
static const float ARENA_W = arena_width;
static const float ARENA_H = arena_height;
static const float ARENA_DEPTH = -arena_depth;
static const float TITLE_NEAR_SCALE = 1.04f; // near frame slightly larger than the picture
static const float TITLE_CENTRE_Y = 240;
static const int GRID_RINGS = 7;   // depth frames between near and far face
static const int GRID_LANES_X = 8; // lines along the floor and ceiling
static const int GRID_LANES_Y = 6; // lines along the side walls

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

static const Rgb TITLE_NAME_TOP = {1.00f, 1.00f, 1.00f};
static const Rgb TITLE_NAME_BOTTOM = {0.55f, 0.85f, 1.00f};
static const Rgb TITLE_HINT = {0.70f, 0.76f, 0.85f};

static bool draw_title(const Folders& f, FT_Face regular, FT_Face bold) {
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
    float ball_r = serve_radius * TITLE_NEAR_SCALE * CAMERA_D / (CAMERA_D - ball_z);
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
    return write_bmp(output_path(f, "images/Kelvo_title2.bmp"), img);
}

bool make_title(const Folders& f) {
    const std::string regular_file = f.sources + "/fonts/Play-Regular.ttf";
    const std::string bold_file = f.sources + "/fonts/Play-Bold.ttf";
    FT_Library ft;
    if (FT_Init_FreeType(&ft) != 0) {
        std::fprintf(stderr, "cannot start FreeType\n");
        return false;
    }
    FT_Face regular = nullptr, bold = nullptr;
    bool ok = FT_New_Face(ft, regular_file.c_str(), 0, &regular) == 0 &&
              FT_New_Face(ft, bold_file.c_str(), 0, &bold) == 0;
    if (!ok)
        std::fprintf(stderr, "cannot load the fonts %s and %s\n", regular_file.c_str(),
                     bold_file.c_str());
    else
        ok = draw_title(f, regular, bold);
    if (bold)
        FT_Done_Face(bold);
    if (regular)
        FT_Done_Face(regular);
    FT_Done_FreeType(ft);
    return ok;
}
