// Lines, rectangles and clearing, checked pixel by pixel on the back buffer.
#include <gtest/gtest.h>

#include "kit_support.h"

#include <allegro.h>
#include <alleggl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

using ol::GfxRend;
using ol::Rgba;

// The two limits leave a gap, 61 to 199, for pixels that smoothing lights only in part. A check
// against FULL alone lets a neighbouring pixel carry some of that light, while a check against
// DARK does not.
static const int FULL = 200; // a channel at least this bright counts as lit
static const int DARK = 60;  // at most this counts as untouched by a white shape

TEST(Canvas, FillSetsEveryPixelAndRespectsTheWriteMode) {
    // The float components run from 0 to 1, so 0.2, 0.4 and 0.6 come back as 51, 102 and 153 of
    // 255. The four corners and the middle stand in for the whole screen.
    ol::Canvas::Fill(Rgba(0.2f, 0.4f, 0.6f, 1.0f), ol::COLOR_AND_ALPHA);
    for (auto xy : {std::pair<int, int>{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}}) {
        Pixel p = read_pixel(xy.first, xy.second);
        EXPECT_NEAR(p.r, 51, 1);
        EXPECT_NEAR(p.g, 102, 1);
        EXPECT_NEAR(p.b, 153, 1);
    }
    // Colour only: the colour changes, the alpha stays.
    GLint alpha_bits = 0;
    // A colour buffer without alpha bits cannot hold the alpha written below, so alpha is compared
    // only where there are some.
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    // Alpha starts at 0 because the next fill carries alpha 1: if the colour-only mode let it
    // through, the read would give 255 instead of 0.
    ol::Canvas::Fill(Rgba(1.0f, 1.0f, 1.0f, 0.0f), ol::COLOR_AND_ALPHA);
    ol::Canvas::Fill(Rgba(0.0f, 1.0f, 0.0f, 1.0f), ol::COLOR_ONLY);
    Pixel p = read_pixel(10, 10);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    if (alpha_bits > 0) {
        EXPECT_EQ(p.a, 0);
    }
    // This fill must reach the alpha again, from 0 to 255, which shows that the colour-only mode
    // does not stick to the fill after it.
    ol::Canvas::Fill(Rgba::BLACK, ol::COLOR_AND_ALPHA);
    p = read_pixel(10, 10);
    EXPECT_EQ(p.g, 0);
    if (alpha_bits > 0) {
        EXPECT_EQ(p.a, 255);
    }
}

TEST(GfxRend, OnePixelLineLightsItsRowOverItsSpan) {
    clear_screen();
    GfxRend::Line(100, 75, 700, 75, Rgba::WHITE, 1.0f);
    // The end pixels, 100 and 700, are left out, since a smoothed line may cover them only in
    // part. The rows above and below need only stay under FULL for the same reason.
    for (int x = 101; x < 700; x++) {
        ASSERT_GE(read_pixel(x, 75).r, FULL) << "x " << x;
        ASSERT_LT(read_pixel(x, 74).r, FULL) << "x " << x;
        ASSERT_LT(read_pixel(x, 76).r, FULL) << "x " << x;
    }
    EXPECT_LE(read_pixel(90, 75).r, DARK);
    EXPECT_LE(read_pixel(710, 75).r, DARK);
}

TEST(GfxRend, VerticalAndWideLines) {
    clear_screen();
    GfxRend::Line(50, 100, 50, 300, Rgba::WHITE, 1.0f);
    for (int y = 101; y < 300; y++)
        ASSERT_GE(read_pixel(50, y).r, FULL) << "y " << y;
    // Two columns off the centre must be dark. Columns 49 and 51 are not checked, as smoothing may
    // spread some light there.
    EXPECT_LE(read_pixel(48, 200).r, DARK);
    EXPECT_LE(read_pixel(52, 200).r, DARK);

    // Three pixels wide: the rows either side of the centre row are lit too, none further.
    GfxRend::Line(200, 400, 600, 400, Rgba::WHITE, 3.0f);
    for (int y : {399, 400, 401})
        EXPECT_GE(read_pixel(400, y).r, FULL) << "y " << y;
    EXPECT_LE(read_pixel(400, 397).r, DARK);
    EXPECT_LE(read_pixel(400, 403).r, DARK);
    // A later one-pixel line is one pixel wide again.
    GfxRend::Line(200, 500, 600, 500, Rgba::WHITE, 1.0f);
    EXPECT_LT(read_pixel(400, 498).r, DARK);
    EXPECT_LT(read_pixel(400, 502).r, DARK);
}

