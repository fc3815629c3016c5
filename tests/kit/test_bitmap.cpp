// Pictures: loading (alpha rule, damaged files), placing, mirroring, turning, capturing and
// saving.
#include <gtest/gtest.h>

#include "kit_support.h"
#include "render/pictures.h"

#include <allegro.h>
#include <alleggl.h>
#include <loadpng.h>

#include <cstdio>
#include <random>
#include <unistd.h>

using ol::Bitmap;
using ol::Rgba;

// Checks the kit's pictures by drawing them to the back buffer and comparing single pixels with
// the expected colours. Small red-and-blue pictures written to the scratch folder serve as input,
// so one pixel on each side of the seam shows whether a picture was placed, mirrored or turned
// rightly. The load tests go from file to screen; the save tests go from screen or picture to a
// file, which is then read back. The screen is shared by the whole run, so a test that draws
// clears or fills it first.
static const Pixel RED{255, 0, 0, 255};
static const Pixel BLUE{0, 0, 255, 255};

// Red at half opacity over black reads about 128 and fails here, so this tells full drawing from
// blended drawing as well as the hue.
static bool is_red(Pixel p) {
    return p.r > 200 && p.g < 40 && p.b < 40;
}
static bool is_blue(Pixel p) {
    return p.b > 200 && p.r < 40 && p.g < 40;
}
static bool is_black(Pixel p) {
    return p.r < 20 && p.g < 20 && p.b < 20;
}

// A 20 x 10 picture, red on its left half and blue on its right, loaded from a 24-bit BMP.
class HalvesPicture : public testing::Test {
  protected:
    // The assertion is fatal, and a fatal failure in SetUp makes GoogleTest skip the test body, so
    // the tests can rely on a loaded picture.
    void SetUp() override {
        const std::string path =
            write_scratch_file("halves.bmp", make_bmp24(20, 10, two_halves(20, 10, RED, BLUE)));
        ASSERT_TRUE(picture.Load(path.c_str()));
        clear_screen();
    }
    // GoogleTest builds a new fixture for each test, so a picture unloaded in one test is loaded
    // again in the next.
    Bitmap picture;
};

// At (100, 200) the picture covers x 100..119 and y 200..209, with the seam between 109 and 110.
// The four black probes lie one pixel beyond each side.
TEST_F(HalvesPicture, BlitPlacesItUnscaledAtItsTopLeftCorner) {
    EXPECT_EQ(picture.Width(), 20);
    EXPECT_EQ(picture.Height(), 10);
    picture.Blit(100, 200);
    EXPECT_TRUE(is_red(read_pixel(100, 200)));
    EXPECT_TRUE(is_red(read_pixel(109, 209)));
    EXPECT_TRUE(is_blue(read_pixel(110, 200)));
    EXPECT_TRUE(is_blue(read_pixel(119, 209)));
    EXPECT_TRUE(is_black(read_pixel(99, 200)));
    EXPECT_TRUE(is_black(read_pixel(120, 200)));
    EXPECT_TRUE(is_black(read_pixel(100, 199)));
    EXPECT_TRUE(is_black(read_pixel(100, 210)));
}

// The kit gathers drawing into few calls; whatever clears, captures or shows the screen, or
// lets a texture go, must draw what was gathered first, in order.
TEST_F(HalvesPicture, GatheredDrawingIsDoneBeforeTheScreenOrATextureChanges) {
    // A texture let go right after a blit: the blit was drawn with it.
    picture.Blit(100, 200);
    ol::GfxRend::Line(100, 300, 300, 300, Rgba::WHITE); // held back for a band
    picture.UnloadFromGPU();
    EXPECT_TRUE(is_red(read_pixel(100, 200)));
    EXPECT_GE(read_pixel(200, 300).r, 200);

    // A capture holds what was drawn just before it.
    ASSERT_TRUE(picture.Load(
        write_scratch_file("halves.bmp", make_bmp24(20, 10, two_halves(20, 10, RED, BLUE)))
            .c_str()));
    clear_screen();
    picture.Blit(0, 0);
    ol::GfxRend::Line(0, 5, 19, 5, Rgba::WHITE);
    Bitmap shot(20, 10);
    shot.CopyFromScreen(0, 0);
    // Wiping the original leaves the capture as the only possible source of what appears at (50,
    // 50).
    clear_screen();
    shot.Blit(50, 50);
    EXPECT_TRUE(is_red(read_pixel(50, 50)));
    EXPECT_TRUE(is_blue(read_pixel(69, 50)));
    // This is pixel (10, 5) of the capture, on the line and in the blue half. Blue has no green,
    // so a high green value can only come from the white line.
    EXPECT_GE(read_pixel(60, 55).g, 200) << "the line drawn before the capture";

    // A fill after drawing covers it.
    picture.Blit(100, 200);
    ol::GfxRend::Line(100, 300, 300, 300, Rgba::WHITE);
    // Were the blit and the line still waiting at this point, they would land on top of the fill
    // and show up in the two reads below.
    ol::Canvas::Fill(Rgba::BLACK, ol::COLOR_AND_ALPHA);
    EXPECT_TRUE(is_black(read_pixel(100, 200)));
    EXPECT_TRUE(is_black(read_pixel(200, 300)));
}

