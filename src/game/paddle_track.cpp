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

void paddle_track_class::curve(float* cx, float* cy) const {
    *cx = 0;
    *cy = 0;
    if (count_ < 2)
        return;
    // Walk back from the newest position until the steps passed over span a frame.
    float span = 0;
    int i = newest_;
    for (int kept = 1; kept < count_ && span < curve_span; kept++) {
        span += elapsed_[i];
        i = (i + capacity - 1) % capacity;
    }
    // Position i stood `span` frames before the newest one. A path that was begun less than a
    // frame ago tells nothing of before its start: the paddle is taken to have stood there
    // (so a short path does not magnify a small movement). A full path that spans less than a
    // frame (above 15,000 frames per second) gives its own rate.
    if (span < curve_span && count_ < capacity)
        span = curve_span;
    *cx = (xs_[i] - xs_[newest_]) / span;
    *cy = (ys_[i] - ys_[newest_]) / span;
}
