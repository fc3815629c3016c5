// The window as the desktop sees it: its title, its WM_CLASS, its icon, and whose it is.
#include "setup.h"
#include "kit_internal.h"

#include <allegro.h>
#include <loadpng.h>
#include <xalleg.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace ol {

void Setup::SetWindowNames(const char* title, const char* instance, const char* wmClass) {
    if (!kit_allegro_running())
        return;
    set_window_title(title);
    xwin_set_window_name(instance, wmClass);
}

// Appends one picture to an _NET_WM_ICON list: width, height, then every pixel as
// 0xAARRGGBB, top row first. Format-32 properties travel as longs, whatever their width.
static bool append_icon(const std::string& path, std::vector<unsigned long>& out) {
    BITMAP* picture = load_png(path.c_str(), nullptr);
    if (!picture)
        return false;
    const int depth = bitmap_color_depth(picture);
    out.push_back(static_cast<unsigned long>(picture->w));
    out.push_back(static_cast<unsigned long>(picture->h));
    for (int y = 0; y < picture->h; y++) {
        for (int x = 0; x < picture->w; x++) {
            const int c = getpixel(picture, x, y);
            const unsigned long a = depth == 32 ? geta32(c) : 255;
            out.push_back(a << 24 | static_cast<unsigned long>(getr_depth(depth, c)) << 16 |
                          static_cast<unsigned long>(getg_depth(depth, c)) << 8 |
                          static_cast<unsigned long>(getb_depth(depth, c)));
        }
    }
    destroy_bitmap(picture);
    return true;
}

bool Setup::SetWindowIcon(const char* const* files, int count) {
    if (!IsScreenOpen() || _xwin.display == nullptr || _xwin.window == None)
        return false;
    std::vector<unsigned long> icons;
    for (int i = 0; i < count; i++)
        append_icon(ToAbsolutePathname(files[i]), icons);
    if (icons.empty())
        return false;

    // A connection of our own: Allegro's is read by its input thread all the while.
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (!display)
        return false;
    const Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, _xwin.window, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icons.data()),
                    static_cast<int>(icons.size()));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// Adds _NET_WM_PING to the protocols Allegro gave the window (WM_DELETE_WINDOW), once.
static void add_ping_protocol(Display* display, Window window) {
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    Atom* protocols = nullptr;
    int count = 0;
    std::vector<Atom> list;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0 && protocols != nullptr) {
        list.assign(protocols, protocols + count);
        XFree(protocols);
    }
    for (Atom a : list)
        if (a == ping)
            return;
    list.push_back(ping);
    XSetWMProtocols(display, window, list.data(), static_cast<int>(list.size()));
}

bool Setup::DescribeWindow(const char* title) {
    if (!IsScreenOpen() || _xwin.display == nullptr || _xwin.window == None)
        return false;
    // A connection of our own, as for the icon.
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (!display)
        return false;
    const Window window = _xwin.window;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    // The pid means something only together with the machine's name.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
        char* names[] = {host};
        XTextProperty machine;
        if (XStringListToTextProperty(names, 1, &machine) != 0) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
    }
    add_ping_protocol(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace ol
