// Lines and rectangles in screen pixels.
#pragma once

#include "rgba.h"

namespace ol {

class GfxRend {
  public:
    // A smoothed line; a whole-number coordinate addresses that pixel.
    static void Line(float x1, float y1, float x2, float y2, Rgba color, float lineWidth = 1.0f);
    static void Rect(float x, float y, float w, float h, Rgba color);
    // Four bands lineWidth thick hugging the rectangle from outside; the inside is untouched.
    static void RectOutline(float x, float y, float w, float h, Rgba color, float lineWidth = 1.0f);
    // Corner colours: top-left, top-right, bottom-right, bottom-left.
    static void RectGradient(float x, float y, float w, float h, const Rgba colors[4]);
};

} // namespace ol
