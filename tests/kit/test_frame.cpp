// The frame in a window that is not its size: the flip shows it in the centred box with black
// bars; the pointer reads through the same box; a new size is seen before a frame is drawn.
#include <gtest/gtest.h>

#include "fresh_game.h"
#include "kit_support.h"

#include "kit/focus.h"
#include "kit/x_events.h"
#include "render/scene.h"

#include <allegro.h>
#include <alleggl.h>
#include <xalleg.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace {

// What the window shows at window pixel (x, y), as the X server holds it (a TrueColor 24-bit
// visual: 0xRRGGBB).
Pixel shown_pixel(int x, int y) {
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (display == nullptr)
        return Pixel{-1, -1, -1, -1};
    XImage* image = XGetImage(display, _xwin.window, x, y, 1, 1, AllPlanes, ZPixmap);
    Pixel p{-1, -1, -1, -1};
    if (image != nullptr) {
        const unsigned long v = XGetPixel(image, 0, 0);
        p = Pixel{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), 255};
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return p;
}

class FrameInWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { load_play_screen_assets(); }
    void SetUp() override {
        fresh_game();
        const ol::Rgba blue(0, 0, 255, 255);
        player.set_colors(blue, blue);
        enemy.set_colors(blue, blue);
    }
    // Whatever happened, the window goes back to the frame's size for the tests after.
    void TearDown() override { resize_window(800, 600); }
};

// 640 x 400 is wider than 4:3: the frame fills the height (533 x 400) between bars 53 and 54
// pixels wide. The frame drawn for the test: a red left half and a green right half.
TEST_F(FrameInWindow, FlipShowsTheFrameInTheBoxWithBlackBars) {
    ASSERT_TRUE(resize_window(640, 400));
    const ol::FrameBox box = ol::Frame::Box();
    EXPECT_EQ(box.x, 53);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.w, 533);
    EXPECT_EQ(box.h, 400);

    ol::Canvas::Fill(ol::Rgba(0, 255, 0, 255), ol::COLOR_AND_ALPHA);
    ol::GfxRend::Rect(0, 0, 400, 600, ol::Rgba(255, 0, 0, 255));
    ol::Canvas::Refresh();
    glFinish(); // the flip has reached the window
    struct Case {
        int x, y, r, g, b;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},       {52, 200, 0, 0, 0},    {586, 200, 0, 0, 0},   {639, 399, 0, 0, 0},
        {54, 0, 255, 0, 0},    {200, 200, 255, 0, 0}, {316, 399, 255, 0, 0}, {322, 0, 0, 255, 0},
        {500, 200, 0, 255, 0}, {585, 399, 0, 255, 0},
    };
    for (const Case& c : cases) {
        const Pixel p = shown_pixel(c.x, c.y);
        EXPECT_NEAR(p.r, c.r, 2) << c.x << "," << c.y;
        EXPECT_NEAR(p.g, c.g, 2) << c.x << "," << c.y;
        EXPECT_NEAR(p.b, c.b, 2) << c.x << "," << c.y;
    }
}

// The pointer in the window reads in frame pixels through the box; over a bar, the nearest
// edge. Allegro keeps the mouse within its range, which follows the window's size.
TEST_F(FrameInWindow, PointerReadsThroughTheBox) {
    ASSERT_TRUE(resize_window(640, 400));
    struct Case {
        int wx, wy, fx, fy;
    };
    const Case cases[] = {
        {53, 0, 0, 0},     {585, 399, 799, 599}, {320, 200, 401, 300},
        {10, 100, 0, 150}, {639, 0, 799, 0},
    };
    const int saved_x = mouse_x, saved_y = mouse_y;
    for (const Case& c : cases) {
        mouse_x = c.wx, mouse_y = c.wy;
        int fx = -1, fy = -1;
        ol::Frame::Mouse(&fx, &fy);
        EXPECT_EQ(fx, c.fx) << c.wx << "," << c.wy;
        EXPECT_EQ(fy, c.fy) << c.wx << "," << c.wy;
    }
    mouse_x = saved_x, mouse_y = saved_y;
}

} // namespace

namespace {

// A waiting screen flips only when asked to: a window made larger (full screen given by the
// window manager) asks for the frame to be drawn again into its new box, with no flip between.
// The Expose that X sends for the grown window comes on Allegro's connection, the new size on
// the kit's own, in either order: the size alone must ask, for a few looks and then no more.
TEST_F(FrameInWindow, NewSizeAsksForARedrawWithoutAFlip) {
    ol::WindowEvents::TakeRedrawRequest(); // whatever was asked before
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    ASSERT_NE(display, nullptr);
    XResizeWindow(display, _xwin.window, 640, 400);
    XSync(display, False);
    XCloseDisplay(display);
    bool asked = false;
    for (int i = 0; i < 300 && !asked; i++) {
        asked = ol::WindowEvents::TakeRedrawRequest();
        if (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(asked) << "the new size never asked for the screen to be drawn again";
    EXPECT_EQ(ol::Frame::WindowWidth(), 640);
    EXPECT_EQ(ol::Frame::WindowHeight(), 400);
    // A few looks more draw it again (the first drawing may still go to the old buffers), then
    // the one size change asks no more.
    int more = 0;
    while (more < 10 && ol::WindowEvents::TakeRedrawRequest())
        more++;
    EXPECT_LE(more, 3) << "one size change keeps asking";
}

// The frame that finds the new size may be drawn into the window's old buffers, which may not
// survive the new size: a waiting screen, which flips once, must draw itself again.
TEST_F(FrameInWindow, FrameThatFindsANewSizeAsksForARedraw) {
    ol::WindowEvents::TakeRedrawRequest();
    ASSERT_TRUE(resize_window(640, 400)); // frames until the kit has seen the size
    EXPECT_TRUE(ol::WindowEvents::TakeRedrawRequest());
}

// A window minimised (unmapped) reads as the focus gone, whatever Allegro is told: openbox
// minimises a full-screen window without a focus change the game's window hears of.
TEST_F(FrameInWindow, UnmappedWindowReadsAsFocusGone) {
    const int saved = ol::WindowFocus::latest.load();
    ol::WindowFocus::latest.store(ol::WindowFocus::IN);
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    ASSERT_NE(display, nullptr);
    XUnmapWindow(display, _xwin.window);
    XSync(display, False);
    for (int i = 0; i < 300 && ol::WindowFocus::Latest() != ol::WindowFocus::OUT; i++) {
        clear_screen(); // a frame's start reads what the window system has told
        ol::Canvas::Refresh();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ol::WindowFocus::Latest(), ol::WindowFocus::OUT);
    XMapWindow(display, _xwin.window);
    XSync(display, False);
    XCloseDisplay(display);
    ol::WindowFocus::latest.store(saved);
}

} // namespace
