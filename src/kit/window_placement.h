// Where the game's window lies on the desktop: on one monitor, the game's, either full screen
// on it or as a window of the size that suits it, centred in its work area. The monitor is the
// pointer's when the screen opens, then the one the window is on, chosen again at each switch
// and whenever the monitors change. Only asked of the window manager (or, with none, done at
// once); the frame follows the window's new size at a later page flip (frame.cpp).
#pragma once

#include <X11/Xlib.h>

namespace ol {

// Once the screen is open, on the kit's own connection: reads the monitors, asks to hear of
// their changes (RandR) and of the window's (its size and place, for frame.cpp, and its
// borders), and takes the monitor under the pointer for the game's.
void kit_watch_placement(Display* display, Window window, int frameWidth, int frameHeight);
// Full screen on the game's monitor: the window put on it first, then the full-screen state
// asked of the window manager (with the monitor named too, where it takes that), or, with no
// window manager, the monitor's rectangle. again: the monitor chosen anew from where the
// window is (a switch), rather than kept (the start).
void kit_place_full_screen(bool again);
// A window of the size that suits the game's monitor, centred in its work area, the
// full-screen state taken away first where there is one. again as above.
void kit_place_window(bool again);
// True for a note of the monitors' change (RandR) or of the window's borders, which is kept for
// kit_follow_placement; false for any other event, left to the caller.
bool kit_note_placement_event(XEvent* event);
// After a change of the monitors: reads them again and puts the window, full screen or not, on
// the monitor it is on now (or on the nearest one where it is on none). After the window manager
// gave the window just placed other borders than it was centred with: centred again. Nothing
// otherwise (no question to the X server).
void kit_follow_placement(bool fullScreen);

} // namespace ol
