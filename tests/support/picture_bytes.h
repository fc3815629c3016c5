// BMP and TGA files built byte by byte, for the picture reader's tests and the kit's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture_bytes {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& v, unsigned x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void put32(Bytes& v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// A BMP with a 40-byte header; rows as given (each padded to 4 bytes), bottom row first unless
// top_down. The palette, if any, precedes the pixels.
inline Bytes bmp_file(int w, int h, int bits, const Bytes& palette, const std::vector<Bytes>& rows,
                      bool top_down = false) {
    const size_t offset = 54 + palette.size();
    size_t pixel_bytes = 0;
    for (const Bytes& row : rows)
        pixel_bytes += (row.size() + 3) / 4 * 4;
    Bytes v = {'B', 'M'};
    put32(v, unsigned(offset + pixel_bytes));
    put32(v, 0);
    put32(v, unsigned(offset));
    put32(v, 40);
    put32(v, unsigned(w));
    put32(v, unsigned(top_down ? -h : h));
    put16(v, 1);
    put16(v, unsigned(bits));
    put32(v, 0); // no compression
    put32(v, unsigned(pixel_bytes));
    put32(v, 2835); // 72 dpi
    put32(v, 2835);
    put32(v, 0);
    put32(v, 0);
    v.insert(v.end(), palette.begin(), palette.end());
    for (const Bytes& row : rows) {
        v.insert(v.end(), row.begin(), row.end());
        for (size_t n = row.size(); n % 4; n++)
            v.push_back(0);
    }
    return v;
}

// A TGA header followed by the colour map, if any, and the given bytes.
inline Bytes tga_file(int type, int w, int h, int bits, int descriptor, const Bytes& body,
                      const Bytes& color_map = {}, int map_bits = 0) {
    Bytes v = {0, uint8_t(color_map.empty() ? 0 : 1), uint8_t(type)};
    put16(v, 0);
    put16(v, unsigned(map_bits ? color_map.size() / ((map_bits + 7) / 8) : 0));
    v.push_back(uint8_t(map_bits));
    put32(v, 0);
    put16(v, unsigned(w));
    put16(v, unsigned(h));
    v.push_back(uint8_t(bits));
    v.push_back(uint8_t(descriptor));
    v.insert(v.end(), color_map.begin(), color_map.end());
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

// The pixel (x, y) of rgba (w x h x 4 bytes, top row first) in file order: blue, green, red,
// and alpha when with_alpha.
inline void put_pixel(Bytes& v, const Bytes& rgba, int w, int x, int y, bool with_alpha) {
    const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
    v.insert(v.end(), {p[2], p[1], p[0]});
    if (with_alpha)
        v.push_back(p[3]);
}

// Uncompressed BMP of 24 or 32 bits from RGBA pixels, top row first; stored bottom row first.
inline Bytes bmp_from_rgba(int w, int h, int bits, const Bytes& rgba) {
    std::vector<Bytes> rows;
    for (int y = h - 1; y >= 0; y--) {
        Bytes row;
        for (int x = 0; x < w; x++)
            put_pixel(row, rgba, w, x, y, bits == 32);
        rows.push_back(row);
    }
    return bmp_file(w, h, bits, {}, rows);
}

// Uncompressed true-colour TGA of 24 or 32 bits (8 alpha bits) from RGBA pixels, top row first.
inline Bytes tga_from_rgba(int w, int h, int bits, const Bytes& rgba) {
    Bytes body;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            put_pixel(body, rgba, w, x, y, bits == 32);
    return tga_file(2, w, h, bits, bits == 32 ? 0x28 : 0x20, body);
}

} // namespace picture_bytes
