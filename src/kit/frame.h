// The frame and the window: the game draws a frame of a fixed size (the screen's size as
// Allegro reads it, SCREEN_W x SCREEN_H, in its units); the window may be any size. The frame
// is drawn at the window's own pixels into the largest box of its shape that fits, centred,
// with black bars beside it (or above and below): lines and text come out as sharp as the
// window's pixels allow. The pointer is mapped back through the same box.
#pragma once

namespace ol {

// Where the frame lies in the window, in window pixels (origin top-left, y down).
struct FrameBox {
    int x, y, w, h;
};

class Frame {
  public:
    // The largest box of the frame's shape that fits a window of that size, centred; the
    // identity box when the sizes agree. Never smaller than 1 x 1.
    static FrameBox Fit(int windowWidth, int windowHeight, int frameWidth, int frameHeight);

    // The frame pixel under the window pixel (wx, wy) for a frame of that size shown in the box;
    // a pixel over a bar reads as the nearest edge of the frame.
    static void WindowToFrame(const FrameBox& box, int frameWidth, int frameHeight, int wx, int wy,
                              int* fx, int* fy);

    // The window's size as last seen before drawing (the frame's size before the screen opens).
    static int WindowWidth();
    static int WindowHeight();
    // Where the frame is shown in the window now.
    static FrameBox Box();

    // The pointer in frame pixels: Allegro's mouse_x/mouse_y (window pixels) through Box().
    static void Mouse(int* x, int* y);

    // The size a window opens at in a work area of that size: the largest whole multiple of
    // the frame that fits it, the frame's own size when not even that fits.
    static void WindowSizeFor(int areaWidth, int areaHeight, int frameWidth, int frameHeight,
                              int* width, int* height);

    // Full screen as last asked: SetupScreen's choice at first, then every ToggleFullScreen.
    // Always false where there is no screen.
    static bool IsFullScreen();
    // Full screen becomes a window of the size WindowSizeFor gives the desktop's work area,
    // centred in it, or the window becomes full screen again. Only asked of the window
    // manager (or, with none, done at once); the frame follows the new size before it is
    // next drawn. Does nothing where there is no screen.
    static void ToggleFullScreen();
};

} // namespace ol
