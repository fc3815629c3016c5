// Entry of the kit tests: one OpenGL screen for the whole run, as the game opens it.
#include <gtest/gtest.h>

#include "kit_support.h"
#include "picture_bytes.h"

#include "render/fonts.h"
#include "render/pictures.h"

#include <allegro.h>
#include <alleggl.h>
#include <xalleg.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

// Asks through a second connection to the display Allegro opened, then polls until the kit reports
// the new size. XSync makes the server take the request before that connection closes. False means
// the display could not be opened, or the size had not arrived after 300 tries 10 ms apart, about
// 3 s. The screen is left cleared.
bool resize_window(int w, int h) {
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (display == nullptr)
        return false;
    XResizeWindow(display, _xwin.window, unsigned(w), unsigned(h));
    XSync(display, False);
    XCloseDisplay(display);
    for (int i = 0; i < 300; i++) {
        clear_screen(); // a frame's start reads the window's size
        ol::Canvas::Refresh();
        if (ol::Frame::WindowWidth() == w && ol::Frame::WindowHeight() == h)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Pixel read_pixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    ol::Canvas::Flush();
    // OpenGL counts rows from the bottom and callers from the top: on a 600-row screen y = 0 reads
    // row 599.
    glReadPixels(x, SCREEN_H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Pixel{p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> read_screen() {
    const int w = SCREEN_W, h = SCREEN_H;
    std::vector<uint8_t> bottom_up(size_t(w) * h * 4), top_down(bottom_up.size());
    ol::Canvas::Flush();
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    // Turns the rows over, so that byte (y * w + x) * 4 starts pixel (x, y) counted from the top
    // left, the layout ink_box indexes.
    for (int y = 0; y < h; y++)
        std::copy_n(bottom_up.data() + size_t(h - 1 - y) * w * 4, size_t(w) * 4,
                    top_down.data() + size_t(y) * w * 4);
    return top_down;
}

void clear_screen() {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
}

// Both corners are inclusive and nothing is clipped, so the rectangle must lie within the screen.
// Alpha plays no part.
InkBox ink_box(const std::vector<uint8_t>& screen, int x0, int y0, int x1, int y1, int threshold) {
    InkBox b;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const uint8_t* p = &screen[(size_t(y) * SCREEN_W + x) * 4];
            const int v = std::max({p[0], p[1], p[2]});
            // Counted before the threshold test: with a threshold of 20, a pixel of brightness 10
            // adds to partial but does not widen the box.
            if (v > 0 && v < 255)
                b.partial++;
            if (v <= threshold)
                continue;
            b.left = std::min(b.left, x), b.right = std::max(b.right, x);
            b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            b.brightest = std::max(b.brightest, v);
        }
    return b;
}

// Made on the first call and shared by the whole run. It stays empty when mkdtemp fails, and the
// next call tries again.
const std::string& scratch_folder() {
    static std::string folder;
    if (folder.empty()) {
        char name[] = "/tmp/kelvo-kit-tests.XXXXXX";
        if (mkdtemp(name))
            folder = name;
    }
    return folder;
}

std::string write_scratch_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = scratch_folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::vector<uint8_t> make_bmp24(int w, int h, const std::vector<uint8_t>& rgba) {
    return picture_bytes::bmp_from_rgba(w, h, 24, rgba);
}
std::vector<uint8_t> make_bmp32(int w, int h, const std::vector<uint8_t>& rgba) {
    return picture_bytes::bmp_from_rgba(w, h, 32, rgba);
}
std::vector<uint8_t> make_tga(int w, int h, int bits, const std::vector<uint8_t>& rgba) {
    return picture_bytes::tga_from_rgba(w, h, bits, rgba);
}

// The middle is w / 2 rounded down: a width of 5 gives 2 left columns and 3 right ones.
std::vector<uint8_t> two_halves(int w, int h, Pixel left, Pixel right) {
    std::vector<uint8_t> v;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const Pixel& p = x < w / 2 ? left : right;
            v.insert(v.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), uint8_t(p.a)});
        }
    return v;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!ol::Setup::SetupProgram(true, true, true)) {
        fprintf(stderr, "kit tests: Allegro could not start (is DISPLAY set?)\n");
        return 1;
    }
    if (!ol::Setup::SetupScreen(800, 600, true, 32, 8, 0)) {
        fprintf(stderr, "kit tests: no OpenGL screen: %s\n", allegro_error);
        return 1;
    }
    // Kept until the scratch folder is gone; a failed removal is only reported and leaves the
    // tests' result as it is.
    const int result = RUN_ALL_TESTS();
    if (!scratch_folder().empty()) {
        const std::string command = "rm -rf '" + scratch_folder() + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "kit tests: could not remove %s\n", scratch_folder().c_str());
    }
    return result;
}
END_OF_MAIN()

std::string data_file(const char* name) {
    return std::string(KELVO_DATA_DIR) + "/" + name;
}

// The font is loaded only while it is not yet valid, but the three pictures are loaded again on
// each call.
void load_play_screen_assets() {
    if (!LargeFont.IsValid())
        load_font(LargeFont, std::string(KELVO_DATA_DIR) + "/");
    load_paddle_picture(data_file("images/paddle.tga").c_str());
    ball_img.Load(data_file("images/ball.tga").c_str(), 0);
    life_img.Load(data_file("images/life.bmp").c_str(), 0);
}
