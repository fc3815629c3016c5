#include "gfx_rend.h"
namespace ol {
void GfxRend::Line(float, float, float, float, Rgba, float) {}
void GfxRend::Rect(float, float, float, float, Rgba) {}
void GfxRend::RectOutline(float, float, float, float, Rgba, float) {}
void GfxRend::RectGradient(float, float, float, float, const Rgba*) {}
} // namespace ol
