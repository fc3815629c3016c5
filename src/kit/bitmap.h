// A picture: kept in memory and, once loaded, as one OpenGL texture.
#pragma once

#include "rgba.h"

struct BITMAP;

namespace ol {

class Bitmap {
  public:
    Bitmap();
    // An empty picture of that size (all pixels transparent black).
    Bitmap(int width, int height);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // BMP or TGA; a relative name is looked up beside the executable. Under 32 bits, or
    // 32 bits with every alpha 0: opaque; otherwise the alpha channel is kept. False on
    // failure, which leaves an empty picture (Width() and Height() 0).
    bool Load(const char* filename, int flags = 0);

    int Width() const;
    int Height() const;

    // Unscaled, top-left corner at (x, y); alpha multiplied by opacity.
    void Blit(float x, float y, float opacity = 1.0f) const;
    // Stretched over w x h from (x, y). A negative w lays the picture out to the left of x,
    // mirrored left to right.
    void BlitStretched(float x, float y, float w, float h, float opacity = 1.0f) const;
    // Stretched to w x h and turned clockwise by angle (radians) about its centre, which is
    // placed on (x, y).
    void BlitTransformed(float x, float y, float w, float h, float angle,
                         float opacity = 1.0f) const;
    // As above, about the pixel (pivotX, pivotY) of the picture itself.
    void BlitTransformed(float x, float y, float w, float h, float pivotX, float pivotY,
                         float angle, float opacity) const;

    // Fills the picture with the back buffer from (x, y) on, as much as fits.
    void CopyFromScreen(int x, int y);
    // Writes the picture in the format of the name's extension (PNG, BMP, TGA); a relative
    // name is taken beside the executable. False when it cannot be written.
    bool Save(const char* filename) const;
    // Releases the texture; the picture draws nothing afterwards.
    void UnloadFromGPU();

  private:
    void Unload();
    void Upload();

    BITMAP* pixels_; // 32-bit memory copy, or null
    unsigned texture_;
    int width_, height_;
};

} // namespace ol