TEST_F(HalvesPicture, OpacityScalesTheAlpha) {
    picture.Blit(100, 200, 0.5f);
    // Red 255 at half opacity over black gives 127.5; the margin of 3 covers rounding.
    EXPECT_NEAR(read_pixel(102, 202).r, 128, 3);
    // Drawn at another place, because the half-opaque picture is still on the screen at x = 100.
    picture.Blit(300, 200, 0.0f);
    EXPECT_TRUE(is_black(read_pixel(302, 202)));
}

TEST_F(HalvesPicture, BlitStretchedCoversTheGivenArea) {
    // Four times the size each way: it covers x 100..179 and y 100..139, with the seam at x = 140.
    // The probes stay a few pixels away from seam and edges, where scaling may mix colours.
    picture.BlitStretched(100, 100, 80, 40);
    EXPECT_TRUE(is_red(read_pixel(102, 102)));
    EXPECT_TRUE(is_red(read_pixel(137, 137)));
    EXPECT_TRUE(is_blue(read_pixel(143, 102)));
    EXPECT_TRUE(is_blue(read_pixel(178, 138)));
    EXPECT_TRUE(is_black(read_pixel(181, 120)));
    EXPECT_TRUE(is_black(read_pixel(120, 141)));
}

TEST_F(HalvesPicture, NegativeWidthMirrorsToTheLeftOfX) {
    picture.BlitStretched(300, 100, -40, 20);
    // The picture lies over [260, 300): its left (red) edge at x = 300.
    EXPECT_TRUE(is_red(read_pixel(298, 105)));
    // The seam is at x = 280, halfway; 282 and 278 lie on either side of it.
    EXPECT_TRUE(is_red(read_pixel(282, 105)));
    EXPECT_TRUE(is_blue(read_pixel(278, 105)));
    EXPECT_TRUE(is_blue(read_pixel(261, 105)));
    EXPECT_TRUE(is_black(read_pixel(301, 105)));
    EXPECT_TRUE(is_black(read_pixel(258, 105)));
}

