// Pictures: a 32-bit memory copy (an Allegro memory bitmap holding R, G, B, A bytes in that
// order, which is exactly what OpenGL takes) and one texture made when the picture is loaded.
#include "bitmap.h"
#include "kit_internal.h"
#include "picture_decoder.h"
#include "setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <loadpng.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ol {

// Files larger than this are not pictures the game could use; they are refused unread.
static const long MAX_PICTURE_FILE_BYTES = 256L * 1024 * 1024;

Bitmap::Bitmap() : pixels_(nullptr), texture_(0), width_(0), height_(0) {}

Bitmap::Bitmap(int width, int height) : pixels_(nullptr), texture_(0), width_(0), height_(0) {
    if (width <= 0 || height <= 0 || !kit_allegro_running())
        return;
    pixels_ = create_bitmap_ex(32, width, height);
    if (!pixels_)
        return;
    for (int y = 0; y < height; y++)
        memset(pixels_->line[y], 0, size_t(width) * 4);
    width_ = width;
    height_ = height;
    Upload();
}

Bitmap::~Bitmap() {
    Unload();
}

void Bitmap::Unload() {
    kit_delete_texture(texture_);
    // After Allegro has shut down at exit its drivers are gone; the memory goes with the process.
    if (pixels_ && kit_allegro_running())
        destroy_bitmap(pixels_);
    pixels_ = nullptr;
    width_ = height_ = 0;
}

