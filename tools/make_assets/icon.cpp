// The icon, in the title picture's style: a dark rounded tile holding the arena in perspective
// as a glowing blue grid, and the ball in flight down it with a streak behind. Each size is
// drawn at its own resolution, so the small ones stay sharp.
#include "assets.h"

#include "game/ball.h"
#include "game/arena_size.h"

#include <algorithm>
#include <cmath>
#include <string>

static const int ICON_SIZES[] = {48, 64, 128, 256}; // pixels, square

// Layout, in fractions of the icon's side.
static const float ICON_CORNER = 0.18f;     // corner radius of the tile
static const float ICON_NEAR_WIDTH = 0.80f; // width of the arena's near face
static const float ICON_CENTRE_Y = 0.50f;
// Line widths in pixels per 64 pixels of side (a 64-pixel icon draws them as given).
static const float ICON_FACE_LINE = 1.4f;
static const float ICON_GRID_LINE = 0.9f;
static const int ICON_RINGS = 3;   // depth frames between the near and the far face
static const int ICON_LANES_X = 4; // lines along the floor and the ceiling
static const int ICON_LANES_Y = 3; // lines along the side walls

// The ball: where it flies (arena units, as the game's) and where its streak began.
static const float ICON_BALL_X = 95, ICON_BALL_Y = -45, ICON_BALL_Z = -220;
static const float ICON_BALL_GROWTH = 2.6f; // times the game's ball, to read at 48 pixels
static const float ICON_STREAK_X = -200, ICON_STREAK_Y = 180, ICON_STREAK_Z = 0;

struct IconView {
    int size;
    float scale; // pixels per arena unit at the near face
};

// Projects a point of the arena into the icon, as the title's camera does.
static void project(const IconView& v, float x, float y, float z, float& sx, float& sy) {
    const float s = v.scale * CAMERA_D / (CAMERA_D - z);
    sx = v.size / 2.0f + x * s;
    sy = v.size * ICON_CENTRE_Y + y * s;
}

static void arena_line(const IconView& v, Mask& m, float x0, float y0, float z0, float x1, float y1,
                       float z1, float width, float alpha) {
    float ax, ay, bx, by;
    project(v, x0, y0, z0, ax, ay);
    project(v, x1, y1, z1, bx, by);
    draw_line(m, ax, ay, bx, by, width, alpha);
}

// The near and far faces bright, depth frames and lanes fainter, fading with depth.
static Mask draw_grid(const IconView& v) {
    Mask m(v.size, v.size);
    const float px = v.size / 64.0f;
    const float hw = arena_width / 2, hh = arena_height / 2;
    for (int i = 0; i <= ICON_RINGS + 1; i++) {
        const float t = (float)i / (ICON_RINGS + 1);
        const float z = arena_depth * t;
        const bool face = i == 0 || i == ICON_RINGS + 1;
        const float alpha = face ? 1.0f : mixf(0.6f, 0.4f, t);
        const float width = (face ? ICON_FACE_LINE : ICON_GRID_LINE) * px;
        arena_line(v, m, -hw, -hh, z, hw, -hh, z, width, alpha);
        arena_line(v, m, hw, -hh, z, hw, hh, z, width, alpha);
        arena_line(v, m, hw, hh, z, -hw, hh, z, width, alpha);
        arena_line(v, m, -hw, hh, z, -hw, -hh, z, width, alpha);
    }
    const int pieces = 16; // lanes are drawn in pieces so that they can fade with depth
    for (int piece = 0; piece < pieces; piece++) {
        const float z0 = arena_depth * piece / pieces, z1 = arena_depth * (piece + 1) / pieces;
        const float alpha = mixf(0.65f, 0.35f, (float)piece / pieces);
        for (int i = 0; i <= ICON_LANES_X; i++) {
            const float x = -hw + arena_width * i / ICON_LANES_X;
            const bool corner = i == 0 || i == ICON_LANES_X;
            const float a = corner ? std::min(1.0f, alpha + 0.35f) : alpha;
            const float w = (corner ? ICON_FACE_LINE : ICON_GRID_LINE) * px;
            arena_line(v, m, x, -hh, z0, x, -hh, z1, w, a);
            arena_line(v, m, x, hh, z0, x, hh, z1, w, a);
        }
        for (int i = 1; i < ICON_LANES_Y; i++) {
            const float y = -hh + arena_height * i / ICON_LANES_Y;
            arena_line(v, m, -hw, y, z0, -hw, y, z1, ICON_GRID_LINE * px, alpha);
            arena_line(v, m, hw, y, z0, hw, y, z1, ICON_GRID_LINE * px, alpha);
        }
    }
    return m;
}

