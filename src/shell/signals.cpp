// Close requests and fatal signals (see signals.h).
#include "signals.h"

#include "globals.h"
#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

static_assert(std::atomic<bool>::is_always_lock_free,
              "the close request is set from a signal handler");

static const int close_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The line written for each fatal signal, made in advance: the handler may only write(2).
struct FatalSignal {
    int number;
    const char* line;
};
static const FatalSignal fatal_signals[] = {
    {SIGSEGV, "kelvo: fatal signal SIGSEGV (invalid memory access), ending\n"},
    {SIGBUS, "kelvo: fatal signal SIGBUS (bus error), ending\n"},
    {SIGFPE, "kelvo: fatal signal SIGFPE (arithmetic fault), ending\n"},
    {SIGILL, "kelvo: fatal signal SIGILL (illegal instruction), ending\n"},
    {SIGABRT, "kelvo: fatal signal SIGABRT (abort), ending\n"},
    {SIGQUIT, "kelvo: fatal signal SIGQUIT (quit), ending\n"},
};
static const int fatal_count = sizeof fatal_signals / sizeof fatal_signals[0];

// What each fatal signal had before Allegro started; written by remember_inherited_handlers
// only, once per run, before any handler of ours exists.
static struct sigaction inherited[fatal_count];
static bool inherited_known = false;

static void on_close_signal(int) {
    close_requested = true;
}

static size_t length_of(const char* text) {
    size_t n = 0;
    while (text[n] != '\0')
        n++;
    return n;
}

// Installed with SA_RESETHAND: the signal's default action is back in force on entry, so
// raising it again ends the process with that signal (core dump where the limits allow).
static void on_fatal_signal(int number) {
    const int saved_errno = errno;
    for (const FatalSignal& s : fatal_signals) {
        if (s.number == number) {
            ssize_t written = write(STDERR_FILENO, s.line, length_of(s.line));
            (void)written; // nothing to do about a lost line
        }
    }
    errno = saved_errno;
    raise(number);
}

static bool is_handler(const struct sigaction& action) {
    if (action.sa_flags & SA_SIGINFO)
        return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void remember_inherited_handlers() {
    for (int i = 0; i < fatal_count; i++)
        sigaction(fatal_signals[i].number, nullptr, &inherited[i]);
    inherited_known = true;
}

void install_signal_handlers() {
    struct sigaction close_action = {};
    close_action.sa_handler = on_close_signal;
    sigemptyset(&close_action.sa_mask);
    close_action.sa_flags = SA_RESTART;
    for (int number : close_signals)
        sigaction(number, &close_action, nullptr);

    struct sigaction fatal_action = {};
    fatal_action.sa_handler = on_fatal_signal;
    sigemptyset(&fatal_action.sa_mask);
    fatal_action.sa_flags = SA_RESETHAND;
    for (int i = 0; i < fatal_count; i++) {
        const bool keep_inherited = inherited_known && is_handler(inherited[i]);
        sigaction(fatal_signals[i].number, keep_inherited ? &inherited[i] : &fatal_action, nullptr);
    }
}
