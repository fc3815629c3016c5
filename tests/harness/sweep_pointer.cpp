// Moves the pointer at a steady speed, as a hand sweeping the mouse does: back and forth
// between two columns along one row, an XTest motion event every millisecond, each position
// taken from a monotonic clock (so a late wake-up does not slow the sweep down).
//
// Usage: sweep_pointer X0 X1 Y SPEED SECONDS   (display from DISPLAY; SPEED in pixels a second)
// Exit status: 0 after the sweep, 2 when the display or XTest is missing, 1 on bad arguments.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

static const long step_ns = 1000000; // one motion event per millisecond

static double seconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: sweep_pointer X0 X1 Y SPEED SECONDS\n");
        return 1;
    }
    const int x0 = std::atoi(argv[1]), x1 = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const double speed = std::atof(argv[4]), duration = std::atof(argv[5]);
    if (x0 == x1 || !(speed > 0) || !(duration > 0)) {
        std::fprintf(stderr, "sweep_pointer: two different columns, a speed and a time\n");
        return 1;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "sweep_pointer: cannot open the display\n");
        return 2;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "sweep_pointer: the server has no XTest\n");
        return 2;
    }

    const double leg = std::abs(x1 - x0) / speed; // seconds from one end to the other
    const int direction = x1 > x0 ? 1 : -1;
    timespec start, next;
    clock_gettime(CLOCK_MONOTONIC, &start);
    next = start;
    for (;;) {
        const double t = seconds_since(start);
        if (t >= duration)
            break;
        // A triangle wave: out along the first leg, back along the second.
        const double phase = std::fmod(t, 2 * leg);
        const double along = phase < leg ? phase : 2 * leg - phase;
        const int x = x0 + direction * (int)std::lround(along * speed);
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XFlush(dpy);
        next.tv_nsec += step_ns;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec++;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    XCloseDisplay(dpy);
    return 0;
}