// The pixels in and around a rectangle's edges.
struct Box {
    // The top left pixel and the size in pixels, so the last pixel covered is (x + w - 1, y + h -
    // 1): the first box below ends at (39, 59).
    int x, y, w, h;
};

TEST(GfxRend, RectCoversExactlyItsPixels) {
    // An ordinary box, a single pixel, a strip down the full height of the left side, and a box
    // that ends exactly in the bottom right corner of the screen.
    for (Box b :
         {Box{10, 20, 30, 40}, Box{300, 200, 1, 1}, Box{0, 0, 5, 600}, Box{790, 590, 10, 10}}) {
        clear_screen();
        GfxRend::Rect(float(b.x), float(b.y), float(b.w), float(b.h), Rgba::WHITE);
        SCOPED_TRACE(testing::Message() << b.x << "," << b.y << " " << b.w << "x" << b.h);
        EXPECT_EQ(read_pixel(b.x, b.y).r, 255);
        EXPECT_EQ(read_pixel(b.x + b.w - 1, b.y + b.h - 1).r, 255);
        // A neighbour is read only if it lies on the screen. The 5 x 600 strip at (0, 0) has just
        // its right one, at x 5; the box at (790, 590) has just its left and upper ones.
        if (b.x > 0) {
            EXPECT_EQ(read_pixel(b.x - 1, b.y).r, 0);
        }
        if (b.y > 0) {
            EXPECT_EQ(read_pixel(b.x, b.y - 1).r, 0);
        }
        if (b.x + b.w < 800) {
            EXPECT_EQ(read_pixel(b.x + b.w, b.y).r, 0);
        }
        if (b.y + b.h < 600) {
            EXPECT_EQ(read_pixel(b.x, b.y + b.h).r, 0);
        }
    }
}

