// Asks windows to close as a window manager does when its close button is pressed: a
// ClientMessage of type WM_PROTOCOLS carrying WM_DELETE_WINDOW, sent to each top-level window
// that lists WM_DELETE_WINDOW among its WM_PROTOCOLS. Without a window manager (Xvfb) the
// top-level windows are the root window's children.
//
// Usage: send_close_request [WINDOW_ID...]   (display from DISPLAY)
// With no ids every such window is asked. Prints the id of each window asked.
// Exit status: 0 when at least one window was asked, 1 when none takes the request, 2 when the
// display cannot be opened.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

static bool takes_delete_window(Display* dpy, Window w, Atom delete_window) {
    Atom* protocols = nullptr;
    int n = 0;
    if (!XGetWMProtocols(dpy, w, &protocols, &n))
        return false;
    bool found = false;
    for (int i = 0; i < n; i++)
        found = found || protocols[i] == delete_window;
    XFree(protocols);
    return found;
}

int main(int argc, char** argv) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "send_close_request: cannot open display\n");
        return 2;
    }
    const Atom wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);

    std::vector<Window> candidates;
    if (argc > 1) {
        for (int i = 1; i < argc; i++)
            candidates.push_back((Window)std::strtoul(argv[i], nullptr, 0));
    } else {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &n)) {
            candidates.assign(children, children + n);
            if (children)
                XFree(children);
        }
    }

    int asked = 0;
    for (Window w : candidates) {
        if (!takes_delete_window(dpy, w, delete_window))
            continue;
        XEvent ev = {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = wm_protocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = (long)delete_window;
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &ev);
        std::printf("%lu\n", (unsigned long)w);
        asked++;
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return asked > 0 ? 0 : 1;
}
