// The monitors of the X screen and what the game works out from them: the monitor that is the
// game's, the part of it the desktop's docks leave to windows, and the window the game opens
// there. The choices are plain functions of rectangles (tested without an X server); reading the
// monitors from the X server is kit_read_monitors.
#pragma once

#include <vector>

typedef struct _XDisplay Display; // Xlib's

namespace ol {

// A rectangle of the X screen, in root-window pixels (origin top-left, y down); it holds the
// pixels x to x + w - 1 and y to y + h - 1.
struct ScreenRect {
    int x, y, w, h;
};

// The strips of the screen a dock keeps for itself (_NET_WM_STRUT_PARTIAL, in its order): the
// widths at the root window's left and right edges and the heights at its top and bottom, each
// along the span of pixels given (first and last, both held).
struct Strut {
    long left, right, top, bottom;
    long left_start_y, left_end_y, right_start_y, right_end_y;
    long top_start_x, top_end_x, bottom_start_x, bottom_end_x;
};

// What a window manager draws around a window (_NET_FRAME_EXTENTS): its borders' widths, pixels.
struct FrameExtents {
    int left, right, top, bottom;
};

class Monitors {
  public:
    // The monitor that holds the point (the first one, where monitors overlap); the nearest one
    // where none holds it; -1 where there is none.
    static int Under(const std::vector<ScreenRect>& monitors, int x, int y);

    // The monitor the window is on: the one it overlaps most; of those that tie, the one that
    // holds the window's centre (or lies nearest to it), then the lowest index. -1 where there
    // is none.
    static int Choose(const std::vector<ScreenRect>& monitors, const ScreenRect& window);

    // The part of the monitor left to windows: the largest of the work areas the desktop offers
    // per monitor (_GTK_WORKAREAS_D<n>) that lies within it; where none does, the monitor less
    // the docks' strips that lie on it, on a screen of that size. The whole monitor where that
    // would leave nothing.
    static ScreenRect WorkArea(const ScreenRect& monitor, const std::vector<Strut>& struts,
                               const std::vector<ScreenRect>& offered, int screenWidth,
                               int screenHeight);

    // The window the game opens in that work area, with the window manager's borders around it:
    // of the size Frame::WindowSizeFor gives the area less the borders, the window and its
    // borders centred in the area. The window's own rectangle, without the borders.
    static ScreenRect WindowOn(const ScreenRect& area, const FrameExtents& borders, int frameWidth,
                               int frameHeight);
};

// What the X server says of its monitors now.
struct MonitorLayout {
    // RandR's monitors (1.5: active outputs and those made with xrandr --setmonitor alike);
    // Xinerama's screens where RandR has no monitors; the whole screen where neither has any.
    std::vector<ScreenRect> monitors;
    // Each monitor's index among Xinerama's screens (what _NET_WM_FULLSCREEN_MONITORS names),
    // -1 where Xinerama has no screen of its rectangle.
    std::vector<int> xinerama;
    int screen_w = 0, screen_h = 0;
};

// Reads the monitors of that screen. Asks the server a few round trips: never per frame.
void kit_read_monitors(Display* display, int screen, MonitorLayout* layout);

} // namespace ol