void Bitmap::Upload() {
    if (!pixels_ || !Setup::IsScreenOpen())
        return;
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    if (width_ > max_side || height_ > max_side)
        return;
    GLuint name = 0;
    glGenTextures(1, &name);
    texture_ = name;
    kit_use_texture(texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const int pitch = height_ > 1 ? int(pixels_->line[1] - pixels_->line[0]) / 4 : width_;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels_->line[0]);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// The whole file in memory, or false when it is missing, unreadable or absurdly large.
static bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    struct stat info;
    bool ok = fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              info.st_size <= MAX_PICTURE_FILE_BYTES;
    if (ok) {
        bytes.resize(size_t(info.st_size));
        ok = fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    fclose(f);
    return ok;
}

bool Bitmap::Load(const char* filename, int /*flags: no extra processing is offered*/) {
    Unload();
    if (!filename || !kit_allegro_running())
        return false;
    std::vector<uint8_t> bytes;
    DecodedPicture picture;
    if (!read_whole_file(Setup::ToAbsolutePathname(filename), bytes) ||
        !decode_picture(bytes.data(), bytes.size(), picture))
        return false;
    pixels_ = create_bitmap_ex(32, picture.width, picture.height);
    if (!pixels_)
        return false;
    const size_t row_bytes = size_t(picture.width) * 4;
    for (int y = 0; y < picture.height; y++)
        memcpy(pixels_->line[y], picture.rgba.data() + row_bytes * y, row_bytes);
    width_ = picture.width;
    height_ = picture.height;
    Upload();
    return true;
}

int Bitmap::Width() const {
    return width_;
}
int Bitmap::Height() const {
    return height_;
}

void Bitmap::Blit(float x, float y, float opacity) const {
    BlitStretched(x, y, float(width_), float(height_), opacity);
}

void Bitmap::BlitStretched(float x, float y, float w, float h, float opacity) const {
    if (!texture_ || !Setup::IsScreenOpen())
        return;
    // Texture corner (u, v) lands on (x + u w, y + v h): a negative w runs the picture
    // leftwards from x, mirrored.
    KitVertex* v = kit_queue_quads(texture_, 1);
    if (!v)
        return;
    const Rgba tint(1.0f, 1.0f, 1.0f, opacity);
    v[0] = KitVertex{x, y, 0, 0, tint};
    v[1] = KitVertex{x + w, y, 1, 0, tint};
    v[2] = KitVertex{x + w, y + h, 1, 1, tint};
    v[3] = KitVertex{x, y + h, 0, 1, tint};
    kit_record_quads(texture_, false, v, 1);
}

void Bitmap::BlitTransformed(float x, float y, float w, float h, float angle, float opacity) const {
    // The centre in whole picture pixels, as the pivot.
    BlitTransformed(x, y, w, h, float(width_ / 2), float(height_ / 2), angle, opacity);
}

void Bitmap::BlitTransformed(float x, float y, float w, float h, float pivotX, float pivotY,
                             float angle, float opacity) const {
    if (!texture_ || !Setup::IsScreenOpen() || width_ == 0 || height_ == 0)
        return;
    // The pivot scaled with the picture, then every corner turned about it. With y pointing
    // down, this rotation turns clockwise on the screen for a positive angle.
    const float px = pivotX * w / float(width_);
    const float py = pivotY * h / float(height_);
    const float c = std::cos(angle), s = std::sin(angle);
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    KitVertex* v = kit_queue_quads(texture_, 1);
    if (!v)
        return;
    const Rgba tint(1.0f, 1.0f, 1.0f, opacity);
    for (int i = 0; i < 4; i++) {
        const float dx = us[i] * w - px, dy = vs[i] * h - py;
        v[i] = KitVertex{x + dx * c - dy * s, y + dx * s + dy * c, us[i], vs[i], tint};
    }
    kit_record_quads(texture_, false, v, 1);
}

// The frame's pixels [x0, x0 + cols) x [y0, y0 + rows) brought from the box, drawn at another
// scale, into the picture's rows from first_row and columns from first_col on: each pixel the
// mean of the box's pixels whose centres fall in its square (the nearest where none does).
static void read_box_at_frame_size(BITMAP* pixels, int first_row, int first_col, int x0, int y0,
                                   int cols, int rows) {
    int bx, by, bw, bh;
    kit_box_in_buffer(&bx, &by, &bw, &bh);
    std::vector<uint8_t> box(size_t(bw) * size_t(bh) * 4);
    glReadPixels(bx, by, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, box.data());
    const double across = double(bw) / SCREEN_W, down = double(bh) / SCREEN_H;
    for (int r = 0; r < rows; r++) {
        const int fy = y0 + r;
        int top = int(std::ceil(fy * down - 0.5)), bottom = int(std::ceil((fy + 1) * down - 0.5));
        if (bottom <= top)
            top = int((fy + 0.5) * down), bottom = top + 1;
        uint8_t* out = pixels->line[first_row + r] + first_col * 4;
        for (int i = 0; i < cols; i++, out += 4) {
            const int fx = x0 + i;
            int left = int(std::ceil(fx * across - 0.5));
            int right = int(std::ceil((fx + 1) * across - 0.5));
            if (right <= left)
                left = int((fx + 0.5) * across), right = left + 1;
            unsigned sum[4] = {0, 0, 0, 0}, count = 0;
            for (int sy = top; sy < bottom && sy < bh; sy++)
                for (int sx = left; sx < right && sx < bw; sx++, count++) {
                    const uint8_t* p = &box[(size_t(bh - 1 - sy) * bw + sx) * 4]; // rows bottom up
                    for (int k = 0; k < 4; k++)
                        sum[k] += p[k];
                }
            for (int k = 0; k < 4; k++)
                out[k] = uint8_t(count ? (sum[k] + count / 2) / count : 0);
        }
    }
}

void Bitmap::CopyFromScreen(int x, int y) {
    if (!pixels_ || !Setup::IsScreenOpen())
        return;
    // The part of the picture that lies on the screen.
    const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int x1 = x + width_ < SCREEN_W ? x + width_ : SCREEN_W;
    const int y1 = y + height_ < SCREEN_H ? y + height_ : SCREEN_H;
    if (x0 >= x1 || y0 >= y1)
        return;
    const int pitch = height_ > 1 ? int(pixels_->line[1] - pixels_->line[0]) / 4 : width_;
    const int cols = x1 - x0, rows = y1 - y0;
    const int first_row = y0 - y, first_col = x0 - x;
    kit_flush();
    // The frame at its own size: as drawn, at 1 x 1; drawn again so from what it drew since
    // its last fill; or else brought from the box.
    int bx = 0, by = 0, bw = 0, bh = 0;
    kit_box_in_buffer(&bx, &by, &bw, &bh);
    const bool at_1x = kit_scale_x() == 1.0f && kit_scale_y() == 1.0f;
    const bool drawn_again = !at_1x && kit_begin_frame_read();
    if (drawn_again)
        bx = by = 0;
    if (at_1x || drawn_again) {
        // OpenGL counts rows from the bottom: read the band straight into place, bottom row
        // first, then turn it upside down.
        glPixelStorei(GL_PACK_ROW_LENGTH, pitch);
        glPixelStorei(GL_PACK_SKIP_ROWS, first_row);
        glPixelStorei(GL_PACK_SKIP_PIXELS, first_col);
        glReadPixels(bx + x0, by + SCREEN_H - y1, cols, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels_->line[0]);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        if (drawn_again)
            kit_end_frame_read();
        for (int top = 0, bottom = rows - 1; top < bottom; top++, bottom--) {
            uint32_t* a = reinterpret_cast<uint32_t*>(pixels_->line[first_row + top]) + first_col;
            uint32_t* b =
                reinterpret_cast<uint32_t*>(pixels_->line[first_row + bottom]) + first_col;
            for (int i = 0; i < cols; i++) {
                const uint32_t t = a[i];
                a[i] = b[i];
                b[i] = t;
            }
        }
    } else {
        read_box_at_frame_size(pixels_, first_row, first_col, x0, y0, cols, rows);
    }
    // What is on the screen is opaque whatever the back buffer's alpha says.
    for (int r = 0; r < rows; r++) {
        uint8_t* p = pixels_->line[first_row + r] + first_col * 4;
        for (int i = 0; i < cols; i++)
            p[i * 4 + 3] = 255;
    }
    if (texture_) {
        kit_use_texture(texture_);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch);
        glTexSubImage2D(GL_TEXTURE_2D, 0, first_col, first_row, cols, rows, GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels_->line[first_row] + first_col * 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
}

bool Bitmap::Save(const char* filename) const {
    if (!pixels_ || !filename || !kit_allegro_running())
        return false;
    const std::string path = Setup::ToAbsolutePathname(filename);
    std::string extension;
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
        for (size_t i = dot + 1; i < path.size(); i++)
            extension += char(tolower(static_cast<unsigned char>(path[i])));
    const bool png = extension == "png";
    if (!png && extension != "bmp" && extension != "tga")
        return false;

    // Allegro's writers read pixels through its own channel layout: build a copy in it.
    BITMAP* out = create_bitmap_ex(32, width_, height_);
    if (!out)
        return false;
    for (int y = 0; y < height_; y++) {
        const uint8_t* src = pixels_->line[y];
        uint32_t* dst = reinterpret_cast<uint32_t*>(out->line[y]);
        for (int x = 0; x < width_; x++, src += 4)
            dst[x] = uint32_t(makeacol32(src[0], src[1], src[2], src[3]));
    }
    const int result =
        png ? save_png(path.c_str(), out, nullptr) : save_bitmap(path.c_str(), out, nullptr);
    destroy_bitmap(out);
    return result == 0;
}

void Bitmap::UnloadFromGPU() {
    kit_delete_texture(texture_);
}

} // namespace ol
