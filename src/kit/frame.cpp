// The frame shown in a window of any size: the box it fills, drawn at the window's own pixels
// (the viewport is the box, the units stay the frame's), the page flip with black bars beside
// the box, full screen as a window the desktop's size, and the pointer mapped back into the
// frame.
#include "frame.h"
#include "focus.h"
#include "kit_internal.h"
#include "setup.h"
#include "x_events.h"

#include <allegro.h>
#include <alleggl.h>
#include <xalleg.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>

namespace ol {

// The frame's size and where it lies in the window; set when the screen opens, then at the
// first look after each change of the window's size (as a frame starts, or a waiting screen asks).
static int frame_w = 0, frame_h = 0;
static int window_w = 0, window_h = 0;
static FrameBox box = {0, 0, 0, 0};

// A connection of our own that hears of the window's size changes (ConfigureNotify): Allegro's
// is read by its event thread all the while. Null when the screen is not open.
static Display* watch_display = nullptr;
static Window watched = None;

// True while drawing is cut to the box (the box is not the whole window).
static bool scissored = false;
// The bars beside the box are black since the last page flip: the whole window was cleared
// black (a software renderer clears a whole buffer far faster than a part of it).
static bool bars_black = false;

// Full screen as last asked of the window manager (frame.h).
static bool full_screen = false;

FrameBox Frame::Fit(int windowWidth, int windowHeight, int frameWidth, int frameHeight) {
    const long long ww = windowWidth < 1 ? 1 : windowWidth;
    const long long wh = windowHeight < 1 ? 1 : windowHeight;
    const long long fw = frameWidth < 1 ? 1 : frameWidth;
    const long long fh = frameHeight < 1 ? 1 : frameHeight;
    FrameBox b;
    if (ww * fh <= wh * fw) { // narrower than the frame: the full width, bars above and below
        b.w = int(ww);
        b.h = int((2 * ww * fh + fw) / (2 * fw)); // rounded to the nearest pixel
    } else {
        b.h = int(wh);
        b.w = int((2 * wh * fw + fh) / (2 * fh));
    }
    if (b.w < 1)
        b.w = 1;
    if (b.h < 1)
        b.h = 1;
    b.x = int(ww - b.w) / 2;
    b.y = int(wh - b.h) / 2;
    return b;
}

// The frame pixel whose span holds the window pixel's centre, within the frame.
static int to_frame(int window_pos, int box_pos, int box_size, int frame_size) {
    const long long twice = 2LL * (window_pos - box_pos) + 1; // the centre, in half pixels
    if (twice < 0 || box_size < 1)
        return 0;
    const long long f = twice * frame_size / (2LL * box_size);
    return f >= frame_size ? frame_size - 1 : int(f);
}

void Frame::WindowToFrame(const FrameBox& b, int frameWidth, int frameHeight, int wx, int wy,
                          int* fx, int* fy) {
    *fx = to_frame(wx, b.x, b.w, frameWidth);
    *fy = to_frame(wy, b.y, b.h, frameHeight);
}

int Frame::WindowWidth() {
    return watch_display != nullptr ? window_w : SCREEN_W;
}

int Frame::WindowHeight() {
    return watch_display != nullptr ? window_h : SCREEN_H;
}

FrameBox Frame::Box() {
    if (watch_display == nullptr)
        return FrameBox{0, 0, SCREEN_W, SCREEN_H};
    return box;
}

void Frame::Mouse(int* x, int* y) {
    const int mx = mouse_x, my = mouse_y;
    if (watch_display == nullptr) { // no screen: nothing to map through
        *x = mx, *y = my;
        return;
    }
    WindowToFrame(box, frame_w, frame_h, mx, my, x, y);
}

void Frame::WindowSizeFor(int areaWidth, int areaHeight, int frameWidth, int frameHeight,
                          int* width, int* height) {
    const int fw = frameWidth < 1 ? 1 : frameWidth;
    const int fh = frameHeight < 1 ? 1 : frameHeight;
    const int across = areaWidth / fw, down = areaHeight / fh;
    int times = across < down ? across : down;
    if (times < 1)
        times = 1;
    *width = fw * times;
    *height = fh * times;
}

bool Frame::IsFullScreen() {
    return watch_display != nullptr && full_screen;
}

// ---------------------------------------------------------------------------------------------
// Drawing into the box

void kit_box_in_buffer(int* x, int* y, int* w, int* h) {
    *x = box.x, *y = window_h - box.y - box.h; // the box's lower edge, counted from the bottom
    *w = box.w, *h = box.h;
}

void kit_draw_into_box() {
    int x, y, w, h;
    kit_box_in_buffer(&x, &y, &w, &h);
    kit_flush();
    glViewport(x, y, w, h);
    scissored = box.x != 0 || box.y != 0 || box.w != window_w || box.h != window_h;
    if (scissored) {
        glScissor(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    const float fw = float(frame_w < 1 ? 1 : frame_w), fh = float(frame_h < 1 ? 1 : frame_h);
    kit_set_scale(float(box.w) / fw, float(box.h) / fh);
}

// Black where the frame does not reach: the bars on either side of the box. Drawing stays cut
// to the box.
static void clear_bars() {
    const bool black = bars_black;
    bars_black = false;
    if (!scissored || black)
        return;
    const int gl_top = window_h - box.y - box.h; // the box's lower edge, counted from the bottom
    kit_clear_color(Rgba::BLACK);
    if (box.x > 0 || box.x + box.w < window_w) { // left and right
        glScissor(0, 0, box.x, window_h);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(box.x + box.w, 0, window_w - box.x - box.w, window_h);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (box.y > 0 || box.y + box.h < window_h) { // above and below
        glScissor(0, 0, window_w, gl_top);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, window_h - box.y, window_w, box.y);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glScissor(box.x, gl_top, box.w, box.h);
}

bool kit_clear_whole_window(bool black) {
    if (!scissored || kit_replaying()) // drawn again for a screenshot: no window, no bars
        return false;
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    if (black)
        bars_black = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The window's size

// True when the window's size has changed since the last look; reads every notification
// queued, never waits. moved is set when the window was configured at all (moved, say). A window
// unmapped (minimised) is noted as the focus gone: a window manager that minimises a full-screen
// window need not tell Allegro's window of a focus change, and the player is away all the same. The
// focus coming back is told by Allegro.
static bool window_resized(bool* moved) {
    bool changed = false;
    *moved = false;
    while (XPending(watch_display) > 0) {
        XEvent event;
        XNextEvent(watch_display, &event);
        if (event.type == UnmapNotify && event.xunmap.window == watched) {
            WindowFocus::latest.store(WindowFocus::OUT);
            WindowFocus::notes.fetch_add(1);
            continue;
        }
        if (event.type != ConfigureNotify || event.xconfigure.window != watched)
            continue;
        *moved = true;
        if (event.xconfigure.width != window_w || event.xconfigure.height != window_h) {
            window_w = event.xconfigure.width;
            window_h = event.xconfigure.height;
            changed = true;
        }
    }
    return changed;
}

// Allegro's X mouse, told of a new range or position, follows the pointer for a while by its
// moves only (a "warped" spell: _xwin.mouse_warped counts it down, 1 would mean for good), warping
// the pointer back to the window's middle and dropping the motion that comes right after a
// warp. After the window has moved and changed size under a still pointer (full screen given or
// taken) mouse_x/mouse_y then lag behind where the pointer is, and the paddle with them. So the
// position is taken from the X server after each change and the spell ended at once: from then on
// Allegro follows the pointer where it is. A range kept for good is left alone.
static void put_mouse_under_pointer() {
    Window root = None, child = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    const bool on_screen = XQueryPointer(watch_display, watched, &root, &child, &root_x, &root_y,
                                         &x, &y, &buttons) != 0;
    if (on_screen && x >= 0 && y >= 0 && x < window_w && y < window_h)
        position_mouse(x, y);
    XLOCK();
    if (_xwin.mouse_warped > 1)
        _xwin.mouse_warped = 0;
    XUNLOCK();
}

// Where the frame goes from now on, for the window's new size: the box that fits it, drawn at
// the window's pixels. Allegro's mouse range follows the window, so that no position beyond
// the frame's size is cut short.
static void follow_window_size() {
    set_mouse_range(0, 0, window_w - 1, window_h - 1);
    box = Frame::Fit(window_w, window_h, frame_w, frame_h);
    kit_draw_into_box();
}

bool kit_follow_window() {
    if (watch_display == nullptr)
        return false;
    bool moved = false;
    if (!window_resized(&moved)) {
        if (moved) // the same size in another place: the pointer is elsewhere in it
            put_mouse_under_pointer();
        return false;
    }
    follow_window_size();
    put_mouse_under_pointer();
    // What was drawn before the window's buffers took their new size may not have survived
    // it: a screen that waits must draw itself again, as after an Expose.
    WindowEvents::redraw_asked.store(true);
    return true;
}

void kit_show_frame() {
    clear_bars();
    allegro_gl_flip();
}

// ---------------------------------------------------------------------------------------------
// Full screen

// The window manager says it makes windows full screen (_NET_SUPPORTED on the root window
// lists _NET_WM_STATE_FULLSCREEN). None runs on a bare X server.
static bool manager_offers_full_screen(Display* display, Window root) {
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count && !found; i++)
                found = atoms[i] == full;
        }
        XFree(data);
    }
    return found;
}

// AllegroGL makes the window of a fixed size (its minimum and maximum sizes the same), which a
// window manager would keep: those limits go, and the player may give the window any size. The
// base size goes too: without a minimum a window manager takes the base size for one (openbox
// does).
static void allow_any_size() {
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    long supplied = 0;
    if (XGetWMNormalHints(watch_display, watched, hints, &supplied) == 0)
        hints->flags = 0;
    hints->flags &= ~(PMinSize | PMaxSize | PBaseSize);
    XSetWMNormalHints(watch_display, watched, hints);
    XFree(hints);
}

// Asks the window manager to add or take away the window's full-screen state.
static void ask_full_screen_state(Window root, bool on) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = watched;
    event.xclient.message_type = XInternAtom(watch_display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = long(XInternAtom(watch_display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1; // asked by an application
    XSendEvent(watch_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

// The part of the screen a window manager leaves to windows (_NET_WORKAREA of the current
// desktop, beside its panels); the whole screen where none says.
static void work_area(Window root, int* x, int* y, int* w, int* h) {
    const int screen_number = _xwin.screen;
    *x = 0, *y = 0;
    *w = DisplayWidth(watch_display, screen_number);
    *h = DisplayHeight(watch_display, screen_number);
    long desktop = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(watch_display, root,
                           XInternAtom(watch_display, "_NET_CURRENT_DESKTOP", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            desktop = *reinterpret_cast<const long*>(data);
        XFree(data);
        data = nullptr;
    }
    if (XGetWindowProperty(watch_display, root, XInternAtom(watch_display, "_NET_WORKAREA", False),
                           0, 4096, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        const long* area = reinterpret_cast<const long*>(data);
        if (type == XA_CARDINAL && format == 32 && desktop >= 0 &&
            count >= 4 * (unsigned long)(desktop + 1) && area[4 * desktop + 2] > 0 &&
            area[4 * desktop + 3] > 0) {
            *x = int(area[4 * desktop]), *y = int(area[4 * desktop + 1]);
            *w = int(area[4 * desktop + 2]), *h = int(area[4 * desktop + 3]);
        }
        XFree(data);
    }
}

// A window of the size that suits the desktop, centred in its work area.
static void suit_window_to_desktop() {
    const Window root = RootWindow(watch_display, _xwin.screen);
    int x, y, w, h, width, height;
    work_area(root, &x, &y, &w, &h);
    Frame::WindowSizeFor(w, h, frame_w, frame_h, &width, &height);
    const int left = x + (w - width) / 2, top = y + (h - height) / 2;
    XMoveResizeWindow(watch_display, watched, left > x ? left : x, top > y ? top : y,
                      unsigned(width), unsigned(height));
}

// From full screen back to a window: the state taken away by the window manager (which puts
// back the window's size from before), then the size that suits the desktop; the requests
// reach it in this order.
static void leave_desktop() {
    const Window root = RootWindow(watch_display, _xwin.screen);
    if (manager_offers_full_screen(watch_display, root))
        ask_full_screen_state(root, false);
    suit_window_to_desktop();
    XFlush(watch_display);
}

// A window the desktop's size: asked of the window manager as full screen (it picks the
// monitor and its size), or, with none, the screen's size at its top-left corner. No mode
// switch, no grab, no override-redirect.
static void fill_desktop() {
    allow_any_size();
    const int screen_number = _xwin.screen;
    const Window root = RootWindow(watch_display, screen_number);
    if (manager_offers_full_screen(watch_display, root)) {
        ask_full_screen_state(root, true);
    } else {
        XMoveResizeWindow(watch_display, watched, 0, 0,
                          unsigned(DisplayWidth(watch_display, screen_number)),
                          unsigned(DisplayHeight(watch_display, screen_number)));
    }
    XFlush(watch_display);
}

bool kit_open_frame(int width, int height, bool fullScreen) {
    frame_w = width, frame_h = height;
    window_w = width, window_h = height;
    box = FrameBox{0, 0, width, height};
    scissored = false;
    kit_forget_replay_target(); // a context made anew holds none of the old one's
    if (watch_display != nullptr)
        XCloseDisplay(watch_display);
    watch_display = nullptr;
    watched = _xwin.window;
    if (_xwin.display == nullptr || watched == None)
        return false;
    watch_display = XOpenDisplay(DisplayString(_xwin.display));
    if (watch_display == nullptr)
        return false;
    XSelectInput(watch_display, watched, StructureNotifyMask);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(watch_display, watched, &attributes) != 0 &&
        (attributes.width != window_w || attributes.height != window_h)) {
        window_w = attributes.width, window_h = attributes.height;
        follow_window_size();
    }
    full_screen = false;
    if (!fullScreen) { // a window the player may size, opened at a size to suit
        allow_any_size();
        suit_window_to_desktop();
        XFlush(watch_display);
        return true;
    }
    fill_desktop();
    full_screen = true;
    return true;
}

void Frame::ToggleFullScreen() {
    if (watch_display == nullptr)
        return;
    if (full_screen)
        leave_desktop();
    else
        fill_desktop();
    full_screen = !full_screen;
}

} // namespace ol
