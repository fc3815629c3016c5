// Colour of the drawing kit: four float components from 0 to 1.
#pragma once

namespace ol {

struct Rgba {
    float r, g, b, a;

    constexpr Rgba() : r(0), g(0), b(0), a(0) {}
    constexpr Rgba(float rr, float gg, float bb, float aa = 1.0f) : r(rr), g(gg), b(bb), a(aa) {}
    // 0..255 integer components, each divided by 255.
    constexpr Rgba(int rr, int gg, int bb, int aa = 255)
        : r(rr / 255.0f), g(gg / 255.0f), b(bb / 255.0f), a(aa / 255.0f) {}

    static const Rgba BLACK;     // (0, 0, 0, 1)
    static const Rgba WHITE;     // (1, 1, 1, 1)
    static const Rgba INVISIBLE; // (0, 0, 0, 0)
};

inline constexpr Rgba Rgba::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Rgba Rgba::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Rgba Rgba::INVISIBLE{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace ol
