// Where the game shows its frame on the screen: the box the kit fits into the game's window
// (ol::Frame::Fit, the rule the game itself follows), at the window's place on the screen.
//
// Usage: frame_box WINDOW_ID FRAME_WIDTH FRAME_HEIGHT   (display from DISPLAY)
// Prints "x y w h" in screen pixels. Exit status: 0, or 2 when the display or the window
// cannot be read.
#include "kit/frame.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

static int no_window(Display*, XErrorEvent*) {
    std::fprintf(stderr, "frame_box: no such window\n");
    std::exit(2);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: frame_box WINDOW_ID FRAME_WIDTH FRAME_HEIGHT\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "frame_box: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(no_window);
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    const ol::FrameBox box =
        ol::Frame::Fit(a.width, a.height, std::atoi(argv[2]), std::atoi(argv[3]));
    std::printf("%d %d %d %d\n", x + box.x, y + box.y, box.w, box.h);
    XCloseDisplay(dpy);
    return 0;
}
