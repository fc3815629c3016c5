// The window's focus: Allegro's display-switch callbacks and one question to the X server.
#include "focus.h"
#include "setup.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xlib.h>

namespace ol {

static_assert(std::atomic<int>::is_always_lock_free,
              "the focus note is stored from Allegro's event thread");

std::atomic<int> WindowFocus::latest{WindowFocus::UNKNOWN};
std::atomic<unsigned> WindowFocus::notes{0};

// On Allegro's X event thread: only the note.
static void on_switch_in() {
    WindowFocus::latest.store(WindowFocus::IN);
    WindowFocus::notes.fetch_add(1);
}

static void on_switch_out() {
    WindowFocus::latest.store(WindowFocus::OUT);
    WindowFocus::notes.fetch_add(1);
}

// Asked on a connection of our own: Allegro's is read by its event thread all the while. The
// focus may rest on the window the game draws in, or on one of those Allegro keeps for the
// window manager and for full screen. Without a window manager the focus follows the pointer
// (PointerRoot) and no window holds it.
static bool window_has_focus() {
    if (_xwin.display == nullptr || _xwin.window == None)
        return false;
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (!display)
        return false;
    Window focus = None;
    int revert_to = 0;
    XGetInputFocus(display, &focus, &revert_to);
    XCloseDisplay(display);
    return focus != None && focus != PointerRoot &&
           (focus == _xwin.window || focus == _xwin.wm_window || focus == _xwin.fs_window);
}

bool WindowFocus::Watch() {
    if (!Setup::IsScreenOpen())
        return false;
    // After the screen is open: a later set_display_switch_mode would discard them.
    if (set_display_switch_callback(SWITCH_IN, on_switch_in) != 0)
        return false;
    if (set_display_switch_callback(SWITCH_OUT, on_switch_out) != 0) {
        remove_display_switch_callback(on_switch_in);
        return false;
    }
    // A callback that has run meanwhile told a newer state than this question can.
    if (window_has_focus()) {
        int unknown = UNKNOWN;
        latest.compare_exchange_strong(unknown, IN);
    }
    return true;
}

} // namespace ol
