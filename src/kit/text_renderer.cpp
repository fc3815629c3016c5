#include "text_renderer.h"
namespace ol {
struct TextRenderer::Impl {};
TextRenderer::TextRenderer() : impl_(nullptr) {}
TextRenderer::~TextRenderer() {}
bool TextRenderer::Load(const char*, int, int, Rgba, float, bool) { return false; }
bool TextRenderer::IsValid() const { return false; }
void TextRenderer::Print(const std::string&, int, int) const {}
int TextRenderer::Width(const std::string&) const { return 0; }
int TextRenderer::Height(const std::string&) const { return 0; }
} // namespace ol