TEST(GfxRend, RectBlendsByAlpha) {
    clear_screen();
    // Half of 255 over black is 127.5, hence 128 with a little room for rounding.
    GfxRend::Rect(100, 100, 50, 50, Rgba(1.0f, 0.0f, 0.0f, 0.5f));
    Pixel p = read_pixel(120, 120);
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_EQ(p.g, 0);
    // Red is what tells here: an opaque green would bring it down to 0.
    GfxRend::Rect(100, 100, 50, 50, Rgba(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(read_pixel(120, 120).r, 128, 2) << "a fully transparent colour changes nothing";
}

TEST(GfxRend, RectOutlineDrawsOutsideAndLeavesTheInside) {
    // The ground is grey and not black, so that a dark pixel drawn by mistake on the inside shows
    // up as well as a bright one.
    const Pixel grey{40, 40, 40, 255};
    for (int lw : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "line width " << lw);
        ol::Canvas::Fill(Rgba(grey.r, grey.g, grey.b, 255), ol::COLOR_AND_ALPHA);
        const int x = 200, y = 150, w = 100, h = 60;
        // The rectangle given is the inside, and the bands lie around it. With line width 3 the
        // inside is x 200 to 299 and y 150 to 209; the bands take columns 197 to 199 and 300 to
        // 302, and rows 147 to 149 and 210 to 212.
        GfxRend::RectOutline(x, y, w, h, Rgba::WHITE, float(lw));
        // Corners of every band, including the four outer corners.
        for (auto xy : {std::pair<int, int>{x - lw, y - lw},
                        {x + w + lw - 1, y - lw},
                        {x - lw, y + h + lw - 1},
                        {x + w + lw - 1, y + h + lw - 1},
                        {x - 1, y},
                        {x - lw, y + h - 1},
                        {x + w, y},
                        {x + w + lw - 1, y + h - 1},
                        {x + w / 2, y - 1},
                        {x + w / 2, y + h}})
            EXPECT_EQ(read_pixel(xy.first, xy.second).r, 255) << xy.first << "," << xy.second;
        // The inside, right along its edges, is untouched.
        for (int i = 0; i < w; i++) {
            ASSERT_EQ(read_pixel(x + i, y).r, grey.r) << "top inside edge x " << x + i;
            ASSERT_EQ(read_pixel(x + i, y + h - 1).r, grey.r) << "bottom inside edge";
        }
        for (int j = 0; j < h; j++) {
            ASSERT_EQ(read_pixel(x, y + j).r, grey.r) << "left inside edge y " << y + j;
            ASSERT_EQ(read_pixel(x + w - 1, y + j).r, grey.r) << "right inside edge";
        }
        // Nothing beyond the bands.
        EXPECT_EQ(read_pixel(x - lw - 1, y).r, grey.r);
        // The right and bottom bands end one pixel before x + w + lw and y + h + lw, so these are
        // the first pixels outside: column 303 and row 213 at width 3.
        EXPECT_EQ(read_pixel(x + w + lw, y).r, grey.r);
        EXPECT_EQ(read_pixel(x, y - lw - 1).r, grey.r);
        EXPECT_EQ(read_pixel(x, y + h + lw).r, grey.r);
    }
}

TEST(GfxRend, RectGradientTakesCornerColoursInOrder) {
    clear_screen();
    // The order is clockwise from the top left: top left, top right, bottom right, bottom left.
    // Swapping the last two would exchange blue and white in the checks below.
    const Rgba corners[4] = {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255),
                             Rgba(255, 255, 255)};
    GfxRend::RectGradient(100, 100, 200, 100, corners);
    Pixel tl = read_pixel(100, 100), tr = read_pixel(299, 100), br = read_pixel(299, 199),
          bl = read_pixel(100, 199);
    EXPECT_GT(tl.r, 240);
    EXPECT_LT(tl.g, 20);
    EXPECT_GT(tr.g, 240);
    EXPECT_LT(tr.r, 20);
    EXPECT_GT(br.b, 240);
    EXPECT_LT(br.g, 20);
    EXPECT_GT(bl.r, 240);
    EXPECT_GT(bl.g, 240);
    EXPECT_GT(bl.b, 240);
    // Smooth in between: along the top edge red falls steadily as green rises.
    int last_red = 256;
    // The start value of 256 is above any channel value, so the first sample passes and sets the
    // mark for the next. Equal neighbours are allowed; only a rise in red fails.
    for (int x = 100; x < 300; x += 20) {
        Pixel p = read_pixel(x, 100);
        EXPECT_LE(p.r, last_red);
        last_red = p.r;
    }
    Pixel mid = read_pixel(200, 100);
    EXPECT_NEAR(mid.r, 128, 10);
    EXPECT_NEAR(mid.g, 128, 10);

    // Vertical fade to transparent, as the game draws it: top opaque, bottom nearly gone.
    clear_screen();
    // By the clockwise order the first two colours are the top edge and the last two the bottom.
    // Row 399 has its centre half a pixel above the lower edge, where about 0.5% of the white is
    // left.
    const Rgba fade[4] = {Rgba::WHITE, Rgba::WHITE, Rgba::INVISIBLE, Rgba::INVISIBLE};
    GfxRend::RectGradient(400, 300, 100, 100, fade);
    EXPECT_GT(read_pixel(450, 300).r, 240);
    EXPECT_LT(read_pixel(450, 399).r, 10);
}

