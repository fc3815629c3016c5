// Close requests and fatal signals (see signals.h).
#include "signals.h"

#include "globals.h"
#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

static_assert(std::atomic<bool>::is_always_lock_free,
              "the close request is set from a signal handler");

static const int close_signals[] = {SIGTERM, SIGINT, SIGHUP};
static const int close_count = sizeof close_signals / sizeof close_signals[0];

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
// Which close signals were ignored at start; written with inherited.
static bool close_ignored[close_count];

// The mask the process was started with, and whether the close signals are held back now;
// written by hold_close_signals and release_close_signals, on the main thread only.
static sigset_t start_mask;
static bool holding = false;

static sigset_t close_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : close_signals)
        sigaddset(&set, number);
    return set;
}

static void on_close_signal(int) {
    close_requested = true;
}

// A write to a connection whose other end is gone (the X server's) raises SIGPIPE before the
// write fails; caught and dropped, the write fails with EPIPE and the error takes its course
// (for X, lost_display.h). Caught rather than ignored: a program the game starts (a message
// box) gets its default back at exec, as it would not with SIG_IGN.
static void on_broken_pipe(int) {}

static size_t length_of(const char* text) {
    size_t n = 0;
    while (text[n] != '\0')
        n++;
    return n;
}

// The signal's default action is put back and the signal let through, so raising it again
// ends the process with that signal at once (core dump where the limits allow). Done here,
// not left to SA_RESETHAND alone: Allegro puts this handler back at exit with signal(2),
// which drops that flag.
static void on_fatal_signal(int number) {
    const int saved_errno = errno;
    for (const FatalSignal& s : fatal_signals) {
        if (s.number == number) {
            ssize_t written = write(STDERR_FILENO, s.line, length_of(s.line));
            (void)written; // nothing to do about a lost line
        }
    }
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, number);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    errno = saved_errno;
    raise(number);
}

static bool is_handler(const struct sigaction& action) {
    if (action.sa_flags & SA_SIGINFO)
        return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void hold_close_signals() {
    const sigset_t set = close_set();
    holding = pthread_sigmask(SIG_BLOCK, &set, &start_mask) == 0;
}

void release_close_signals() {
    if (!holding)
        return;
    holding = false;
    // Only the close signals the process was started without: one its parent blocked stays so.
    sigset_t set;
    sigemptyset(&set);
    for (int number : close_signals) {
        if (sigismember(&start_mask, number) == 0)
            sigaddset(&set, number);
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void remember_inherited_handlers() {
    for (int i = 0; i < fatal_count; i++)
        sigaction(fatal_signals[i].number, nullptr, &inherited[i]);
    for (int i = 0; i < close_count; i++) {
        struct sigaction action = {};
        sigaction(close_signals[i], nullptr, &action);
        close_ignored[i] = !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
    }
    inherited_known = true;
}

void install_signal_handlers() {
    struct sigaction close_action = {};
    close_action.sa_handler = on_close_signal;
    sigemptyset(&close_action.sa_mask);
    close_action.sa_flags = SA_RESTART;
    struct sigaction ignore_action = {};
    ignore_action.sa_handler = SIG_IGN;
    sigemptyset(&ignore_action.sa_mask);
    for (int i = 0; i < close_count; i++) {
        const bool keep_ignored = inherited_known && close_ignored[i];
        sigaction(close_signals[i], keep_ignored ? &ignore_action : &close_action, nullptr);
    }

    struct sigaction pipe_action = {};
    pipe_action.sa_handler = on_broken_pipe;
    sigemptyset(&pipe_action.sa_mask);
    pipe_action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &pipe_action, nullptr);

    struct sigaction fatal_action = {};
    fatal_action.sa_handler = on_fatal_signal;
    sigemptyset(&fatal_action.sa_mask);
    fatal_action.sa_flags = SA_RESETHAND;
    for (int i = 0; i < fatal_count; i++) {
        const bool keep_inherited = inherited_known && is_handler(inherited[i]);
        sigaction(fatal_signals[i].number, keep_inherited ? &inherited[i] : &fatal_action, nullptr);
    }
}
