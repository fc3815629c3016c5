// Projection of world points through the camera, and the drawing helpers built on it.
#include "drawing_primitives.h"

#include "camera.h"
#include <allegro.h>

using namespace ol;

static const float line_width = 1.0f;  // pixels
static const float crosshair_arm = 10; // screen pixels from the centre, at any depth

float get_point_x(float xx, float yy, float zz) {
    (void)yy;
    float distance = camera.z - zz;
    float obj_x = (camera.x + xx) * camera.depth / distance;
    return SCREEN_W / 2 + obj_x;
}

float get_point_y(float xx, float yy, float zz) {
    (void)xx;
    float distance = camera.z - zz;
    float obj_y = (camera.y - yy) * camera.depth / distance;
    return SCREEN_H / 2 - obj_y;
}

// Behind the camera nothing is drawn. A point level with the camera would divide by zero and
// put infinities on screen, so it is left out as well.
static bool not_in_view(float zz) {
    return camera.z - zz <= 0;
}

// The screen rectangle between the projections of two corners lying at one depth.
struct screen_rect {
    float x, y, w, h;
};

static screen_rect project_rect(float xx1, float yy1, float xx2, float yy2, float zz) {
    float obj_x1 = get_point_x(xx1, yy1, zz);
    float obj_y1 = get_point_y(xx1, yy1, zz);
    float obj_x2 = get_point_x(xx2, yy2, zz);
    float obj_y2 = get_point_y(xx2, yy2, zz);
    return {obj_x1, obj_y1, obj_x2 - obj_x1, obj_y2 - obj_y1};
}

// The picture's own rectangle with its top-left corner at (xx, yy), one world unit a pixel.
static screen_rect project_picture(const Bitmap* b, float xx, float yy, float zz) {
    return project_rect(xx, yy, xx + b->Width(), yy + b->Height(), zz);
}

int draw_line(float xx1, float yy1, float zz1, float xx2, float yy2, float zz2, Rgba col) {
    // The end nearer the camera decides for the whole line.
    float f = zz2 > zz1 ? zz2 : zz1;
    if (not_in_view(f))
        return 1;
    float obj_x1 = get_point_x(xx1, yy1, zz1);
    float obj_y1 = get_point_y(xx1, yy1, zz1);
    float obj_x2 = get_point_x(xx2, yy2, zz2);
    float obj_y2 = get_point_y(xx2, yy2, zz2);
    GfxRend::Line(obj_x1, obj_y1, obj_x2, obj_y2, col, line_width);
    return 0;
}

// The kit lays the outline outside the rectangle, so the line hugs the projected box.
int draw_box(float xx1, float yy1, float xx2, float yy2, float zz, Rgba col) {
    if (not_in_view(zz))
        return 1;
    screen_rect r = project_rect(xx1, yy1, xx2, yy2, zz);
    GfxRend::RectOutline(r.x, r.y, r.w, r.h, col, line_width);
    return 0;
}

// One world unit per image pixel; (xx, yy) falls at the fraction (align_x, align_y) of it.
int draw_image_aligned(Bitmap* b, float xx, float yy, float zz, float align_x, float align_y,
                       float opacity) {
    if (b == nullptr || not_in_view(zz))
        return 1;
    float w = b->Width();
    float h = b->Height();
    screen_rect r = project_rect(xx - w * align_x, yy - h * align_y, (xx + w) - w * align_x,
                                 (yy + h) - h * align_y, zz);
    b->BlitStretched(r.x, r.y, r.w, r.h, opacity);
    return 0;
}

void draw_crosshair_on_screen(float xx, float yy, Rgba col) {
    GfxRend::Line(xx + crosshair_arm, yy, xx - crosshair_arm, yy, col, line_width);
    GfxRend::Line(xx, yy + crosshair_arm, xx, yy - crosshair_arm, col, line_width);
}

int draw_crosshair(float xx, float yy, float zz, Rgba col) {
    if (not_in_view(zz))
        return 1;
    draw_crosshair_on_screen(get_point_x(xx, yy, zz), get_point_y(xx, yy, zz), col);
    return 0;
}

int draw_box_filled(float xx1, float yy1, float xx2, float yy2, float zz, Rgba col) {
    if (not_in_view(zz))
        return 1;
    screen_rect r = project_rect(xx1, yy1, xx2, yy2, zz);
    GfxRend::Rect(r.x, r.y, r.w, r.h, col);
    return 0;
}

// Fades from col along the top edge to nothing along the bottom edge.
int draw_box_filled_trans_bottom(float xx1, float yy1, float xx2, float yy2, float zz, Rgba col) {
    if (not_in_view(zz))
        return 1;
    screen_rect r = project_rect(xx1, yy1, xx2, yy2, zz);
    const Rgba colors[4] = {col, col, Rgba::INVISIBLE, Rgba::INVISIBLE};
    GfxRend::RectGradient(r.x, r.y, r.w, r.h, colors);
    return 0;
}

// Top-left corner at (xx, yy, zz).
int draw_image(Bitmap* b, float xx, float yy, float zz, float opacity) {
    if (b == nullptr || not_in_view(zz))
        return 1;
    screen_rect r = project_picture(b, xx, yy, zz);
    b->BlitStretched(r.x, r.y, r.w, r.h, opacity);
    return 0;
}

// The area of draw_image_aligned, mirrored: a negative width runs from the projected right
// edge back to the left edge.
int draw_image_aligned__flip_horizontal(Bitmap* b, float xx, float yy, float zz, float align_x,
                                        float align_y, float opacity) {
    if (b == nullptr || not_in_view(zz))
        return 1;
    float w = b->Width();
    float h = b->Height();
    float left = xx - w * align_x;
    float top = yy - h * align_y;
    screen_rect r = project_rect(left + w, top, left + 2 * w, top + h, zz);
    b->BlitStretched(r.x, r.y, -r.w, r.h, opacity);
    return 0;
}

// The kit puts the picture's centre on (r.x, r.y), the projection of (xx, yy, zz).
int draw_image_rotated(Bitmap* b, float xx, float yy, float zz, float angle, float opacity) {
    if (b == nullptr || not_in_view(zz))
        return 1;
    screen_rect r = project_picture(b, xx, yy, zz);
    b->BlitTransformed(r.x, r.y, r.w, r.h, angle, opacity);
    return 0;
}

// The pivot is counted in the picture's own pixels and handed on as it is.
int draw_image_rotated(Bitmap* b, float xx, float yy, float zz, float pivot_xx, float pivot_yy,
                       float angle, float opacity) {
    if (b == nullptr || not_in_view(zz))
        return 1;
    screen_rect r = project_picture(b, xx, yy, zz);
    b->BlitTransformed(r.x, r.y, r.w, r.h, pivot_xx, pivot_yy, angle, opacity);
    return 0;
}
