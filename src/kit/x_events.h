// The X events the kit looks at on Allegro's event thread: Allegro's input callback made to run
// only when the X server has sent something, the window system's requests to draw the window
// again, and the window manager's pings, answered there.
#pragma once

#include <atomic>

namespace ol {

class WindowEvents {
  public:
    // Call once the screen is open (AllegroGL puts its own redrawer in place while it opens).
    // Hooks Allegro's input callback, which otherwise asks the X server a round trip every
    // 10 ms, and its window redrawer, which AllegroGL leaves doing nothing. From then on every
    // _NET_WM_PING is answered on that thread, whatever the game is doing. False when no
    // screen is open.
    static bool Watch();

    // Hands Allegro what the X server has sent so far (a press, a move) at once, as its event
    // thread would at its next look, up to 10 ms later: the frame calls it before it samples
    // the mouse and the keys, and acts on input as fresh as the frame. Cheap when nothing
    // waits; does nothing before Watch.
    static void TakeInput();

    // True when the window system has asked for the window to be drawn again since the last
    // call (any number of asks in between count as one): part of it was uncovered, or it was mapped
    // (shown again after being minimised) or grew, all of which X tells by Expose. OpenGL keeps
    // nothing of a covered window, so the frame shown last must be shown again. True too when
    // the window changed size since the last look (full screen given or taken by the window
    // manager): the frame follows the new size here, and must be drawn again into it (and at
    // the next two looks, as the first drawing may still go to the old buffers). The
    // Expose of a window that grew and the size change come on different connections, in
    // either order. On the drawing thread.
    static bool TakeRedrawRequest();

    // Set by the redrawer on Allegro's event thread (and by tests, as the redrawer would).
    static std::atomic<bool> redraw_asked;
};

} // namespace ol