static bool draw_icon(const Folders& f, int size) {
    const IconView v = {size, ICON_NEAR_WIDTH * size / arena_width};
    const float px = size / 64.0f;
    Image img(size, size, {0, 0, 0, 1});

    // A deep blue haze at the far end of the arena, as on the title.
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float d = std::hypot((x + 0.5f) / size - 0.5f, (y + 0.5f) / size - ICON_CENTRE_Y);
            add_light(img, x, y, Rgb{0.02f, 0.06f, 0.18f} * std::exp(-d * d * 9.0f));
        }

    Mask grid = draw_grid(v);
    Mask grid_glow = blur(grid, std::max(1, (int)std::lround(px)));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            add_light(img, x, y, TITLE_GRID_GLOW * (grid_glow.at(x, y) * 1.6f));
            blend(img, x, y, TITLE_GRID, grid.at(x, y));
        }

    // The streak, widening towards the ball, then the ball itself.
    Mask streak(size, size);
    const int streak_pieces = 24;
    for (int i = 0; i < streak_pieces; i++) {
        const float t0 = (float)i / streak_pieces, t1 = (float)(i + 1) / streak_pieces;
        float ax, ay, bx, by;
        project(v, mixf(ICON_STREAK_X, ICON_BALL_X, t0), mixf(ICON_STREAK_Y, ICON_BALL_Y, t0),
                mixf(ICON_STREAK_Z, ICON_BALL_Z, t0), ax, ay);
        project(v, mixf(ICON_STREAK_X, ICON_BALL_X, t1), mixf(ICON_STREAK_Y, ICON_BALL_Y, t1),
                mixf(ICON_STREAK_Z, ICON_BALL_Z, t1), bx, by);
        draw_line(streak, ax, ay, bx, by, (0.5f + 4.0f * t1 * t1) * px, t1 * t1);
    }
    Mask streak_glow = blur(streak, std::max(1, (int)std::lround(px)));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            add_light(img, x, y, TITLE_NAME_GLOW * (streak_glow.at(x, y) * 1.0f));
    float bx, by;
    project(v, ICON_BALL_X, ICON_BALL_Y, ICON_BALL_Z, bx, by);
    const float ball_r =
        serve_radius * ICON_BALL_GROWTH * v.scale * CAMERA_D / (CAMERA_D - ICON_BALL_Z);
    paint_sphere(img, BALL_LOOK, bx, by, ball_r, 1.0f);

    // The tile: opaque inside its rounded outline, with antialiased edges; clear outside.
    const float half = size / 2.0f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float d = rounded_rect_distance(x + 0.5f - half, y + 0.5f - half, half, half,
                                                  ICON_CORNER * size);
            Pixel& p = img.at(x, y);
            p.a = clampf(0.5f - d, 0.0f, 1.0f);
            if (p.a == 0.0f)
                p = {0, 0, 0, 0};
        }
    return write_png(output_path(f, "icons/org.kelvo.Kelvo-" + std::to_string(size) + ".png"), img);
}

bool make_icon(const Folders& f) {
    for (int size : ICON_SIZES)
        if (!draw_icon(f, size))
            return false;
    return true;
}