TEST_F(HalvesPicture, BlitTransformedTurnsClockwiseAboutTheCentre) {
    // Unturned: centred on (200, 200).
    picture.BlitTransformed(200, 200, 40, 20, 0.0f);
    // Centred on (200, 200), 40 x 20 covers x 180..219 and y 190..209.
    EXPECT_TRUE(is_red(read_pixel(182, 192)));
    EXPECT_TRUE(is_blue(read_pixel(217, 207)));
    EXPECT_TRUE(is_black(read_pixel(178, 200)));

    // A quarter turn clockwise: the left (red) half goes to the top.
    clear_screen();
    picture.BlitTransformed(400, 300, 40, 20, float(M_PI / 2), 1.0f);
    // The turned picture covers x 390..409 and y 280..319, with the seam at y = 300.
    EXPECT_TRUE(is_red(read_pixel(400, 285)));
    EXPECT_TRUE(is_blue(read_pixel(400, 315)));
    // Unturned, the picture would reach from x 380 to 419 and cover this pixel, so black here
    // proves the turn.
    EXPECT_TRUE(is_black(read_pixel(385, 300))) << "now 20 wide, 40 high";
    EXPECT_TRUE(is_black(read_pixel(400, 323)));

    // About its top-left pixel: the picture hangs to the right of and below the point.
    clear_screen();
    // In this longer form the two values after the size are the pivot, then come angle and
    // opacity; the calls above give no pivot and turn about the centre.
    picture.BlitTransformed(500, 100, 40, 20, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(is_red(read_pixel(502, 102)));
    EXPECT_TRUE(is_blue(read_pixel(537, 117)));
    EXPECT_TRUE(is_black(read_pixel(498, 102)));
    // ... and a half turn about that pixel puts it up and to the left, mirrored both ways.
    clear_screen();
    picture.BlitTransformed(500, 300, 40, 20, 0.0f, 0.0f, float(M_PI), 1.0f);
    // A half turn about (500, 300) sends the picture's point (dx, dy) to (500 - dx, 300 - dy).
    // This probe is therefore its point (3, 3), in the red half, and the next one is (37, 17), in
    // the blue half.
    EXPECT_TRUE(is_red(read_pixel(497, 297)));
    EXPECT_TRUE(is_blue(read_pixel(463, 283)));
    EXPECT_TRUE(is_black(read_pixel(502, 302)));
}

// Alpha of loaded pictures, across the formats the game uses.
struct AlphaCase {
    const char* name;
    int bits;
    bool bmp;
    // A 24-bit file has no room for these, so in the 24-bit rows they do not affect the picture.
    int alpha_left, alpha_right; // stored alpha of each half
    bool expect_opaque;          // drawn fully opaque whatever is stored
};

TEST(BitmapLoad, AlphaIsKeptOnlyFor32BitPicturesWithSomeAlpha) {
    const AlphaCase cases[] = {
        {"24-bit BMP", 24, true, 0, 0, true},
        {"24-bit TGA", 24, false, 0, 0, true},
        {"32-bit TGA, half transparent", 32, false, 0, 255, false},
        {"32-bit TGA, half see-through", 32, false, 128, 255, false},
        {"32-bit TGA, alpha all zero", 32, false, 0, 0, true},
        {"32-bit BMP, half transparent", 32, true, 0, 255, false},
        {"32-bit BMP, alpha all zero", 32, true, 0, 0, true},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pixel left = RED, right = BLUE;
        left.a = c.alpha_left;
        right.a = c.alpha_right;
        const auto rgba = two_halves(16, 8, left, right);
        const auto bytes = c.bmp
                               ? (c.bits == 32 ? make_bmp32(16, 8, rgba) : make_bmp24(16, 8, rgba))
                               : make_tga(16, 8, c.bits, rgba);
        // The name is reused for each row and its ending names no format, so the loader has to
        // recognise the picture by its content.
        const std::string path = write_scratch_file("alpha.pic", bytes);
        Bitmap picture;
        ASSERT_TRUE(picture.Load(path.c_str()));
        // Neither half contains green, so the green that shows through measures how transparent
        // the picture was drawn.
        ol::Canvas::Fill(Rgba(0, 255, 0), ol::COLOR_AND_ALPHA);
        picture.Blit(10, 10);
        // The picture starts at x = 10 and is 16 wide: 12 lies in its left half (10..17), 22 in
        // its right (18..25).
        const Pixel l = read_pixel(12, 12), r = read_pixel(22, 12);
        if (c.expect_opaque) {
            EXPECT_TRUE(is_red(l));
            EXPECT_TRUE(is_blue(r));
        } else {
            // A stored alpha of 128 gives red 128 and green 127; an alpha of 0 leaves the green
            // backdrop untouched.
            EXPECT_NEAR(l.r, c.alpha_left, 3);
            EXPECT_NEAR(l.g, 255 - c.alpha_left, 3);
            EXPECT_TRUE(is_blue(r));
        }
    }
}

TEST(BitmapLoad, BadFilesFailCleanlyAndDrawNothing) {
    const auto good = make_tga(16, 8, 32, two_halves(16, 8, RED, BLUE));
    // Half the file keeps the header, which then promises more pixels than follow.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> garbage(4000);
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (auto& b : garbage)
        b = uint8_t(random());
    std::vector<uint8_t> huge_header = good;
    // A TGA header keeps the width in bytes 12 and 13. With 8 rows of 4-byte pixels it now claims
    // 65535 * 8 * 4 = 2097120 bytes.
    huge_header[12] = huge_header[13] = 0xFF; // 65535 wide, no pixels behind it
    const std::string missing = scratch_folder() + "/no such picture.tga";
    const std::string files[] = {
        missing,
        write_scratch_file("empty.tga", {}),
        write_scratch_file("truncated.tga", truncated),
        write_scratch_file("garbage.bmp", garbage),
        write_scratch_file("huge.tga", huge_header),
        scratch_folder(), // a folder, not a file
    };
    // One object lives through all the rounds, so loading must also work again after each failure.
    Bitmap loaded;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        // Each failure also empties a picture that was loaded before.
        ASSERT_TRUE(loaded.Load(write_scratch_file("good.tga", good).c_str()));
        EXPECT_FALSE(loaded.Load(f.c_str()));
        EXPECT_EQ(loaded.Width(), 0);
        EXPECT_EQ(loaded.Height(), 0);
        clear_screen();
        // With width and height 0, each way of drawing must leave the screen alone, the mirrored
        // one included. The probes below lie where these calls would have put a picture.
        loaded.Blit(10, 10);
        loaded.BlitStretched(10, 10, 50, 50);
        loaded.BlitStretched(60, 10, -50, 50);
        loaded.BlitTransformed(100, 100, 50, 50, 1.0f);
        EXPECT_TRUE(is_black(read_pixel(15, 15)));
        EXPECT_TRUE(is_black(read_pixel(100, 100)));
    }
}

