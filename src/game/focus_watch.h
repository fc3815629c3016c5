// Whether the player is with the game: read on the frame loop's thread from the window's focus
// notifications (kit/focus.h). The game pauses while the player is away.
#pragma once

// The focus out of the window this long, after it has been in once, is the player gone.
const int leave_after_ms = 100;
// And back in this long is the player back. A click on the window gives it the focus a moment
// before the click itself arrives; the wait lets the click land while the game still waits,
// so that it is seen as held from before and counts for nothing.
const int return_after_ms = 100;

class focus_watch_class {
  public:
    // Looks at the latest notification; reads the clock only while the notification asks for
    // a change not yet made. The latest notification is the state: a focus lost for a moment
    // (as when another program grabs the keyboard) changes nothing. Until the focus has been
    // in the window once, no loss counts: on an X server without a window manager it may
    // never come, and the game plays on as if always watched.
    void update();
    // Gone for leave_after_ms and not yet back for return_after_ms.
    bool away() const { return away_; }
    // True once after each return from away.
    bool take_return();
    // The mouse buttons as the waits see them. While away and the latest note says so, a
    // press after all buttons were up is a click that reached the window (a grab by another
    // program, a locked screen's, keeps clicks from it): the player is back, as if the note of
    // the return had come, which can be lost. The note that said away then counts no more; a
    // newer note does.
    void look_at_buttons(int buttons);
    // As at start: never in, not away, nothing pending.
    void reset();

  private:
    bool in_seen_ = false;
    bool away_ = false;
    bool returned_ = false;
    bool change_pending_ = false;
    long long change_since_ = 0;   // clock_ms() when the pending change was first seen
    bool buttons_up_ = false;      // all buttons seen up while away
    bool note_overruled_ = false;  // a click ended the away state the latest note still tells
    unsigned overruled_notes_ = 0; // how many notes there were then
};

extern focus_watch_class focus_watch;
