// Pings a window as a window manager does (_NET_WM_PING): a ClientMessage of type WM_PROTOCOLS
// carrying _NET_WM_PING, a timestamp and the window, sent to the window itself; the client
// answers by sending the message back to the root window, where this tool listens
// (SubstructureNotifyMask) for a copy with the same timestamp and window.
//
// Usage: send_ping WINDOW_ID TIMEOUT_MS   (display from DISPLAY)
// Prints the milliseconds the answer took. Exit status: 0 answered within the timeout, 1 not,
// 2 on a bad argument or when the display cannot be opened.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: send_ping WINDOW_ID TIMEOUT_MS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const long timeout_ms = std::strtol(argv[2], nullptr, 10);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy || window == 0 || timeout_ms <= 0)
        return 2;
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    const Atom wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    static const long stamp = 0x4b6c7600L + (std::rand() & 0xff); // the answer must carry it

    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wm_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = long(window);
    const auto start = std::chrono::steady_clock::now();
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XFlush(dpy);

    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent reply;
            XNextEvent(dpy, &reply);
            if (reply.type == ClientMessage && reply.xclient.message_type == wm_protocols &&
                reply.xclient.data.l[0] == long(ping) && reply.xclient.data.l[1] == stamp &&
                reply.xclient.data.l[2] == long(window)) {
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                std::printf("%.1f\n", ms);
                XCloseDisplay(dpy);
                return 0;
            }
        }
        const long left =
            timeout_ms -
            long(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
        if (left <= 0)
            break;
        pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
    std::printf("no answer within %ld ms\n", timeout_ms);
    XCloseDisplay(dpy);
    return 1;
}
