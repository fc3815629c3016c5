// Tells whether another client holds the keyboard or the pointer grabbed: tries to grab each
// on the root window and lets go at once.
//
// Usage: grab_probe   (display from DISPLAY)
// Prints "keyboard free|held" and "pointer free|held", one line each.
// Exit status: 0 when both are free, 1 when either is held, 2 when the display cannot be opened.
#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "grab_probe: cannot open display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(dpy);
    const int keyboard = XGrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
        XUngrabKeyboard(dpy, CurrentTime);
    const int pointer = XGrabPointer(dpy, root, False, ButtonPressMask, GrabModeAsync,
                                     GrabModeAsync, None, None, CurrentTime);
    if (pointer == GrabSuccess)
        XUngrabPointer(dpy, CurrentTime);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    std::printf("keyboard %s\npointer %s\n", keyboard == GrabSuccess ? "free" : "held",
                pointer == GrabSuccess ? "free" : "held");
    return keyboard == GrabSuccess && pointer == GrabSuccess ? 0 : 1;
}
