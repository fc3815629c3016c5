// A paddle's recent path: where it stood after each play step, with the game time each step
// took. Its curve is its movement per frame at deltaTime 1 (1/60 s of game time), so a strike
// takes the same curve from the same hand at 60 frames per second and at 2,000.
#pragma once

class paddle_track_class {
  public:
    paddle_track_class() { clear(); }
    // Forgets the path: the next curve is 0 until the paddle has moved again.
    void clear();
    // The paddle stands at (x, y) after a step that took `elapsed` game time, in frames at
    // deltaTime 1.
    void record(float x, float y, float elapsed);
    // The paddle's movement over the last frame of game time up to its newest position, sign
    // reversed (a paddle moving right has a negative curve x). Exactly the last step's movement
    // at deltaTime 1; at other rates the steps within the frame, and the one that crosses its
    // start by the share of its time within it, read between the steps at which the position
    // changed (see the .cpp), so that it changes smoothly with the rate. 0 for a paddle that
    // has not moved for a frame, and while fewer than two positions are known; a path begun
    // less than a frame ago counts as if the paddle had stood at its first position before.
    void curve(float* cx, float* cy) const;

  private:
    int at(int back) const;     // the index of the position `back` positions before the newest
    bool moved(int back) const; // that position differs from the one before it
    // Enough steps for one frame of game time up to 15,000 frames per second; at higher rates
    // the curve spans the steps that are kept.
    static const int capacity = 256;
    float xs_[capacity], ys_[capacity], elapsed_[capacity];
    int newest_; // index of the newest position
    int count_;  // positions kept, at most capacity
};
