// The BMP and TGA reader on its own: layouts, the alpha rule, and damaged files.
#include <gtest/gtest.h>

#include "kit/picture_decoder.h"
#include "render/pictures.h"
#include "picture_bytes.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using ol::decode_picture;
using ol::DecodedPicture;
using picture_bytes::bmp_file;
using picture_bytes::Bytes;
using picture_bytes::tga_file;

// Coordinates count from the top-left of the decoded picture, whatever order the file stores its
// rows in, and the colours are in decoded red, green, blue, alpha order.
struct Expected {
    int x, y;
    uint8_t r, g, b, a;
};

// The list of pixels is a sample, chosen to tell one row or column order from another, not the
// full picture.
struct LayoutCase {
    const char* name;
    Bytes file;
    int w, h;
    std::vector<Expected> pixels;
};

TEST(PictureDecoder, ReadsTheLayoutsOfBothFormats) {
    Bytes palette256(1024, 0); // blue-green-red-unused entries; 0 red, 1 blue
    // Entries are four bytes each, so byte 2 is the red of entry 0 and byte 4 is the blue of entry
    // 1.
    palette256[2] = 255;
    palette256[4] = 255;
    // The files store blue first, so bytes 10, 20, 30 are expected as 30, 20, 10. In the 1-bit
    // case the highest bit is the leftmost pixel: 0x80 sets pixel 0, and 0x40 in the second byte
    // sets pixel 9. In the run-length case 0x83 repeats one colour four times, which fills the
    // three-pixel top row and spills into (0, 1), then 0x01 announces two literal pixels.
    const LayoutCase cases[] = {
        {"24-bit BMP, bottom row first, padded rows",
         bmp_file(3, 2, 24, {},
                  {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 20, 30, 40, 50, 60, 70, 80, 90}}),
         3,
         2,
         {{0, 0, 30, 20, 10, 255}, {2, 0, 90, 80, 70, 255}, {0, 1, 3, 2, 1, 255}}},
        {"32-bit BMP, top row first",
         bmp_file(2, 2, 32, {}, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, true),
         2,
         2,
         {{0, 0, 3, 2, 1, 4}, {1, 1, 15, 14, 13, 16}}},
        {"8-bit BMP with palette",
         bmp_file(2, 1, 8, palette256, {{0, 1}}),
         2,
         1,
         {{0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 255, 255}}},
        {"1-bit BMP",
         bmp_file(10, 1, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {{0x80, 0x40}}),
         10,
         1,
         {{0, 0, 255, 255, 255, 255}, {1, 0, 0, 0, 0, 255}, {9, 0, 255, 255, 255, 255}}},
        {"16-bit BMP, 5-5-5",
         bmp_file(1, 1, 16, {}, {{0x00, 0x7C}}),
         1,
         1,
         {{0, 0, 255, 0, 0, 255}}},
        {"24-bit TGA, bottom row first",
         tga_file(2, 1, 2, 24, 0, {1, 2, 3, 4, 5, 6}),
         1,
         2,
         {{0, 1, 3, 2, 1, 255}, {0, 0, 6, 5, 4, 255}}},
        {"32-bit TGA, top row first, right to left",
         tga_file(2, 2, 1, 32, 0x38, {1, 2, 3, 4, 5, 6, 7, 8}),
         2,
         1,
         {{1, 0, 3, 2, 1, 4}, {0, 0, 7, 6, 5, 8}}},
        {"run-length TGA, a run across rows",
         tga_file(10, 3, 2, 24, 0x20, {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}),
         3,
         2,
         {{0, 0, 3, 2, 1, 255}, {0, 1, 3, 2, 1, 255}, {1, 1, 6, 5, 4, 255}, {2, 1, 9, 8, 7, 255}}},
        {"grey TGA", tga_file(3, 2, 1, 8, 0x20, {0, 200}), 2, 1, {{1, 0, 200, 200, 200, 255}}},
        {"colour-mapped TGA",
         tga_file(1, 2, 1, 8, 0x20, {1, 0}, {0, 0, 255, 255, 0, 0}, 24),
         2,
         1,
         {{0, 0, 0, 0, 255, 255}, {1, 0, 255, 0, 0, 255}}},
        {"16-bit TGA", tga_file(2, 1, 1, 16, 0x20, {0xE0, 0x03}), 1, 1, {{0, 0, 0, 255, 0, 255}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture pic;
        ASSERT_TRUE(decode_picture(c.file.data(), c.file.size(), pic));
        ASSERT_EQ(pic.width, c.w);
        ASSERT_EQ(pic.height, c.h);
        // This has to be an ASSERT: the loop below indexes the buffer by the expected size and
        // would read outside a shorter one.
        ASSERT_EQ(pic.rgba.size(), size_t(c.w) * c.h * 4);
        for (const Expected& e : c.pixels) {
            // Four bytes per pixel, rows packed without padding: in a picture 3 wide, pixel (0, 1)
            // starts at byte (1 * 3 + 0) * 4 = 12.
            const uint8_t* p = &pic.rgba[(size_t(e.y) * c.w + e.x) * 4];
            EXPECT_EQ(p[0], e.r) << e.x << "," << e.y;
            EXPECT_EQ(p[1], e.g) << e.x << "," << e.y;
            EXPECT_EQ(p[2], e.b) << e.x << "," << e.y;
            EXPECT_EQ(p[3], e.a) << e.x << "," << e.y;
        }
    }
}

// The rule looks at the picture as a whole, not at each pixel. Alphas 0 and 0 both become 255, but
// 0 and 1 stay as they are, because a single non-zero value shows that the channel is in use.
TEST(PictureDecoder, AllZeroAlphaMeansOpaqueAnyOtherAlphaIsKept) {
    struct Case {
        const char* name;
        Bytes file;
        uint8_t alpha0, alpha1;
    } cases[] = {
        {"32-bit TGA, all zero", tga_file(2, 2, 1, 32, 0x28, {1, 2, 3, 0, 4, 5, 6, 0}), 255, 255},
        {"32-bit TGA, one non-zero", tga_file(2, 2, 1, 32, 0x28, {1, 2, 3, 0, 4, 5, 6, 1}), 0, 1},
        {"32-bit BMP, all zero", bmp_file(2, 1, 32, {}, {{1, 2, 3, 0, 4, 5, 6, 0}}), 255, 255},
        {"32-bit BMP, kept", bmp_file(2, 1, 32, {}, {{1, 2, 3, 77, 4, 5, 6, 0}}), 77, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture pic;
        ASSERT_TRUE(decode_picture(c.file.data(), c.file.size(), pic));
        EXPECT_EQ(pic.bits_per_pixel, 32);
        // Bytes 3 and 7 are the alphas of the first and second pixel. Each picture is a single row
        // of two, so row order plays no part.
        EXPECT_EQ(pic.rgba[3], c.alpha0);
        EXPECT_EQ(pic.rgba[7], c.alpha1);
    }
}

// The game's own pictures (every row of its picture table), and a hand-made one of each kind.
static std::vector<Bytes> sample_files() {
    std::vector<Bytes> files;
    for (const picture_row& row : picture_table) {
        const std::string path = std::string(KELVO_DATA_DIR) + "/" + row.file;
        FILE* f = fopen(path.c_str(), "rb");
        // A picture that cannot be opened fails the calling test but is then skipped, so the
        // remaining samples are still tried.
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            Bytes b;
            uint8_t buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, f)) > 0)
                b.insert(b.end(), buf, buf + n);
            fclose(f);
            files.push_back(b);
        }
    }
    Bytes run;
    // 0x8F is a run of 16 pixels (low seven bits 15, plus one), so 40 packets give the 640 pixels
    // of a 20 x 32 picture with none to spare. Any cut therefore leaves the picture short.
    for (int i = 0; i < 40; i++)
        run.insert(run.end(), {0x8F, uint8_t(i), 2, 3, 4});
    files.push_back(tga_file(10, 20, 32, 32, 0x28, run)); // exactly 640 pixels
    files.push_back(bmp_file(5, 3, 24, {}, {Bytes(15, 9), Bytes(15, 8), Bytes(15, 7)}));
    files.push_back(bmp_file(4, 2, 8, Bytes(1024, 5), {Bytes(4, 1), Bytes(4, 2)}));
    return files;
}

