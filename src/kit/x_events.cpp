// Allegro's X event thread, through the two hooks its X port exports: the input callback and
// the window redrawer. Both run on that thread with Allegro's X lock held.
#include "x_events.h"
#include "kit_internal.h"
#include "setup.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <xalleg.h>
#include <X11/Xlib.h>

namespace ol {

static_assert(std::atomic<bool>::is_always_lock_free,
              "the redraw request is stored from Allegro's event thread");

std::atomic<bool> WindowEvents::redraw_asked{false};

static void (*allegro_gl_redrawer)(int, int, int, int) = nullptr;

// On Allegro's event thread, for each Expose of the window: only the note.
static void note_redraw(int x, int y, int w, int h) {
    WindowEvents::redraw_asked.store(true);
    if (allegro_gl_redrawer != nullptr)
        allegro_gl_redrawer(x, y, w, h);
}

// Events the kit answers itself, before Allegro sees them. Called with events waiting; a
// filter takes only the events it answers (XCheckIfEvent and the like) and leaves the rest
// in the queue for Allegro.
// A focus change with detail NotifyPointer is told to the window under the pointer while the
// focus is the pointer's root (PointerRoot), not given to the window: openbox, minimising a
// full-screen window, gives the focus back to the pointer's root, and the window, still under
// the pointer an instant before it is unmapped, hears FocusIn. Allegro takes every FocusIn as
// the focus come back, and the minimised game played on unseen.
static Bool is_pointer_focus_note(Display*, XEvent* event, XPointer) {
    return (event->type == FocusIn || event->type == FocusOut) &&
           event->xfocus.detail == NotifyPointer;
}

// The atoms of the window manager's ping, interned once by Watch: the handler asks the server
// nothing.
static Atom wm_protocols = None, net_wm_ping = None;

// A window manager asks whether the game still answers (_NET_WM_PING, sent as a WM_PROTOCOLS
// client message): Allegro drops client messages it does not know, so the kit answers it.
static Bool is_ping(Display*, XEvent* event, XPointer) {
    return event->type == ClientMessage && event->xclient.message_type == wm_protocols &&
           event->xclient.format == 32 && Atom(event->xclient.data.l[0]) == net_wm_ping &&
           net_wm_ping != None;
}

// The answer is the message itself, sent back to the root window.
static void answer_ping(Display* display, XEvent& event) {
    const Window root = RootWindow(display, _xwin.screen);
    event.xclient.window = root;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

static void filter_events(Display* display) {
    XEvent event;
    while (XCheckIfEvent(display, &event, is_pointer_focus_note, nullptr)) {
    }
    bool answered = false;
    while (XCheckIfEvent(display, &event, is_ping, nullptr)) {
        answer_ping(display, event);
        answered = true;
    }
    if (answered)
        XFlush(display);
}

// Allegro's own handler sends an XSync, a round trip to the X server, at every call (100 times
// a second) to learn of new events. XPending flushes what the game has asked of the server
// and reads what has arrived without waiting for the server: Allegro's handler runs only when
// there is something to read.
static void handle_input() {
    if (_xwin.display == nullptr || XPending(_xwin.display) == 0)
        return;
    filter_events(_xwin.display);
    _xwin_private_handle_input();
}

void WindowEvents::TakeInput() {
    if (_xwin_input_handler != handle_input)
        return;
    XLOCK();
    handle_input();
    XUNLOCK();
}

// Looks after a change of the window's size at which the screen is drawn again once more. The
// first drawing after the change may still go to the window's buffers of the old size (the
// renderer learns of the new one at a page flip), and a waiting screen draws nothing else.
static const int redraws_after_resize = 2;
static int resize_redraws_left = 0; // on the drawing thread

bool WindowEvents::TakeRedrawRequest() {
    if (kit_follow_window()) // a new size asks too
        resize_redraws_left = redraws_after_resize;
    const bool asked = redraw_asked.exchange(false);
    if (!asked && resize_redraws_left > 0) {
        resize_redraws_left--;
        return true;
    }
    return asked;
}

bool WindowEvents::Watch() {
    if (!Setup::IsScreenOpen())
        return false;
    XLOCK();
    if (_xwin_window_redrawer != note_redraw) {
        allegro_gl_redrawer = _xwin_window_redrawer;
        _xwin_window_redrawer = note_redraw;
    }
    if (_xwin.display != nullptr) {
        wm_protocols = XInternAtom(_xwin.display, "WM_PROTOCOLS", False);
        net_wm_ping = XInternAtom(_xwin.display, "_NET_WM_PING", False);
    }
    _xwin_input_handler = handle_input;
    XUNLOCK();
    return true;
}

} // namespace ol
