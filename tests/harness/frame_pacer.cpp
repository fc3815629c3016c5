// Stands in for a 60 Hz display with vertical sync, where the game runs on software OpenGL,
// which has no swap control. Preloaded into the game (LD_PRELOAD), it wraps glXSwapBuffers:
// after the real swap it sleeps to the next absolute 1/60 s deadline, as a flip waits for the
// display's next refresh. A frame that misses its deadline waits for the one after, as with
// vertical sync. KELVO_PACE_HZ sets another rate (1 to 1000), fractional ones too (60.32, the
// standard 800x600 mode's; 59.94).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

using swap_function = void (*)(void* display, unsigned long drawable);

static const long nanoseconds_per_second = 1000000000L;
static const double default_rate_hz = 60;

static timespec deadline; // the next refresh; zero until the first swap
static long period_ns;

static double rate_hz() {
    const char* text = std::getenv("KELVO_PACE_HZ");
    char* end = nullptr;
    double hz = text ? std::strtod(text, &end) : default_rate_hz;
    if (text && (end == text || *end != '\0'))
        return default_rate_hz;
    return hz >= 1 && hz <= 1000 ? hz : default_rate_hz;
}

static void advance(timespec* t, long ns) {
    t->tv_nsec += ns;
    while (t->tv_nsec >= nanoseconds_per_second) {
        t->tv_nsec -= nanoseconds_per_second;
        t->tv_sec++;
    }
}

static bool before(const timespec* a, const timespec* b) {
    return a->tv_sec < b->tv_sec || (a->tv_sec == b->tv_sec && a->tv_nsec < b->tv_nsec);
}

// The same name and calling convention as libGL's; the display and drawable are passed on.
extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    static swap_function real_swap;
    if (!real_swap)
        real_swap = reinterpret_cast<swap_function>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (real_swap)
        real_swap(display, drawable);

    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (deadline.tv_sec == 0) {
        period_ns = std::lround(nanoseconds_per_second / rate_hz());
        deadline = now;
    }
    // The next refresh after now.
    while (!before(&now, &deadline))
        advance(&deadline, period_ns);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}
