// TrueType text. FreeType is used only while loading, and again when the window's scale
// changes: the printable ASCII glyphs are rasterised, antialiased, into one alpha texture at
// the frame's size and one at the window's scale, and printing draws quads from them. The
// layout (advances, base lines, Width, Height) is always the frame's.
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
// Glyphs made for the window's scale are at least this many pixels wide and high.
static const int MIN_SCALED_PIXELS = 6;

struct Glyph {
    long advance;  // 26.6 fixed point pixels
    int left, top; // bitmap offset from the pen position on the base line (top: upwards)
    int width, height;
    float u0, v0, u1, v1;
};

// The glyphs at one size: their metrics, where each lies in the atlas, the atlas's texture.
struct GlyphSet {
    Glyph glyphs[GLYPH_COUNT];
    long ascender; // 26.6 fixed point pixels
    unsigned texture;
};

struct TextRenderer::Impl {
    GlyphSet frame; // at the frame's own size: the layout's metrics, and the glyphs at 1 x 1
    // The glyphs at the window's scale, made again whenever the scale changes; scaled_for is
    // the scale they were made for (0: none made).
    GlyphSet scaled;
    float scaled_for;
    // What the glyphs are made from.
    std::string path;
    int width, height;
    Rgba color;
    float italic_angle;
    bool hinting;
};

TextRenderer::TextRenderer() : impl_(nullptr) {}

static void release(TextRenderer::Impl* impl) {
    if (!impl)
        return;
    kit_delete_texture(impl->frame.texture);
    kit_delete_texture(impl->scaled.texture);
    kit_forget_record(); // its Print may be in it
    delete impl;
}

