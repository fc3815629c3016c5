// Projection of world points to the screen, and drawing at a depth. The helpers that take a
// depth return 1 when they leave the drawing out (the depth is level with or behind the
// camera, or the picture pointer is null) and 0 when they hand it to the kit. A picture that
// failed to load is not null: it is handed on, returns 0, and the kit draws nothing of it.
#pragma once

#include "../kit/ol.h"

float get_point_x(float xx, float yy, float zz);
float get_point_y(float xx, float yy, float zz);

int draw_line(float xx1, float yy1, float zz1, float xx2, float yy2, float zz2, ol::Rgba col);
int draw_box(float xx1, float yy1, float xx2, float yy2, float zz, ol::Rgba col);
int draw_image_aligned(ol::Bitmap* b, float xx, float yy, float zz, float align_x, float align_y,
                       float opacity);

void draw_crosshair_on_screen(float xx, float yy, ol::Rgba col);
int draw_crosshair(float xx, float yy, float zz, ol::Rgba col);
int draw_box_filled(float xx1, float yy1, float xx2, float yy2, float zz, ol::Rgba col);
int draw_box_filled_trans_bottom(float xx1, float yy1, float xx2, float yy2, float zz,
                                 ol::Rgba col);
int draw_image(ol::Bitmap* b, float xx, float yy, float zz, float opacity);
int draw_image_aligned__flip_horizontal(ol::Bitmap* b, float xx, float yy, float zz, float align_x,
                                        float align_y, float opacity);
int draw_image_rotated(ol::Bitmap* b, float xx, float yy, float zz, float angle, float opacity);
int draw_image_rotated(ol::Bitmap* b, float xx, float yy, float zz, float pivot_xx, float pivot_yy,
                       float angle, float opacity);
