// TrueType text: glyphs rasterised at load into one texture, drawn as quads. The layout is in
// frame units at the size loaded; drawn at another scale, the glyphs are made again at that
// scale's size (frame.h) and placed on whole window pixels, as sharp as the window allows.
#pragma once

#include "rgba.h"
#include <string>

namespace ol {

class TextRenderer {
  public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Glyphs of width x height pixels in that colour; italicAngle in degrees (0 upright);
    // hinting false turns the font engine's hinting off. False when the file or its face
    // cannot be loaded. A relative name is looked up beside the executable.
    bool Load(const char* filename, int width, int height, Rgba color = Rgba::WHITE,
              float italicAngle = 0.0f, bool hinting = true);
    bool IsValid() const;

    // x: where the first line's pen starts; y: the first line's base line. Each '\n' starts a
    // line one ascender lower.
    void Print(const std::string& text, int x, int y) const;
    // Widest line: the sum of its advances, rounded up.
    int Width(const std::string& text) const;
    // Lines times the ascender, rounded up.
    int Height(const std::string& text) const;

    struct Impl; // the kit's own

  private:
    Impl* impl_;
};

} // namespace ol
