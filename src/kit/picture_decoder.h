// Reading BMP and TGA files from memory into plain RGBA pixels. Knows nothing of Allegro or
// OpenGL, so damaged files can be thrown at it without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ol {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;    // as stored in the file
    std::vector<uint8_t> rgba; // width x height x 4 bytes, top row first, R G B A
};

// Largest side and area accepted, so that a tiny damaged header cannot ask for gigabytes.
constexpr int MAX_PICTURE_SIDE = 16384;
constexpr long long MAX_PICTURE_PIXELS = 64LL * 1024 * 1024;

// BMP (by its "BM" mark) or else TGA. False for anything malformed or truncated; the picture
// is then left empty. Pictures under 32 bits, and 32-bit ones whose alpha is 0 everywhere,
// come out fully opaque; other 32-bit pictures keep their alpha.
bool decode_picture(const uint8_t* data, size_t size, DecodedPicture& out);

} // namespace ol
