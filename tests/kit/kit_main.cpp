// Entry of the kit tests: one OpenGL screen for the whole run, as the game opens it.
#include <gtest/gtest.h>

#include "kit_support.h"

#include <allegro.h>
#include <alleggl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

Pixel read_pixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glReadPixels(x, SCREEN_H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Pixel{p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> read_screen() {
    const int w = SCREEN_W, h = SCREEN_H;
    std::vector<uint8_t> bottom_up(size_t(w) * h * 4), top_down(bottom_up.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    for (int y = 0; y < h; y++)
        std::copy_n(bottom_up.data() + size_t(h - 1 - y) * w * 4, size_t(w) * 4,
                    top_down.data() + size_t(y) * w * 4);
    return top_down;
}

void clear_screen() {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
}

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

static void put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
static void put32(std::vector<uint8_t>& v, unsigned x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

static std::vector<uint8_t> make_bmp(int w, int h, int bits, const std::vector<uint8_t>& rgba) {
    const int bytes_pp = bits / 8;
    const int stride = (w * bytes_pp + 3) / 4 * 4;
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    put32(v, 54 + stride * h);
    put32(v, 0);
    put32(v, 54);
    put32(v, 40);
    put32(v, w);
    put32(v, h); // bottom row first
    put16(v, 1);
    put16(v, bits);
    put32(v, 0);
    put32(v, stride * h);
    put32(v, 2835);
    put32(v, 2835);
    put32(v, 0);
    put32(v, 0);
    for (int y = h - 1; y >= 0; y--) {
        size_t start = v.size();
        for (int x = 0; x < w; x++) {
            const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            v.push_back(p[2]);
            v.push_back(p[1]);
            v.push_back(p[0]);
            if (bytes_pp == 4)
                v.push_back(p[3]);
        }
        while (v.size() - start < size_t(stride))
            v.push_back(0);
    }
    return v;
}

std::vector<uint8_t> make_bmp24(int w, int h, const std::vector<uint8_t>& rgba) {
    return make_bmp(w, h, 24, rgba);
}
std::vector<uint8_t> make_bmp32(int w, int h, const std::vector<uint8_t>& rgba) {
    return make_bmp(w, h, 32, rgba);
}

std::vector<uint8_t> make_tga(int w, int h, int bits, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> v = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(v, w);
    put16(v, h);
    v.push_back(uint8_t(bits));
    v.push_back(bits == 32 ? 0x28 : 0x20); // top row first (+ 8 alpha bits)
    for (size_t i = 0; i < size_t(w) * h; i++) {
        v.push_back(rgba[i * 4 + 2]);
        v.push_back(rgba[i * 4 + 1]);
        v.push_back(rgba[i * 4]);
        if (bits == 32)
            v.push_back(rgba[i * 4 + 3]);
    }
    return v;
}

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
    const int result = RUN_ALL_TESTS();
    if (!scratch_folder().empty()) {
        const std::string command = "rm -rf '" + scratch_folder() + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "kit tests: could not remove %s\n", scratch_folder().c_str());
    }
    return result;
}
END_OF_MAIN()
