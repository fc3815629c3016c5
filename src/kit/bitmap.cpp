#include "bitmap.h"
namespace ol {
Bitmap::Bitmap() : pixels_(nullptr), texture_(0), width_(0), height_(0) {}
Bitmap::Bitmap(int, int) : pixels_(nullptr), texture_(0), width_(0), height_(0) {}
Bitmap::~Bitmap() {}
bool Bitmap::Load(const char*, int) { return false; }
int Bitmap::Width() const { return width_; }
int Bitmap::Height() const { return height_; }
void Bitmap::Blit(float, float, float) const {}
void Bitmap::BlitStretched(float, float, float, float, float) const {}
void Bitmap::BlitTransformed(float, float, float, float, float, float) const {}
void Bitmap::BlitTransformed(float, float, float, float, float, float, float, float) const {}
void Bitmap::CopyFromScreen(int, int) {}
bool Bitmap::Save(const char*) const { return false; }
void Bitmap::UnloadFromGPU() {}
void Bitmap::Unload() {}
void Bitmap::Upload() {}
} // namespace ol
