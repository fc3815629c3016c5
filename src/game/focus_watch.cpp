// The player's presence, from the window's focus notifications.
#include "focus_watch.h"

#include "../kit/focus.h"
#include "../timing/clock.h"

// Turns the latest focus note into a steady away state. update() accepts a change only after it
// has lasted its wait, while look_at_buttons() can end the away state at once. Both latch
// returned_ until take_return() collects it.
focus_watch_class focus_watch;

void focus_watch_class::update() {
    const ol::WindowFocus::Note note = ol::WindowFocus::Latest();
    if (note == ol::WindowFocus::IN)
        in_seen_ = true;
    if (note_overruled_ &&
        (note != ol::WindowFocus::OUT || ol::WindowFocus::notes.load() != overruled_notes_))
        note_overruled_ = false;
    const bool asked_away = note == ol::WindowFocus::OUT && in_seen_ && !note_overruled_;
    if (asked_away == away_) {
        // Agreement drops the wait: a loss first seen at 1000 ms and gone by 1060 leaves nothing,
        // and one at 1080 counts afresh.
        change_pending_ = false;
        return;
    }
    const long long now = clock_ms();
    if (!change_pending_) {
        change_pending_ = true;
        change_since_ = now;
    }
    if (now - change_since_ < (asked_away ? leave_after_ms : return_after_ms))
        return;
    away_ = asked_away;
    change_pending_ = false;
    if (!away_)
        returned_ = true;
}

void focus_watch_class::look_at_buttons(int buttons) {
    if (!away_) {
        // A button held since before the player left must first be seen up while away.
        buttons_up_ = false;
        return;
    }
    if (buttons == 0) {
        buttons_up_ = true;
        return;
    }
    // A return already noted ends the away state itself, a moment later (see return_after_ms).
    if (!buttons_up_ || ol::WindowFocus::Latest() != ol::WindowFocus::OUT)
        return;
    away_ = false;
    returned_ = true;
    change_pending_ = false;
    buttons_up_ = false;
    note_overruled_ = true;
    // Tells a newer OUT from the overruled one, equal in value.
    overruled_notes_ = ol::WindowFocus::notes.load();
}

bool focus_watch_class::take_return() {
    const bool r = returned_;
    returned_ = false;
    return r;
}

void focus_watch_class::reset() {
    *this = focus_watch_class();
}
