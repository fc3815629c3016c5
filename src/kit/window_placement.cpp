// The window's place on the desktop: the game's monitor, full screen on it or a window of the
// size that suits it, asked of the window manager (EWMH) on the kit's own connection.
#include "window_placement.h"
#include "monitors.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <cstdio>
#include <vector>

namespace ol {

// The kit's connection and the window it watches (frame.cpp's), set by kit_watch_placement.
static Display* display = nullptr;
static Window watched = None, root = None;
static int screen = 0;
static int frame_w = 0, frame_h = 0;

// The monitors as last read, the game's one among them (an index), and whether RandR has told of
// a change since (its first event number, -1 without RandR).
static MonitorLayout layout;
static int game_monitor = 0;
static bool monitors_changed = false;
static int randr_events = -1;

// The borders a window placed by kit_place_window was centred with, while the window manager may
// still change them (a full-screen window has none until the state is gone): when it tells of
// others, the window is centred again with those.
static bool borders_pending = false;
static FrameExtents borders_used = {0, 0, 0, 0};
static bool borders_changed = false;
static Atom frame_extents = None;

static Atom atom(const char* name) {
    return XInternAtom(display, name, False);
}

// Reads a property of 32-bit items (CARDINAL, ATOM, WINDOW: longs in Xlib) into out; false where
// the window has none of that type.
static bool read_longs(Window w, Atom property, Atom type, std::vector<long>* out) {
    Atom got = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    out->clear();
    if (XGetWindowProperty(display, w, property, 0, 4096, False, type, &got, &format, &count,
                           &after, &data) != Success ||
        data == nullptr)
        return false;
    if (got == type && format == 32) {
        const long* items = reinterpret_cast<const long*>(data);
        out->assign(items, items + count);
    }
    XFree(data);
    return got == type && format == 32;
}

// The window manager says it does that (_NET_SUPPORTED on the root window lists the atom). None
// runs on a bare X server.
static bool manager_offers(const char* what) {
    std::vector<long> atoms;
    read_longs(root, atom("_NET_SUPPORTED"), XA_ATOM, &atoms);
    const Atom wanted = atom(what);
    for (long a : atoms)
        if (Atom(a) == wanted)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The work area

// A client of the window manager's may go away while its properties are read: the BadWindow that
// follows is no fault of the game's. Errors on the kit's connection are let pass while the
// clients are read; any other connection's go to the handler there was.
static int (*earlier_handler)(Display*, XErrorEvent*) = nullptr;
static int ignore_own_errors(Display* d, XErrorEvent* error) {
    if (d == display || earlier_handler == nullptr)
        return 0;
    return earlier_handler(d, error);
}

// Every dock's strips: _NET_WM_STRUT_PARTIAL, or the older _NET_WM_STRUT (along whole edges).
static void read_struts(std::vector<Strut>* struts) {
    struts->clear();
    std::vector<long> clients, values;
    if (!read_longs(root, atom("_NET_CLIENT_LIST"), XA_WINDOW, &clients))
        return;
    const Atom partial = atom("_NET_WM_STRUT_PARTIAL"), whole = atom("_NET_WM_STRUT");
    XSync(display, False);
    earlier_handler = XSetErrorHandler(ignore_own_errors);
    for (long client : clients) {
        Strut s = {};
        if (read_longs(Window(client), partial, XA_CARDINAL, &values) && values.size() >= 12) {
            s = Strut{values[0], values[1], values[2], values[3], values[4],  values[5],
                      values[6], values[7], values[8], values[9], values[10], values[11]};
        } else if (read_longs(Window(client), whole, XA_CARDINAL, &values) && values.size() >= 4) {
            s = Strut{values[0], values[1],           values[2], values[3],
                      0,         layout.screen_h - 1, 0,         layout.screen_h - 1,
                      0,         layout.screen_w - 1, 0,         layout.screen_w - 1};
        } else {
            continue;
        }
        struts->push_back(s);
    }
    XSync(display, False);
    XSetErrorHandler(earlier_handler);
    earlier_handler = nullptr;
}

// The work areas a desktop offers per monitor on its current desktop (_GTK_WORKAREAS_D<n>:
// x, y, width, height for each).
static void read_offered_areas(std::vector<ScreenRect>* areas) {
    areas->clear();
    std::vector<long> values;
    long desktop = 0;
    if (read_longs(root, atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, &values) && values.size() == 1)
        desktop = values[0];
    char name[48];
    std::snprintf(name, sizeof name, "_GTK_WORKAREAS_D%ld", desktop);
    if (!read_longs(root, atom(name), XA_CARDINAL, &values))
        return;
    for (size_t i = 0; i + 3 < values.size(); i += 4)
        areas->push_back(
            ScreenRect{int(values[i]), int(values[i + 1]), int(values[i + 2]), int(values[i + 3])});
}

// The part of the game's monitor left to windows.
static ScreenRect work_area() {
    std::vector<Strut> struts;
    std::vector<ScreenRect> offered;
    read_struts(&struts);
    read_offered_areas(&offered);
    return Monitors::WorkArea(layout.monitors[game_monitor], struts, offered, layout.screen_w,
                              layout.screen_h);
}

// ---------------------------------------------------------------------------------------------
// The window

// Where the window is on the screen: its root position (a reparenting window manager's
// ConfigureNotify gives it within the frame it put around the window) and its size.
static ScreenRect window_rect() {
    XWindowAttributes a;
    if (XGetWindowAttributes(display, watched, &a) == 0)
        return ScreenRect{0, 0, 0, 0};
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, watched, root, 0, 0, &x, &y, &child);
    return ScreenRect{x, y, a.width, a.height};
}

static void choose_from_window() {
    const int chosen = Monitors::Choose(layout.monitors, window_rect());
    game_monitor = chosen >= 0 ? chosen : 0;
}

// AllegroGL makes the window of a fixed size (its minimum and maximum sizes the same), which a
// window manager would keep: those limits go, and the player may give the window any size. The
// base size goes too: without a minimum a window manager takes the base size for one (openbox
// does). With a place, the window's position is told as the game's own (some window managers,
// mutter among them, move a mapped window only when it has one).
static void set_size_hints(const ScreenRect* place) {
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    long supplied = 0;
    if (XGetWMNormalHints(display, watched, hints, &supplied) == 0)
        hints->flags = 0;
    hints->flags &= ~(PMinSize | PMaxSize | PBaseSize);
    if (place != nullptr) {
        hints->flags |= PPosition | USPosition;
        hints->x = place->x, hints->y = place->y;
    }
    XSetWMNormalHints(display, watched, hints);
    XFree(hints);
}

// The borders the window manager draws around the window (_NET_FRAME_EXTENTS); none where it
// says nothing (no window manager, or full screen).
static FrameExtents borders() {
    std::vector<long> values;
    if (read_longs(watched, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, &values) && values.size() >= 4)
        return FrameExtents{int(values[0]), int(values[1]), int(values[2]), int(values[3])};
    return FrameExtents{0, 0, 0, 0};
}

// The window's own rectangle, r, asked for with its borders around it: the position asked of a
// window manager is that of the frame it draws around the window (the window's gravity, north
// west, keeps that corner in place).
static void move_window_to(const ScreenRect& r, const FrameExtents& around) {
    const ScreenRect outer = {r.x - around.left, r.y - around.top, r.w, r.h};
    set_size_hints(&outer);
    XMoveResizeWindow(display, watched, outer.x, outer.y, unsigned(r.w), unsigned(r.h));
}

static void move_window_to(const ScreenRect& r) {
    move_window_to(r, FrameExtents{0, 0, 0, 0});
}

// The window of the size that suits the game's monitor, centred in its work area with its
// borders.
static void move_to_suited_window(const FrameExtents& around) {
    move_window_to(Monitors::WindowOn(work_area(), around, frame_w, frame_h), around);
    borders_used = around;
}

// Asks the window manager to add or take away the window's full-screen state.
static void ask_full_screen_state(bool on) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = watched;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = long(atom("_NET_WM_STATE_FULLSCREEN"));
    event.xclient.data.l[3] = 1; // asked by an application
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Names the game's monitor as the one full screen covers, where the window manager takes that:
// its top, bottom, left and right edges all that monitor's (by its Xinerama index).
static void ask_full_screen_monitor() {
    const int index = layout.xinerama[game_monitor];
    if (index < 0 || !manager_offers("_NET_WM_FULLSCREEN_MONITORS"))
        return;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = watched;
    event.xclient.message_type = atom("_NET_WM_FULLSCREEN_MONITORS");
    event.xclient.format = 32;
    for (int edge = 0; edge < 4; edge++)
        event.xclient.data.l[edge] = index;
    event.xclient.data.l[4] = 1; // asked by an application
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

static bool within(const ScreenRect& inner, const ScreenRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

static bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// ---------------------------------------------------------------------------------------------

void kit_watch_placement(Display* d, Window window, int frameWidth, int frameHeight) {
    display = d;
    watched = window;
    frame_w = frameWidth, frame_h = frameHeight;
    XWindowAttributes a;
    screen = XGetWindowAttributes(display, watched, &a) != 0 ? XScreenNumberOfScreen(a.screen)
                                                             : DefaultScreen(display);
    root = RootWindow(display, screen);
    // The window's size and place (frame.cpp), and its borders.
    XSelectInput(display, watched, StructureNotifyMask | PropertyChangeMask);
    frame_extents = atom("_NET_FRAME_EXTENTS");
    borders_pending = borders_changed = false;
    randr_events = -1;
    int error_base = 0;
    if (XRRQueryExtension(display, &randr_events, &error_base))
        XRRSelectInput(display, root,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                           RROutputChangeNotifyMask);
    else
        randr_events = -1;
    monitors_changed = false;
    kit_read_monitors(display, screen, &layout);
    // The player started the game on the monitor the pointer is on.
    Window root_back = None, child = None;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int buttons = 0;
    game_monitor = 0;
    if (XQueryPointer(display, root, &root_back, &child, &x, &y, &wx, &wy, &buttons) != 0) {
        const int under = Monitors::Under(layout.monitors, x, y);
        game_monitor = under >= 0 ? under : 0;
    }
}

void kit_place_full_screen(bool again) {
    if (display == nullptr)
        return;
    if (again)
        choose_from_window();
    borders_pending = false;
    const ScreenRect monitor = layout.monitors[game_monitor];
    if (manager_offers("_NET_WM_STATE_FULLSCREEN")) {
        // The window manager makes a window full screen on the monitor it is on (or on the
        // pointer's): it is put on the game's first.
        if (!within(window_rect(), monitor))
            move_to_suited_window(borders());
        else
            set_size_hints(nullptr);
        ask_full_screen_monitor();
        ask_full_screen_state(true);
    } else {
        move_window_to(monitor);
    }
    XFlush(display);
}

void kit_place_window(bool again) {
    if (display == nullptr)
        return;
    if (again)
        choose_from_window();
    // The state taken away first (the window manager puts back the window's size from before),
    // then the size that suits the monitor: the requests reach it in this order.
    if (manager_offers("_NET_WM_STATE_FULLSCREEN"))
        ask_full_screen_state(false);
    move_to_suited_window(borders());
    borders_pending = true;
    XFlush(display);
}

bool kit_note_placement_event(XEvent* event) {
    if (event->type == PropertyNotify && event->xproperty.window == watched &&
        event->xproperty.atom == frame_extents) {
        borders_changed = true;
        return true;
    }
    if (randr_events < 0 || (event->type != randr_events + RRScreenChangeNotify &&
                             event->type != randr_events + RRNotify))
        return false;
    XRRUpdateConfiguration(event);
    monitors_changed = true;
    return true;
}

// The window placed last centred again, where the window manager has given it other borders
// than it was centred with.
static void follow_borders() {
    borders_changed = false;
    if (!borders_pending)
        return;
    const FrameExtents now = borders();
    if (now.left == borders_used.left && now.right == borders_used.right &&
        now.top == borders_used.top && now.bottom == borders_used.bottom)
        return;
    borders_pending = false;
    move_to_suited_window(now);
    XFlush(display);
}

void kit_follow_placement(bool fullScreen) {
    if (display == nullptr)
        return;
    if (borders_changed && !fullScreen)
        follow_borders();
    if (!monitors_changed)
        return;
    monitors_changed = false;
    kit_read_monitors(display, screen, &layout);
    const ScreenRect now = window_rect();
    choose_from_window();
    const ScreenRect monitor = layout.monitors[game_monitor];
    if (fullScreen) {
        if (!manager_offers("_NET_WM_STATE_FULLSCREEN")) {
            move_window_to(monitor);
        } else {
            ask_full_screen_monitor(); // where the window manager moves it, it is told which
        }
    } else if (!overlaps(now, monitor)) { // left on no monitor: onto the nearest one
        move_to_suited_window(borders());
    }
    XFlush(display);
}

} // namespace ol