// Every row of the game's picture table, from the committed data: a missing file fails too.
TEST(BitmapLoad, TheGamesPicturesLoad) {
    for (const picture_row& row : picture_table) {
        const std::string path = std::string(KELVO_DATA_DIR) + "/" + row.file;
        Bitmap picture;
        // EXPECT lets the loop go on, so one run names each picture that fails.
        EXPECT_TRUE(picture.Load(path.c_str())) << row.file;
        EXPECT_GT(picture.Width(), 0) << row.file;
    }
}

TEST(BitmapLoad, RelativeNamesAreTakenBesideTheExecutable) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    // readlink adds no terminating zero, which is why one byte of the buffer was held back for it.
    exe[n] = '\0';
    std::string folder(exe);
    // Keeps the last slash: "/a/b/tests" becomes "/a/b/", ready for a name to be added.
    folder.erase(folder.find_last_of('/') + 1);
    EXPECT_EQ(ol::Setup::ToAbsolutePathname("images/x.tga"), folder + "images/x.tga");
    EXPECT_EQ(ol::Setup::ToAbsolutePathname("/abs/x.tga"), "/abs/x.tga");

    const std::string name = "kit-test-relative.tga";
    const std::string beside = folder + name;
    FILE* f = fopen(beside.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const auto bytes = make_tga(4, 4, 24, two_halves(4, 4, RED, BLUE));
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // Whatever the working directory is.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The file does not lie in "/", so a lookup in the working directory would miss it and only
    // the executable's folder can supply it.
    ASSERT_EQ(chdir("/"), 0);
    Bitmap picture;
    EXPECT_TRUE(picture.Load(name.c_str()));
    EXPECT_EQ(picture.Width(), 4);
    // The checks since the chdir are not fatal, so the old working directory comes back and the
    // file is removed even when loading failed. Later tests run in this same process.
    EXPECT_EQ(chdir(cwd), 0);
    remove(beside.c_str());
}

// A frame drawn, captured and written as the screenshot is.
static void draw_test_scene() {
    clear_screen();
    ol::GfxRend::Rect(0, 0, 400, 300, Rgba(200, 30, 40));
    ol::GfxRend::Rect(400, 300, 400, 300, Rgba(20, 210, 90));
    // Half-opaque white on the black lower left quarter; the PNG test looks at the alpha captured
    // inside this square.
    ol::GfxRend::Rect(100, 400, 100, 100, Rgba(1.0f, 1.0f, 1.0f, 0.5f));
    ol::GfxRend::Line(0, 599, 799, 0, Rgba(255, 255, 0));
}

TEST(BitmapSave, PngHoldsWhatWasDrawn) {
    draw_test_scene();
    // Read before the capture, from the same frame, to be the reference for the file.
    const std::vector<uint8_t> screen = read_screen();
    Bitmap shot(SCREEN_W, SCREEN_H);
    EXPECT_EQ(shot.Width(), 800);
    shot.CopyFromScreen(0, 0);
    const std::string path = scratch_folder() + "/shot.png";
    ASSERT_TRUE(shot.Save(path.c_str()));
    shot.UnloadFromGPU();

    // Read by Allegro's PNG loader instead of Bitmap::Load, so an error in the kit's own loading
    // cannot hide one in its saving.
    BITMAP* png = load_png(path.c_str(), nullptr);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->w, 800);
    ASSERT_EQ(png->h, 600);
    // The channels are unpacked by the depth the loaded bitmap really has, which need not be 32.
    const int depth = bitmap_color_depth(png);
    int mismatches = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            const int c = getpixel(png, x, y);
            const uint8_t* s = &screen[(size_t(y) * 800 + x) * 4];
            // PNG loses nothing, so the colours must match exactly. Counting gives one failure
            // message instead of up to 480000.
            if (getr_depth(depth, c) != s[0] || getg_depth(depth, c) != s[1] ||
                getb_depth(depth, c) != s[2])
                mismatches++;
        }
    EXPECT_EQ(mismatches, 0);
    if (depth == 32) { // a capture of the screen is opaque
        // (150, 450) lies in the half-opaque square: its blending must not leave a partial alpha
        // in the saved picture.
        EXPECT_EQ(geta32(getpixel(png, 150, 450)), 255);
    }
    destroy_bitmap(png);
}

