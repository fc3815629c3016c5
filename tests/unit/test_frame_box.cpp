// The frame's box in windows of several shapes, and the window's pixels mapped back into the
// frame through it: the bars read as the nearest edge, the corners land on the frame's corners.
#include <gtest/gtest.h>

#include "kit/frame.h"

#include <string>

namespace {

const int frame_w = 800, frame_h = 600;

TEST(FrameBox, FitsEveryShapeCentredWithTheFramesShape) {
    struct Case {
        int w, h;
        ol::FrameBox box;
    };
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}},       // the frame's size: the identity
        {1024, 768, {0, 0, 1024, 768}},     // 4:3, 1.28 times
        {1920, 1080, {240, 0, 1440, 1080}}, // wide: bars left and right
        {3840, 2160, {480, 0, 2880, 2160}}, // wide, 3.6 times
        {1280, 1024, {0, 32, 1280, 960}},   // 5:4, taller: bars above and below
        {1600, 1200, {0, 0, 1600, 1200}},   // twice
        {801, 601, {0, 0, 801, 601}},       // odd: 601 * 4 / 3 = 801.3 rounds to 801
        {1001, 600, {100, 0, 800, 600}},    // odd bar width: the extra pixel on the right
        {799, 1000, {0, 200, 799, 599}},    // narrow: 599.25 rounds to 599
        {3, 2, {0, 0, 3, 2}},               // tiny: 2.25 rounds to 2
        {1, 1, {0, 0, 1, 1}},               // never less than a pixel
        {0, 0, {0, 0, 1, 1}},               // a window of no size reads as one pixel
    };
    for (const Case& c : cases) {
        const ol::FrameBox b = ol::Frame::Fit(c.w, c.h, frame_w, frame_h);
        EXPECT_EQ(b.x, c.box.x) << c.w << "x" << c.h;
        EXPECT_EQ(b.y, c.box.y) << c.w << "x" << c.h;
        EXPECT_EQ(b.w, c.box.w) << c.w << "x" << c.h;
        EXPECT_EQ(b.h, c.box.h) << c.w << "x" << c.h;
    }
}

TEST(FrameBox, MapsWindowPixelsBackIntoTheFrame) {
    struct Case {
        int window_w, window_h, wx, wy, fx, fy;
    };
    const Case cases[] = {
        {800, 600, 0, 0, 0, 0}, // the identity maps every pixel to itself
        {800, 600, 799, 599, 799, 599},
        {800, 600, 123, 456, 123, 456},
        {1920, 1080, 240, 0, 0, 0},         // the box's corners are the frame's
        {1920, 1080, 1679, 1079, 799, 599}, // (240 + 1440 - 1, 1080 - 1)
        {1920, 1080, 960, 540, 400, 300},   // the middle
        {1920, 1080, 0, 540, 0, 300},       // over the left bar: the left edge
        {1920, 1080, 1919, 10, 799, 5},     // over the right bar: the right edge
        {1920, 1080, 239, 1079, 0, 599},    // the last bar pixel beside the corner
        {1280, 1024, 640, 0, 400, 0},       // over the bar above: the top edge
        {1280, 1024, 640, 1023, 400, 599},  // below: the bottom edge
        {1024, 768, 1023, 767, 799, 599},   // 1.28 times
        {1024, 768, 512, 384, 400, 300},
        {1, 1, 0, 0, 400, 300}, // a one-pixel window: the middle of the frame
        {3, 2, 2, 1, 666, 450},
        {800, 600, -50, 700, 0, 599}, // outside the window altogether
    };
    for (const Case& c : cases) {
        const ol::FrameBox b = ol::Frame::Fit(c.window_w, c.window_h, frame_w, frame_h);
        int fx = -1, fy = -1;
        ol::Frame::WindowToFrame(b, frame_w, frame_h, c.wx, c.wy, &fx, &fy);
        EXPECT_EQ(fx, c.fx) << c.window_w << "x" << c.window_h << " at " << c.wx << "," << c.wy;
        EXPECT_EQ(fy, c.fy) << c.window_w << "x" << c.window_h << " at " << c.wx << "," << c.wy;
    }
}

// Where the box is larger than the frame, every frame pixel has a window pixel that maps back
// to it (none is out of the pointer's reach), and the mapping never runs backwards.
TEST(FrameBox, ReachesEveryFramePixelInOrder) {
    for (const int window_w : {1440, 1920, 2560, 3840}) {
        const ol::FrameBox b = ol::Frame::Fit(window_w, window_w * 9 / 16, frame_w, frame_h);
        int last = -1, reached = 0;
        for (int wx = 0; wx < window_w; wx++) {
            int fx = 0, fy = 0;
            ol::Frame::WindowToFrame(b, frame_w, frame_h, wx, b.y, &fx, &fy);
            ASSERT_GE(fx, last) << window_w << " at " << wx;
            if (fx != last)
                reached++;
            last = fx;
        }
        EXPECT_EQ(reached, frame_w) << window_w;
    }
}

// The window's opening size in work areas of several desktops: the largest whole multiple of the
// frame that fits both ways; where not even the frame fits, the largest size of its shape that
// does (drawn below its size).
TEST(FrameBox, WindowOpensAtTheLargestWholeMultipleThatFits) {
    struct Case {
        int area_w, area_h, w, h;
    };
    const Case cases[] = {
        {1920, 1080, 800, 600},   // full HD: twice is 1200 high, too high
        {1920, 1050, 800, 600},   // full HD beside a panel
        {1600, 1200, 1600, 1200}, // exactly twice
        {1599, 1200, 800, 600},   // a pixel short of twice across
        {2560, 1440, 1600, 1200}, // twice
        {3840, 2160, 2400, 1800}, // 4K: three times
        {3840, 2100, 2400, 1800}, // 4K beside a panel
        {7680, 4320, 5600, 4200}, // 8K: seven times, the height decides
        {800, 600, 800, 600},     // the frame's size
        {1024, 560, 747, 560},    // too low: 560 * 4 / 3 = 746.7 rounds to 747
        {799, 1000, 799, 599},    // a pixel too narrow: the full width
        {640, 480, 640, 480},     // a small monitor, 4:3
        {0, 0, 800, 600},         // no work area at all: the frame's own size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area_w) + " x " + std::to_string(c.area_h));
        int w = 0, h = 0;
        ol::Frame::WindowSizeFor(c.area_w, c.area_h, frame_w, frame_h, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

} // namespace
