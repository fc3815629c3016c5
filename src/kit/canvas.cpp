#include "canvas.h"
namespace ol {
void Canvas::Fill(Rgba, PixelWrite) {}
void Canvas::Refresh() {}
} // namespace ol
