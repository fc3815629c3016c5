// Whether the game's window holds the keyboard focus, as the window system says it.
#pragma once

#include <atomic>

namespace ol {

class WindowFocus {
  public:
    enum Note { UNKNOWN = 0, IN = 1, OUT = 2 };

    // Call once the screen is open. Registers Allegro's display-switch callbacks (its X11 port
    // calls them on every focus change of the window, from its event thread), then asks the X
    // server whether the focus is in the window already: the window usually gets it while the
    // screen opens, before any callback can be registered, and that first change is never
    // told again. False when no screen is open or Allegro refuses a callback; nothing is
    // noted then, ever.
    static bool Watch();

    // The latest notification: UNKNOWN until the first, then IN or OUT. The callbacks store
    // it and do nothing else.
    static Note Latest() { return static_cast<Note>(latest.load()); }

    // Written by the callbacks (and by tests, as the callbacks would).
    static std::atomic<int> latest;
    // How many notes the callbacks have stored: a note the same as the one before still counts.
    static std::atomic<unsigned> notes;
};

} // namespace ol