// A line as OpenGL's own smoothed line draws it, for comparison with the kit's drawing.
static void smoothed_gl_line(float x1, float y1, float x2, float y2, Rgba c, float width) {
    // Drawing the kit may still hold has to go out first, so that it lands beneath this line and
    // is not drawn under the state set below.
    ol::Canvas::Flush();
    // Saves the enable flags, the line width and the current colour, which glPopAttrib puts back,
    // so the kit's next drawing finds its state as it left it. Blending is not switched on here:
    // the smoothed edges rely on the screen having it on already.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(width);
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_LINES);
    // A whole coordinate names a pixel, whose centre lies half a pixel further on: row 75 is drawn
    // along y 75.5.
    glVertex2f(x1 + 0.5f, y1 + 0.5f);
    glVertex2f(x2 + 0.5f, y2 + 0.5f);
    glEnd();
    glPopAttrib();
}

// The colour comes last here, while both drawing functions are called with the colour and the
// width in their own order; the lists below are filled by position.
struct LineCase {
    float x1, y1, x2, y2, width;
    Rgba color;
};

// A frame's worth of lines along x and y: the arena's three-line bands at whole and
// fractional positions (overlapping, as the far face's do) and translucent ones across them,
// both directions, short ones (down to under a pixel), wide ones, some hanging off the screen,
// and a band with a slanted line between its lines.
static std::vector<LineCase> frame_of_lines() {
    const Rgba magenta(180, 0, 144), blue(0, 81, 173), translucent(1.0f, 0.8f, 0.2f, 0.6f);
    std::vector<LineCase> lines;
    const float fractions[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.3f, 0.58f};
    for (int i = 0; i < 6; i++) {
        // Even bands have their lines one pixel apart. Odd ones have them 0.42 apart, so that all
        // three share pixels and blend over each other: for i = 1 the rows are 50.25, 49.83 and
        // 49.41.
        const float f = fractions[i], step = i % 2 ? 0.42f : 1.0f;
        const float top = 20.0f + 30 * i + f, left = 420.0f + 25 * i + f;
        for (int k = 0; k < 3; k++)
            lines.push_back({100.0f + f, top - k * step, 380.0f - f, top - k * step, 1, magenta});
        for (int k = 0; k < 3; k++)
            lines.push_back({left + k * step, 590.0f - f, left + k * step, 230.0f + f, 1, blue});
        // A translucent band across the ones before it.
        const float x = 90.0f + 60 * i + f;
        // Later rounds draw over these lines too: the band at x 150.25 from i = 1 lies over the
        // rows near 20 and 50 and under those near 80. The result therefore depends on the lines
        // being drawn in list order.
        for (int k = 0; k < 3; k++)
            lines.push_back({x + k * step, 10.0f, x + k * step, 240.0f, 1, translucent});
    }
    // The slanted magenta line crosses the white ones at y 20.3 and 21.3 and stands between them
    // in the list, so it must come out over the first and under the second. Drawing that put off
    // slanted lines, or brought them forward, would change the crossings.
    const LineCase others[] = {
        {30.5f, 250.25f, 31.75f, 250.25f, 1, Rgba::WHITE},
        {40.2f, 260, 43.2f, 260, 1, Rgba::WHITE},
        {50.6f, 270.6f, 50.6f, 272.1f, 1, Rgba::WHITE},
        {60, 280, 60, 300, 1, Rgba::WHITE},
        {120.3f, 50.3f, 121.3f, 50.3f, 1, Rgba::WHITE},
        {130.3f, 50.8f, 130.3f, 51.8f, 1, Rgba::WHITE},
        {140.3f, 50.3f, 140.7f, 50.3f, 1, Rgba::WHITE},
        {100.3f, 300.3f, 350.3f, 300.3f, 3, Rgba::WHITE},
        {100, 320, 350, 320, 2, magenta},
        {100.3f, 340.7f, 350.7f, 340.7f, 2.5f, translucent},
        {380.2f, 300, 380.2f, 580, 3, blue},
        {600.3f, 20.3f, 700.3f, 20.3f, 1, Rgba::WHITE},
        {650.0f, 10.0f, 660.0f, 40.0f, 1, magenta},
        {600.3f, 21.3f, 700.3f, 21.3f, 1, Rgba::WHITE},
        {-40.5f, 400.5f, 200.5f, 400.5f, 1, Rgba::WHITE},
        {790.4f, 410, 900, 410, 1, Rgba::WHITE},
        {200.5f, 590.5f, 200.5f, 650, 1, translucent},
        {150.25f, 450, 150.25f, 520, 1, translucent},
    };
    lines.insert(lines.end(), std::begin(others), std::end(others));
    return lines;
}