TEST(PictureDecoder, TruncatedFilesFail) {
    for (const Bytes& file : sample_files()) {
        DecodedPicture whole;
        // The whole file must decode first, otherwise the failures below would prove nothing about
        // the cut.
        ASSERT_TRUE(decode_picture(file.data(), file.size(), whole));
        // Every short length near the start, then a spread over the rest.
        const size_t step = file.size() > 4096 ? file.size() / 997 : 1;
        // A file of 99,700 bytes is tried at each length up to 256 and then every 100 bytes; one
        // of 4096 bytes or less is tried at every length. The full length is never reached, and
        // length 0 passes an empty buffer.
        for (size_t n = 0; n < file.size(); n += (n < 256 ? 1 : step)) {
            Bytes cut(file.begin(), file.begin() + n); // a copy, so reads past n are caught
            DecodedPicture pic;
            EXPECT_FALSE(decode_picture(cut.data(), cut.size(), pic)) << "length " << n;
            // A refused file must leave the result empty, with no half-decoded picture behind.
            EXPECT_EQ(pic.width, 0);
            EXPECT_TRUE(pic.rgba.empty());
        }
    }
}

TEST(PictureDecoder, DamagedAndRandomBytesNeverReadOutOfBounds) {
    // The fixed seed makes the damage the same on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    int accepted = 0;
    // Damaged bytes may still form a valid picture, so either answer passes as long as the result
    // agrees with it. An ASSERT in here leaves only the lambda, and the test goes on with the next
    // input.
    auto check = [&](const Bytes& b) {
        DecodedPicture pic;
        if (decode_picture(b.data(), b.size(), pic)) {
            accepted++;
            ASSERT_GT(pic.width, 0);
            ASSERT_EQ(pic.rgba.size(), size_t(pic.width) * pic.height * 4);
        } else {
            ASSERT_EQ(pic.width, 0);
        }
    };
    for (const Bytes& file : sample_files()) {
        // Each header byte set to telling values.
        for (size_t i = 0; i < 64 && i < file.size(); i++)
            for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                // A fresh copy each time, so only one byte differs from the sample.
                Bytes b = file;
                b[i] = value;
                check(b);
            }
        // Random bytes spread over the file.
        for (int round = 0; round < 200; round++) {
            Bytes b = file;
            for (int k = 0; k < 8; k++)
                b[random() % b.size()] = uint8_t(random());
            check(b);
        }
    }
    // Pure noise of many lengths, with and without a BMP mark.
    for (int round = 0; round < 2000; round++) {
        // Lengths run from 0 to 299, so the empty file is among them.
        Bytes b(random() % 300);
        for (auto& x : b)
            x = uint8_t(random());
        // Odd rounds get the mark, which takes noise past a check of the first two bytes; the size
        // test is needed because the noise can be shorter than the mark.
        if (round % 2 && b.size() >= 2) {
            b[0] = 'B';
            b[1] = 'M';
        }
        check(b);
    }
    // The count goes into the test report for information; nothing is required of it.
    RecordProperty("accepted", accepted);
}

