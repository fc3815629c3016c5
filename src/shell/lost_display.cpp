// The end of the game when its X server goes away (see lost_display.h).
#include "lost_display.h"

#include <X11/Xlib.h>
#include <atomic>
#include <ctime>
#include <unistd.h>

// Longest line told, bytes with its line break: a display name longer than that is cut.
static const std::size_t line_capacity = 512;
// How long a second thread that meets the lost connection waits for the first one's end before
// it ends the process itself (the first one's write stuck on a full standard error).
static const long later_thread_wait_ms = 1000;

static_assert(std::atomic<bool>::is_always_lock_free, "the end is claimed from any thread at once");
// Set by the first thread to end: several threads can meet the lost connection together (the
// event thread and the main thread each with their own call in progress), and only one tells.
static std::atomic<bool> ending{false};

static const char line_start[] = "kelvo: lost the connection to the X server of display ";
static const char line_end[] = ", ending\n";
static const char no_name[] = "(unknown)";

// Appends text to buffer at *at, keeping room for what must follow (reserve bytes).
static void append(char* buffer, std::size_t size, std::size_t reserve, std::size_t* at,
                   const char* text) {
    for (std::size_t i = 0; text[i] != '\0' && *at + reserve < size; i++)
        buffer[(*at)++] = text[i];
}

std::size_t lost_display_line(char* buffer, std::size_t size, const char* display_name) {
    if (size == 0)
        return 0;
    const std::size_t end_length = sizeof line_end - 1;
    std::size_t at = 0;
    // The name and its start give way to the ending, which always fits when size allows.
    append(buffer, size, end_length + 1, &at, line_start);
    append(buffer, size, end_length + 1, &at,
           display_name != nullptr && display_name[0] != '\0' ? display_name : no_name);
    append(buffer, size, 1, &at, line_end);
    if (size > 1 && buffer[at - 1] != '\n')
        buffer[at - 1] = '\n'; // too small even for the ending: the line still ends
    buffer[at] = '\0';
    return at;
}

void end_for_lost_display(const char* display_name) {
    if (ending.exchange(true)) {
        // Another thread is telling and ending: let it, but not for ever.
        struct timespec left = {later_thread_wait_ms / 1000,
                                (later_thread_wait_ms % 1000) * 1000000};
        while (nanosleep(&left, &left) != 0) {
        }
        _exit(1);
    }
    char line[line_capacity];
    const std::size_t length = lost_display_line(line, sizeof line, display_name);
    std::size_t written = 0;
    while (written < length) {
        const ssize_t n = write(STDERR_FILENO, line + written, length - written);
        if (n <= 0)
            break; // standard error gone too: nothing to tell it with
        written += static_cast<std::size_t>(n);
    }
    _exit(1);
}

// Called by Xlib with the broken connection, on the thread that met it; never returns, or Xlib
// would exit() by itself.
static int on_lost_display(Display* display) {
    end_for_lost_display(display != nullptr ? DisplayString(display) : nullptr);
}

void watch_for_lost_display() {
    XSetIOErrorHandler(on_lost_display);
}
