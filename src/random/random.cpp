// Random helpers. glibc's rand() reaches 2147483647, but the game's helpers are tuned for a
// generator that yields 0 to 32767, so they take the high 15 bits of each draw.
#include "random.h"

#include <cstdlib>

static const int random_shift = 16;    // 31-bit rand() down to 15 bits
static const float random_top = 32767; // largest value of random15()

int random15() {
    return rand() >> random_shift;
}

float random_float(float min, float max) {
    return min + (float)random15() / random_top * (max - min);
}

int random_int(int min, int max) {
    return min + random15() % (max - min + 1);
}
