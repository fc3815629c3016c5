// The steady clock behind clock_ms.
#include "clock.h"

#include <chrono>

static long long steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long (*clock_ms)() = steady_ms;
