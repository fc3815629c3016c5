// A mouse press whose moment is known: presses a button through XTest, holds it and lets go,
// and prints the monotonic clock (CLOCK_MONOTONIC, nanoseconds) at which the press was sent, for
// the benchmarks that time what the game does after a press (xdotool's own start, some
// milliseconds, stays out of it).
//
// Usage: press_timer BUTTON HOLD_MS   (display from DISPLAY)
// Prints: SENT_NS SYNCED_NS (the press sent; the X server's answer to a round trip after it,
// by when it had surely taken the press). Exit status: 0, 2 when the display or XTest is
// missing, 1 on bad arguments.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

static long long monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: press_timer BUTTON HOLD_MS\n");
        return 1;
    }
    const int button = std::atoi(argv[1]);
    const long hold_ms = std::atol(argv[2]);
    if (button < 1 || button > 5 || hold_ms < 0) {
        std::fprintf(stderr, "press_timer: a button 1-5 and a hold in ms\n");
        return 1;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "press_timer: cannot open the display\n");
        return 2;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "press_timer: the server has no XTest\n");
        return 2;
    }
    XSync(dpy, False); // the connection idle: the press goes out alone
    const long long sent = monotonic_ns();
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XFlush(dpy);
    XSync(dpy, False);
    const long long synced = monotonic_ns();
    const timespec hold{hold_ms / 1000, (hold_ms % 1000) * 1000000L};
    nanosleep(&hold, nullptr);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    std::printf("%lld %lld\n", sent, synced);
    return 0;
}
