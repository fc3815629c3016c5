// TrueType text. FreeType is used only while loading: the printable ASCII glyphs are
// rasterised once, antialiased, into one alpha texture, and printing draws quads from it.
#include "text_renderer.h"
#include "font_file.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <algorithm>
#include <cmath>
#include <vector>

namespace ol {

static const int FIRST_GLYPH = 32; // space
static const int LAST_GLYPH = 126; // tilde
static const int GLYPH_COUNT = LAST_GLYPH - FIRST_GLYPH + 1;
static const int ATLAS_WIDTH = 512; // pixels; rows of glyphs are stacked downwards
static const int GLYPH_PADDING = 1; // empty pixels around each glyph in the atlas
static const double PI = 3.14159265358979323846;

struct Glyph {
    long advance;  // 26.6 fixed point pixels
    int left, top; // bitmap offset from the pen position on the base line (top: upwards)
    int width, height;
    float u0, v0, u1, v1;
};

struct TextRenderer::Impl {
    Glyph glyphs[GLYPH_COUNT];
    long ascender; // 26.6 fixed point pixels
    Rgba color;
    unsigned texture;
};

TextRenderer::TextRenderer() : impl_(nullptr) {}

TextRenderer::~TextRenderer() {
    if (impl_)
        kit_delete_texture(impl_->texture);
    delete impl_;
}

bool TextRenderer::IsValid() const {
    return impl_ != nullptr;
}

// Renders one glyph's coverage into bitmap (owned by the face's glyph slot). False when the
// font cannot give this glyph.
static bool render_glyph(FT_Face face, int code, FT_Int32 load_flags, const FT_Matrix* shear) {
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
    if (FT_Load_Glyph(face, index, load_flags) != 0)
        return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    if (shear)
        FT_Outline_Transform(&face->glyph->outline, shear);
    return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

bool TextRenderer::Load(const char* filename, int width, int height, Rgba color, float italicAngle,
                        bool hinting) {
    if (impl_)
        kit_delete_texture(impl_->texture);
    delete impl_;
    impl_ = nullptr;
    if (!filename || width <= 0 || height <= 0)
        return false;

    const std::string path = Setup::ToAbsolutePathname(filename);
    if (!font_file_complete(path.c_str()))
        return false;
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return false;
    }
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, FT_UInt(width), FT_UInt(height)) != 0) {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }

    const FT_Int32 load_flags =
        FT_LOAD_NO_BITMAP | (hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
    // Italic: x grows with height above the base line (FreeType's y points up).
    FT_Matrix shear_matrix;
    shear_matrix.xx = 0x10000;
    shear_matrix.xy = FT_Fixed(std::tan(italicAngle * PI / 180.0) * 0x10000);
    shear_matrix.yx = 0;
    shear_matrix.yy = 0x10000;
    const FT_Matrix* shear = italicAngle != 0.0f ? &shear_matrix : nullptr;

    Impl* impl = new Impl();
    impl->ascender = FT_MulFix(face->ascender, face->size->metrics.y_scale);
    impl->color = color;
    impl->texture = 0;

    // Each glyph is rendered once: its metrics place it in the atlas, its coverage is kept
    // aside (rendered, from offsets[i] on, width x height bytes) until the atlas's size is known.
    std::vector<unsigned char> rendered;
    size_t offsets[GLYPH_COUNT] = {};
    int pen_x = GLYPH_PADDING, pen_y = GLYPH_PADDING, row_height = 0;
    int usable = 0;
    for (int i = 0; i < GLYPH_COUNT; i++) {
        Glyph& g = impl->glyphs[i];
        g = Glyph();
        if (!render_glyph(face, FIRST_GLYPH + i, load_flags, shear))
            continue;
        usable++;
        const FT_GlyphSlot slot = face->glyph;
        g.advance = slot->advance.x;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(slot->bitmap.width);
        g.height = int(slot->bitmap.rows);
        if (g.width + 2 * GLYPH_PADDING > ATLAS_WIDTH) {
            g.width = g.height = 0; // larger than any sane glyph: keep its advance only
            continue;
        }
        if (pen_x + g.width + GLYPH_PADDING > ATLAS_WIDTH) {
            pen_x = GLYPH_PADDING;
            pen_y += row_height + GLYPH_PADDING;
            row_height = 0;
        }
        g.u0 = float(pen_x); // pixel positions for now, scaled below
        g.v0 = float(pen_y);
        pen_x += g.width + GLYPH_PADDING;
        if (g.height > row_height)
            row_height = g.height;
        offsets[i] = rendered.size();
        const FT_Bitmap& bm = slot->bitmap;
        for (int y = 0; y < g.height; y++) {
            const unsigned char* src = bm.buffer + y * bm.pitch;
            rendered.insert(rendered.end(), src, src + g.width);
        }
    }
    if (usable == 0) { // a face without a single drawable character is no font for us
        delete impl;
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }

    const int atlas_height = pen_y + row_height + GLYPH_PADDING;
    std::vector<unsigned char> atlas(size_t(ATLAS_WIDTH) * size_t(atlas_height), 0);
    for (int i = 0; i < GLYPH_COUNT; i++) {
        Glyph& g = impl->glyphs[i];
        if (g.width == 0 || g.height == 0)
            continue;
        const int x0 = int(g.u0), y0 = int(g.v0);
        for (int y = 0; y < g.height; y++) {
            const unsigned char* src = rendered.data() + offsets[i] + size_t(y) * g.width;
            std::copy(src, src + g.width, atlas.data() + size_t(y0 + y) * ATLAS_WIDTH + x0);
        }
        g.u0 = float(x0) / ATLAS_WIDTH;
        g.v0 = float(y0) / atlas_height;
        g.u1 = float(x0 + g.width) / ATLAS_WIDTH;
        g.v1 = float(y0 + g.height) / atlas_height;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Without a screen the metrics still serve; the text just cannot be drawn.
    if (Setup::IsScreenOpen()) {
        GLuint name = 0;
        glGenTextures(1, &name);
        impl->texture = name;
        kit_use_texture(impl->texture);
        // Glyphs are drawn unscaled on whole pixels: nearest sampling keeps them crisp.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, ATLAS_WIDTH, atlas_height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, atlas.data());
    }
    impl_ = impl;
    return true;
}

void TextRenderer::Print(const std::string& text, int x, int y) const {
    if (!impl_ || !impl_->texture || !Setup::IsScreenOpen())
        return;
    const Rgba& c = impl_->color;
    long pen = 0; // 26.6 fixed point, from x
    int line = 0;
    int base = y;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            pen = 0;
            line++;
            base = y + int((line * impl_->ascender + 32) >> 6);
            continue;
        }
        if (ch < FIRST_GLYPH || ch > LAST_GLYPH)
            continue;
        const Glyph& g = impl_->glyphs[ch - FIRST_GLYPH];
        if (g.width > 0 && g.height > 0) {
            const float left = float(x + int((pen + 32) >> 6) + g.left);
            const float top = float(base - g.top);
            const float right = left + g.width, bottom = top + g.height;
            // Glyph after glyph into the same queue: one string is one draw call.
            if (KitVertex* v = kit_queue_quads(impl_->texture, 1)) {
                v[0] = KitVertex{left, top, g.u0, g.v0, c};
                v[1] = KitVertex{right, top, g.u1, g.v0, c};
                v[2] = KitVertex{right, bottom, g.u1, g.v1, c};
                v[3] = KitVertex{left, bottom, g.u0, g.v1, c};
            }
        }
        pen += g.advance;
    }
}

int TextRenderer::Width(const std::string& text) const {
    if (!impl_)
        return 0;
    long widest = 0, line = 0;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            line = 0;
            continue;
        }
        if (ch >= FIRST_GLYPH && ch <= LAST_GLYPH)
            line += impl_->glyphs[ch - FIRST_GLYPH].advance;
        if (line > widest)
            widest = line;
    }
    return int((widest + 63) >> 6);
}

int TextRenderer::Height(const std::string& text) const {
    if (!impl_)
        return 0;
    long lines = 1;
    for (char ch : text)
        if (ch == '\n')
            lines++;
    return int((lines * impl_->ascender + 63) >> 6);
}

} // namespace ol
