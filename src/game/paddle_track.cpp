// A paddle's recent path and the curve read from it.
#include "paddle_track.h"

static const float curve_span = 1.0f; // frames at deltaTime 1 (1/60 s) a curve looks back over
// A position held up to this long, in frames, is a hand in motion whose next step the mouse has
// not reported yet (Allegro moves it about every 10 ms, 0.6 frames); held a whole frame it is a
// hand at rest. In between it reads more and more as rest, so that no rate meets a jump: at
// 60 Hz a still hand holds its position one pass, 0.99882 or 1.00118 frames by the counter.
static const float motion_hold = 0.8f;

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

int paddle_track_class::at(int back) const {
    return (newest_ - back + capacity) % capacity;
}

bool paddle_track_class::moved(int back) const {
    int i = at(back), p = at(back + 1);
    return xs_[i] != xs_[p] || ys_[i] != ys_[p];
}

// How much of a hold of `held` frames reads as a hand at rest: none up to motion_hold, all of
// it from a whole frame on.
static float rest_share(float held) {
    if (held <= motion_hold)
        return 0;
    if (held >= curve_span)
        return 1;
    return (held - motion_hold) / (curve_span - motion_hold);
}

// Allegro moves the mouse from its own thread, about every 10 ms when the game keeps a core
// busy, so at a high frame rate the paddle's position changes in steps, several passes apart.
// Over a plain window of 1/60 s those steps would count one or two at random (a curve of 6.6 or
// 13.1 for a hand at 10.9), so the path is read between the steps themselves: a position held
// less than motion_hold is a hand in motion, which went on to the next position over the whole
// hold; one held a frame or more is a hand at rest, which set off in the step that brought the
// next position (in between, the move is spread over a share of the hold that shrinks to that
// step). The curve is the movement over one frame on that path, ending at the newest position
// while it has been held less than motion_hold, and moving on from there as the hold reads as
// rest, by a whole frame (the newest move left behind) when it has been held a frame.
// A move that crosses the frame's start counts by the share of its time within the frame, so
// the curve changes smoothly with the rate; where the paddle moves every step of exactly one
// frame it is the last step's movement.
void paddle_track_class::curve(float* cx, float* cy) const {
    *cx = 0;
    *cy = 0;
    // j: the step that brought the newest position, `held` frames ago. Positions are counted
    // back from the newest (0); position b is known while b < count_, and moved(b) while
    // b + 1 < count_.
    int j = 0;
    float held = 0;
    while (j + 1 < count_ && !moved(j) && held < curve_span) {
        held += elapsed_[at(j)];
        j++;
    }
    if (j + 1 >= count_ || held >= curve_span)
        return;

    // Times in frames from the step j; the frame looked at is [start, end].
    const float end = rest_share(held) * curve_span;
    const float start = end - curve_span;
    float t = 0; // when the step j brought its position
    float mx = 0, my = 0;
    float oldest = start; // the path's oldest time, where a full path ends within the frame
    for (;;) {
        // Position j + 1, which the step j replaced, had been held `hold` frames, since the
        // step i brought it (or since before the path, or a frame and more: at rest).
        float hold = elapsed_[at(j)];
        int i = j + 1;
        while (i + 1 < count_ && !moved(i) && hold < curve_span) {
            hold += elapsed_[at(i)];
            i++;
        }
        const bool more = i + 1 < count_ && moved(i) && hold < curve_span;
        const float rest = more ? rest_share(hold) : 1;
        const float move_time = hold - rest * (hold - elapsed_[at(j)]);
        float share = (t - start) / move_time;
        if (share > 1)
            share = 1;
        if (share <= 0)
            break;
        mx += share * (xs_[at(j + 1)] - xs_[at(j)]);
        my += share * (ys_[at(j + 1)] - ys_[at(j)]);
        if (!more) {
            if (i + 1 >= count_ && count_ == capacity)
                oldest = t - hold;
            break;
        }
        if (share < 1)
            break;
        j = i;
        t -= hold;
    }

    // A path begun less than a frame ago tells nothing of before its start: the paddle is taken
    // to have stood there (so a short path does not magnify a small movement). A full path that
    // spans less than a frame (above 15,000 frames per second) gives its own rate.
    const float span = oldest > start ? end - oldest : curve_span;
    *cx = mx / span;
    *cy = my / span;
}