TextRenderer::~TextRenderer() {
    release(impl_);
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

// Places the glyphs in rows across an atlas that wide (u0, v0: pixel positions); a glyph too
// wide for it keeps its advance only. The atlas's height.
static int lay_out(Glyph* glyphs, int atlas_width) {
    int pen_x = GLYPH_PADDING, pen_y = GLYPH_PADDING, row_height = 0;
    for (int i = 0; i < GLYPH_COUNT; i++) {
        Glyph& g = glyphs[i];
        if (g.width == 0 || g.height == 0 || g.width + 2 * GLYPH_PADDING > atlas_width)
            continue;
        if (pen_x + g.width + GLYPH_PADDING > atlas_width) {
            pen_x = GLYPH_PADDING;
            pen_y += row_height + GLYPH_PADDING;
            row_height = 0;
        }
        g.u0 = float(pen_x); // pixel positions for now, scaled below
        g.v0 = float(pen_y);
        pen_x += g.width + GLYPH_PADDING;
        if (g.height > row_height)
            row_height = g.height;
    }
    return pen_y + row_height + GLYPH_PADDING;
}

// The printable glyphs of the file at width x height pixels into set, their atlas made into a
// texture where a screen is open. False when the font cannot be used.
static bool make_glyphs(const TextRenderer::Impl& from, int width, int height, GlyphSet& set) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face;
    if (FT_New_Face(library, from.path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return false;
    }
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, FT_UInt(width), FT_UInt(height)) != 0) {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }

    const FT_Int32 load_flags =
        FT_LOAD_NO_BITMAP | (from.hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
    // Italic: x grows with height above the base line (FreeType's y points up).
    FT_Matrix shear_matrix;
    shear_matrix.xx = 0x10000;
    shear_matrix.xy = FT_Fixed(std::tan(from.italic_angle * PI / 180.0) * 0x10000);
    shear_matrix.yx = 0;
    shear_matrix.yy = 0x10000;
    const FT_Matrix* shear = from.italic_angle != 0.0f ? &shear_matrix : nullptr;

    set.ascender = FT_MulFix(face->ascender, face->size->metrics.y_scale);
    set.texture = 0;

    // Each glyph is rendered once: its coverage is kept aside (rendered, from offsets[i] on,
    // width x height bytes) until the atlas's size is known.
    std::vector<unsigned char> rendered;
    size_t offsets[GLYPH_COUNT] = {};
    int usable = 0;
    for (int i = 0; i < GLYPH_COUNT; i++) {
        Glyph& g = set.glyphs[i];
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
        offsets[i] = rendered.size();
        const FT_Bitmap& bm = slot->bitmap;
        for (int y = 0; y < g.height; y++) {
            const unsigned char* src = bm.buffer + y * bm.pitch;
            rendered.insert(rendered.end(), src, src + g.width);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (usable == 0) // a face without a single drawable character is no font for us
        return false;

    // As wide as it must be for OpenGL to take it: wider, by whole doublings, where it would
    // be too tall; a glyph that fits neither keeps its advance only.
    GLint max_side = 1 << 14;
    if (Setup::IsScreenOpen())
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    int atlas_width = ATLAS_WIDTH < max_side ? ATLAS_WIDTH : int(max_side);
    int atlas_height = lay_out(set.glyphs, atlas_width);
    while (atlas_height > max_side && atlas_width * 2 <= max_side)
        atlas_height = lay_out(set.glyphs, atlas_width *= 2);
    if (atlas_height > max_side)
        atlas_height = max_side;
    std::vector<unsigned char> atlas(size_t(atlas_width) * size_t(atlas_height), 0);
    for (int i = 0; i < GLYPH_COUNT; i++) {
        Glyph& g = set.glyphs[i];
        const int x0 = int(g.u0), y0 = int(g.v0);
        if (g.width + 2 * GLYPH_PADDING > atlas_width || y0 + g.height > atlas_height)
            g.width = g.height = 0;
        if (g.width == 0 || g.height == 0)
            continue;
        for (int y = 0; y < g.height; y++) {
            const unsigned char* src = rendered.data() + offsets[i] + size_t(y) * g.width;
            std::copy(src, src + g.width, atlas.data() + size_t(y0 + y) * atlas_width + x0);
        }
        g.u0 = float(x0) / atlas_width;
        g.v0 = float(y0) / atlas_height;
        g.u1 = float(x0 + g.width) / atlas_width;
        g.v1 = float(y0 + g.height) / atlas_height;
    }

    // Without a screen the metrics still serve; the text just cannot be drawn.
    if (Setup::IsScreenOpen()) {
        GLuint name = 0;
        glGenTextures(1, &name);
        set.texture = name;
        kit_use_texture(set.texture);
        // Glyphs are drawn unscaled on whole pixels: nearest sampling keeps them crisp.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlas_width, atlas_height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, atlas.data());
    }
    return true;
}

bool TextRenderer::Load(const char* filename, int width, int height, Rgba color, float italicAngle,
                        bool hinting) {
    release(impl_);
    impl_ = nullptr;
    if (!filename || width <= 0 || height <= 0)
        return false;

    Impl* impl = new Impl();
    impl->path = Setup::ToAbsolutePathname(filename);
    impl->width = width, impl->height = height;
    impl->color = color;
    impl->italic_angle = italicAngle;
    impl->hinting = hinting;
    impl->scaled_for = 0.0f;
    impl->scaled.texture = 0;
    if (!font_file_complete(impl->path.c_str()) ||
        !make_glyphs(*impl, width, height, impl->frame)) {
        delete impl;
        return false;
    }
    impl_ = impl;
    return true;
}

// The glyphs for the window's scale, made when the scale has changed since they were last
// made: once per change, never per frame.
static const GlyphSet* glyphs_at_scale(TextRenderer::Impl& impl, float scale) {
    if (impl.scaled_for != scale) {
        kit_delete_texture(impl.scaled.texture);
        impl.scaled_for = scale;
        const int w = std::max(int(std::lround(impl.width * scale)), MIN_SCALED_PIXELS);
        const int h = std::max(int(std::lround(impl.height * scale)), MIN_SCALED_PIXELS);
        if (!make_glyphs(impl, w, h, impl.scaled))
            impl.scaled.texture = 0;
    }
    return impl.scaled.texture != 0 ? &impl.scaled : nullptr;
}

static void queue_glyph(unsigned texture, float left, float top, float right, float bottom,
                        const Glyph& g, Rgba c) {
    // Glyph after glyph into the same queue: one string is one draw call.
    if (KitVertex* v = kit_queue_quads(texture, 1)) {
        v[0] = KitVertex{left, top, g.u0, g.v0, c};
        v[1] = KitVertex{right, top, g.u1, g.v0, c};
        v[2] = KitVertex{right, bottom, g.u1, g.v1, c};
        v[3] = KitVertex{left, bottom, g.u0, g.v1, c};
    }
}

void TextRenderer::Print(const std::string& text, int x, int y) const {
    if (!impl_ || !impl_->frame.texture || !Setup::IsScreenOpen())
        return;
    kit_record_text(this, text.data(), int(text.size()), x, y);
    const Rgba& c = impl_->color;
    const GlyphSet& frame = impl_->frame;
    const float sx = kit_scale_x(), sy = kit_scale_y();
    const bool at_1x = sx == 1.0f && sy == 1.0f;
    const GlyphSet* shown = at_1x ? &frame : glyphs_at_scale(*impl_, sy);
    if (shown == nullptr)
        return;
    long pen = 0; // 26.6 fixed point, from x
    int line = 0;
    int base = y;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            pen = 0;
            line++;
            base = y + int((line * frame.ascender + 32) >> 6);
            continue;
        }
        if (ch < FIRST_GLYPH || ch > LAST_GLYPH)
            continue;
        const Glyph& g = frame.glyphs[ch - FIRST_GLYPH];
        const Glyph& d = shown->glyphs[ch - FIRST_GLYPH];
        if (d.width > 0 && d.height > 0) {
            if (at_1x) {
                const float left = float(x + int((pen + 32) >> 6) + g.left);
                const float top = float(base - g.top);
                queue_glyph(frame.texture, left, top, left + g.width, top + g.height, g, c);
            } else { // on whole window pixels, from the pen's place rounded to one
                const double pen_x = (double(x) + double(pen) / 64.0) * sx;
                const double left = std::floor(pen_x + 0.5) + d.left;
                const double top = std::floor(double(base) * sy + 0.5) - d.top;
                queue_glyph(shown->texture, float(left / sx), float(top / sy),
                            float((left + d.width) / sx), float((top + d.height) / sy), d, c);
            }
        }
        pen += g.advance;
    }
}

void kit_print_recorded(const void* renderer, const char* text, int length, int x, int y) {
    static_cast<const TextRenderer*>(renderer)->Print(std::string(text, size_t(length)), x, y);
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
            line += impl_->frame.glyphs[ch - FIRST_GLYPH].advance;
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
    return int((lines * impl_->frame.ascender + 63) >> 6);
}

} // namespace ol