TEST(BitmapSave, CaptureFromAnOffsetFillsWhatFits) {
    draw_test_scene();
    Bitmap part(100, 100);
    part.CopyFromScreen(750, 550); // only 50 x 50 of it lies on the screen
    const std::string path = scratch_folder() + "/part.tga";
    ASSERT_TRUE(part.Save(path.c_str()));
    Bitmap again;
    ASSERT_TRUE(again.Load(path.c_str()));
    clear_screen();
    ol::Canvas::Fill(Rgba(0, 0, 255), ol::COLOR_AND_ALPHA);
    again.Blit(0, 0);
    // Pixel (10, 10) of the capture is (760, 560) on the screen, inside the green rectangle of the
    // scene.
    const Pixel captured = read_pixel(10, 10);
    EXPECT_NEAR(captured.r, 20, 2);
    EXPECT_NEAR(captured.g, 210, 2);
    // The captured 50 x 50 pixels are opaque, so the picture has some alpha and the loader keeps
    // the zeros of the rest; with zeros alone it would be drawn opaque.
    EXPECT_TRUE(is_blue(read_pixel(60, 60))) << "off the screen: left transparent";
}

TEST(BitmapSave, SavedPicturesLoadBackWithTheirAlpha) {
    Pixel left = RED, right = BLUE;
    // Only the red half is see-through; the blue half stays opaque and checks that the alphas are
    // not mixed up.
    left.a = 100;
    const std::string src =
        write_scratch_file("alpha-src.tga", make_tga(8, 4, 32, two_halves(8, 4, left, right)));
    Bitmap picture;
    ASSERT_TRUE(picture.Load(src.c_str()));
    for (const char* name : {"/copy.tga", "/copy.png", "/copy.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch_folder() + name;
        ASSERT_TRUE(picture.Save(path.c_str()));
        if (std::string(name) == "/copy.png") {
            BITMAP* png = load_png(path.c_str(), nullptr);
            ASSERT_NE(png, nullptr);
            // The colour must be stored at its full 255, not scaled down by the alpha of 100.
            EXPECT_EQ(getr_depth(bitmap_color_depth(png), getpixel(png, 0, 0)), 255);
            if (bitmap_color_depth(png) == 32) {
                EXPECT_EQ(geta32(getpixel(png, 0, 0)), 100);
            }
            destroy_bitmap(png);
            // The PNG has been checked through Allegro, so the kit's loader and the blit below are
            // left to the TGA and the BMP.
            continue;
        }
        Bitmap again;
        ASSERT_TRUE(again.Load(path.c_str()));
        ol::Canvas::Fill(Rgba(0, 255, 0), ol::COLOR_AND_ALPHA);
        again.Blit(0, 0);
        const Pixel p = read_pixel(1, 1);
        if (std::string(name) == "/copy.tga") { // keeps alpha 100
            // Alpha 100 over green gives red 100 and green 255 - 100 = 155.
            EXPECT_NEAR(p.r, 100, 3);
            EXPECT_NEAR(p.g, 155, 3);
        } else {
            // The BMP comes back without its alpha of 100 and is drawn fully opaque.
            EXPECT_TRUE(is_red(p));
        }
        EXPECT_TRUE(is_blue(read_pixel(5, 1)));
    }
}

TEST(BitmapSave, UnwritableOrEmptyFailsWithoutHarm) {
    Bitmap shot(10, 10);
    EXPECT_FALSE(shot.Save("/no/such/folder/shot.png"));
    // The file's ending chooses the format, so an unknown one has to fail even though the folder
    // can be written to.
    EXPECT_FALSE(shot.Save((scratch_folder() + "/shot.xyz").c_str()));
    Bitmap empty;
    EXPECT_FALSE(empty.Save((scratch_folder() + "/empty.png").c_str()));
    // A picture without a size must take a capture and an unload as no-ops and stay at width 0.
    empty.CopyFromScreen(0, 0);
    empty.UnloadFromGPU();
    EXPECT_EQ(empty.Width(), 0);
}

TEST(BitmapSave, UnloadedFromTheGpuItDrawsNothing) {
    const std::string path =
        write_scratch_file("u.tga", make_tga(8, 8, 24, two_halves(8, 8, RED, RED)));
    Bitmap picture;
    ASSERT_TRUE(picture.Load(path.c_str()));
    // Both halves are red, so anything still drawn after this would show at (2, 2).
    picture.UnloadFromGPU();
    clear_screen();
    picture.Blit(0, 0);
    EXPECT_TRUE(is_black(read_pixel(2, 2)));
}