TEST(PictureDecoder, HugeSizesInATinyFileAreRefused) {
    // The first would need 65535 * 65535 * 4 bytes, about 17 billion, far beyond 32 bits. In the
    // second, 100 bytes hold at most 20 five-byte packets of 128 pixels, 2560 of the 64 million
    // claimed.
    const Bytes files[] = {
        tga_file(2, 65535, 65535, 32, 0, Bytes(100, 0)),
        tga_file(10, 8000, 8000, 32, 0, Bytes(100, 0xFF)), // run-length: would need 500,000 packets
        bmp_file(1, 1, 24, {}, {{1, 2, 3}}),
    };
    // Only the first two are tried as they are; the third is the base for the patched header
    // below.
    for (int i = 0; i < 2; i++) {
        DecodedPicture pic;
        EXPECT_FALSE(decode_picture(files[i].data(), files[i].size(), pic)) << i;
    }
    Bytes wide = files[2];
    // A BMP header keeps its width at byte 18 as four bytes, lowest first, so these make
    // 0x7FFFFFFF. At three bytes per pixel the row size no longer fits in 32 bits.
    wide[18] = wide[19] = wide[20] = 0xFF;
    wide[21] = 0x7F; // 2^31 - 1 pixels wide
    DecodedPicture pic;
    EXPECT_FALSE(decode_picture(wide.data(), wide.size(), pic));
}
