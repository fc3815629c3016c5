// A paddle's recent path and the curve read from it.
#include "paddle_track.h"

static const float curve_span = 1.0f; // frames at deltaTime 1 (1/60 s) a curve looks back over

void paddle_track_class::clear() {
    newest_ = capacity - 1;
    count_ = 0;
}

void paddle_track_class::record(float x, float y, float elapsed) {
    newest_ = (newest_ + 1) % capacity;
    xs_[newest_] = x;
    ys_[newest_] = y;
    // Until the frame-rate counter has measured the rate (deltaTime 0 in the first passes) a
    // step counts as one frame, as at 60 frames per second: a movement in no time at all would
    // be an endless curve. A negative or broken figure counts the same way.
    elapsed_[newest_] = elapsed > 0 ? elapsed : curve_span;
    if (count_ < capacity)
        count_++;
}

int paddle_track_class::before(int i) const {
    return (i + capacity - 1) % capacity;
}

bool paddle_track_class::moved_at(int i) const {
    int p = before(i);
    return xs_[i] != xs_[p] || ys_[i] != ys_[p];
}

// Allegro moves the mouse from its own thread, about every 10 ms when the game keeps a core
// busy, so at a high frame rate the paddle's position changes in steps, several passes apart.
// Over a plain window of 1/60 s those steps would count one or two at random (a curve of 6.6 or
// 13.1 for a hand at 10.9), so the curve is read between the steps themselves: from the step
// that brought the newest position back over at least a frame, to the step that brought the
// position held then, when that position was held less than a frame (a hand in motion).
// Where the paddle moves every step, as at 60 frames per second, this is the plain window; a
// position held a whole frame or more is a hand at rest, and the movement starts where it ends.
void paddle_track_class::curve(float* cx, float* cy) const {
    *cx = 0;
    *cy = 0;
    // `kept` counts the positions from the newest back to the one looked at: the one before
    // it is known while kept < count_.
    int kept = 1;

    // c: the step that brought the newest position. Held a whole frame: the paddle is at rest.
    int c = newest_;
    float held = 0;
    while (kept < count_ && !moved_at(c) && held < curve_span) {
        held += elapsed_[c];
        c = before(c);
        kept++;
    }
    if (kept >= count_ || held >= curve_span)
        return;

    // Back from c over at least a frame, to b; `ahead` is how long b's position was held after
    // b, up to the step that replaced it.
    float span = 0, ahead = 0;
    int b = c;
    while (kept < count_ && span < curve_span) {
        ahead = moved_at(b) ? elapsed_[b] : ahead + elapsed_[b];
        span += elapsed_[b];
        b = before(b);
        kept++;
    }
    // Back to the step that brought b's position, if it was held less than a frame in all.
    float behind = 0;
    int start = b;
    while (kept < count_ && !moved_at(start) && ahead + behind < curve_span) {
        behind += elapsed_[start];
        start = before(start);
        kept++;
    }
    if (kept < count_ && moved_at(start) && ahead + behind < curve_span) {
        b = start;
        span += behind;
    }

    // A path begun less than a frame ago tells nothing of before its start: the paddle is taken
    // to have stood there (so a short path does not magnify a small movement). A full path that
    // spans less than a frame (above 15,000 frames per second) gives its own rate.
    if (span < curve_span && count_ < capacity)
        span = curve_span;
    *cx = (xs_[b] - xs_[c]) / span;
    *cy = (ys_[b] - ys_[c]) / span;
}