TEST(GfxRend, LinesAlongXAndYLookAsSmoothedLines) {
    const std::vector<LineCase> lines = frame_of_lines();
    clear_screen();
    for (const LineCase& l : lines)
        smoothed_gl_line(l.x1, l.y1, l.x2, l.y2, l.color, l.width);
    // Both drawings use the same back buffer, so the first has to be read before the screen is
    // cleared for the second.
    const std::vector<uint8_t> smoothed = read_screen();
    clear_screen();
    for (const LineCase& l : lines)
        GfxRend::Line(l.x1, l.y1, l.x2, l.y2, l.color, l.width);
    const std::vector<uint8_t> kit = read_screen();

    // Over the pixels either drawing touched.
    long touched = 0, total_difference[3] = {0, 0, 0};
    int worst = 0;
    for (size_t i = 0; i < kit.size(); i += 4) {
        // Pixels black in both pictures are skipped; counting the empty ground would thin out the
        // mean and hide real differences. Alpha is left out of the comparison.
        if (!(kit[i] | kit[i + 1] | kit[i + 2] | smoothed[i] | smoothed[i + 1] | smoothed[i + 2]))
            continue;
        touched++;
        for (int c = 0; c < 3; c++) {
            const int d = std::abs(int(kit[i + c]) - int(smoothed[i + c]));
            total_difference[c] += d;
            worst = std::max(worst, d);
        }
    }
    // Two empty pictures would agree perfectly, so a good number of touched pixels is required
    // first. It also keeps the divisions below from dividing by zero.
    ASSERT_GT(touched, 10000);
    for (int c = 0; c < 3; c++)
        EXPECT_LE(double(total_difference[c]) / double(touched), 1.0) << "channel " << c;
    // The mean catches a slight shift over all the lines; this limit catches a single bad pixel,
    // which the mean over more than 10000 would swallow.
    EXPECT_LE(worst, 2) << "largest difference of one channel at one pixel";
    printf("lines as quads vs smoothed: %ld pixels, mean difference %.3f %.3f %.3f, largest %d\n",
           touched, double(total_difference[0]) / touched, double(total_difference[1]) / touched,
           double(total_difference[2]) / touched, worst);
}

TEST(Setup, ScreenIsA2DBlendedSmoothedOne) {
    // Still so after drawing with other line widths.
    clear_screen();
    // Both calls use a width other than 1 and the state is read only afterwards, so a flag changed
    // by drawing and not put back would show.
    GfxRend::Line(0, 0, 10, 10, Rgba::WHITE, 5.0f);
    GfxRend::RectOutline(20, 20, 10, 10, Rgba::WHITE, 2.0f);
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND),
              smooth = glIsEnabled(GL_LINE_SMOOTH);
    EXPECT_FALSE(depth);
    EXPECT_TRUE(blend);
    EXPECT_TRUE(smooth);
    // The pixel positions in these tests, such as 799 and 599 for the last column and row, count
    // on this size.
    EXPECT_EQ(SCREEN_W, 800);
    EXPECT_EQ(SCREEN_H, 600);
    EXPECT_TRUE(ol::Setup::IsScreenOpen());
}
