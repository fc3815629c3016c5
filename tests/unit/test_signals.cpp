// The process's signal handlers: a close request ends the run normally, a fatal signal ends the
// process at once with that signal and one line on standard error, and a handler in force
// before Allegro's (a sanitizer's) is kept; a close signal ignored at start stays ignored, and
// one held back during start-up is taken as a close request once released; a write to a pipe
// whose reader is gone fails instead of ending the process.
#include "shell/globals.h"
#include "shell/signals.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const int handled_signals[] = {SIGTERM, SIGINT, SIGHUP,  SIGSEGV, SIGBUS,
                               SIGFPE,  SIGILL, SIGABRT, SIGQUIT, SIGPIPE};

// Puts every handled signal's disposition back after each test, and the close request.
class SignalHandlers : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < count; i++)
            sigaction(handled_signals[i], nullptr, &saved[i]);
        pthread_sigmask(SIG_SETMASK, nullptr, &saved_mask);
        close_requested = false;
    }
    void TearDown() override {
        release_close_signals(); // a test that held them and failed early
        // A signal a failed test left pending is taken while ignored, then all is put back.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        for (int i = 0; i < 3; i++)
            sigaction(handled_signals[i], &ignore, nullptr);
        pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
        for (int i = 0; i < count; i++)
            sigaction(handled_signals[i], &saved[i], nullptr);
        close_requested = false;
    }
    static const int count = sizeof handled_signals / sizeof handled_signals[0];
    struct sigaction saved[count];
    sigset_t saved_mask;
};

void set_default(int number) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

void (*handler_of(int number))(int) {
    struct sigaction action = {};
    sigaction(number, nullptr, &action);
    return action.sa_handler;
}

class CloseSignal : public SignalHandlers, public ::testing::WithParamInterface<int> {};

TEST_P(CloseSignal, RaisesTheCloseRequestAndTheProcessGoesOn) {
    set_default(GetParam());
    remember_inherited_handlers();
    install_signal_handlers();
    ASSERT_FALSE(close_requested);
    raise(GetParam());
    EXPECT_TRUE(close_requested);
}

// Started with the signal ignored (nohup's SIGHUP, a background job's SIGINT): it stays so.
TEST_P(CloseSignal, IgnoredAtStartStaysIgnored) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(GetParam(), &ignore, nullptr);
    remember_inherited_handlers();
    set_default(GetParam()); // what allegro_init leaves is of no account
    install_signal_handlers();
    EXPECT_EQ(handler_of(GetParam()), SIG_IGN);
    raise(GetParam());
    EXPECT_FALSE(close_requested);
}

bool blocked(int number) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, number) == 1;
}

// Held from the first code of the program: a signal sent then waits, whatever handler is in
// force meanwhile, and is a close request once the game's handlers are in and it is released.
TEST_P(CloseSignal, HeldAtStartIsTakenOnRelease) {
    set_default(GetParam());
    hold_close_signals();
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_TRUE(blocked(number));
    raise(GetParam()); // at its default action: it would end the process if it came through
    remember_inherited_handlers();
    install_signal_handlers();
    EXPECT_FALSE(close_requested);
    release_close_signals();
    EXPECT_TRUE(close_requested);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_FALSE(blocked(number));
}

INSTANTIATE_TEST_SUITE_P(TermIntHup, CloseSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// Release puts back the mask the process was started with: a close signal its parent had
// blocked stays blocked; a second release changes nothing.
TEST_F(SignalHandlers, ReleaseRestoresTheStartMask) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &hup, nullptr);
    hold_close_signals();
    release_close_signals();
    EXPECT_TRUE(blocked(SIGHUP));
    EXPECT_FALSE(blocked(SIGTERM));
    EXPECT_FALSE(blocked(SIGINT));
    pthread_sigmask(SIG_UNBLOCK, &hup, nullptr);
    release_close_signals();
    EXPECT_FALSE(blocked(SIGHUP));
}

struct Fatal {
    int number;
    const char* name;
};

class FatalSignal : public SignalHandlers, public ::testing::WithParamInterface<Fatal> {};

// The death test's child: no core file, our handler in force, the signal.
void raise_with_handlers_installed(int number) {
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    set_default(number); // whatever the test runner or a sanitizer put there
    remember_inherited_handlers();
    install_signal_handlers();
    raise(number);
    std::fputs("still running after the signal\n", stderr);
    std::_Exit(0);
}

// In a child process (a death test): killed by the signal itself, after its line.
TEST_P(FatalSignal, EndsTheProcessWithThatSignalAfterOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Fatal f = GetParam();
    EXPECT_EXIT(raise_with_handlers_installed(f.number), ::testing::KilledBySignal(f.number),
                std::string("kelvo: fatal signal ") + f.name);
}

// Allegro puts the handler back at exit with signal(2), which drops SA_RESETHAND: the signal
// must still end the process rather than come back to the handler for ever.
void raise_after_signal_put_the_handler_back(int number) {
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    set_default(number);
    remember_inherited_handlers();
    install_signal_handlers();
    signal(number, handler_of(number));
    raise(number);
    std::fputs("still running after the signal\n", stderr);
    std::_Exit(0);
}

TEST_P(FatalSignal, EndsTheProcessWhenPutBackBySignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Fatal f = GetParam();
    EXPECT_EXIT(raise_after_signal_put_the_handler_back(f.number),
                ::testing::KilledBySignal(f.number), std::string("kelvo: fatal signal ") + f.name);
}

INSTANTIATE_TEST_SUITE_P(EachFatalSignal, FatalSignal,
                         ::testing::Values(Fatal{SIGSEGV, "SIGSEGV"}, Fatal{SIGBUS, "SIGBUS"},
                                           Fatal{SIGFPE, "SIGFPE"}, Fatal{SIGILL, "SIGILL"},
                                           Fatal{SIGABRT, "SIGABRT"}, Fatal{SIGQUIT, "SIGQUIT"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The X server's end of the connection gone: the write fails with EPIPE and the process goes
// on (Xlib then tells of the lost connection). Caught, not ignored: an ignored one would stay
// so in a program the game starts.
TEST_F(SignalHandlers, AWriteToAPeerThatWentAwayFailsAndTheProcessGoesOn) {
    set_default(SIGPIPE);
    remember_inherited_handlers();
    install_signal_handlers();
    EXPECT_NE(handler_of(SIGPIPE), SIG_DFL);
    EXPECT_NE(handler_of(SIGPIPE), SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const char byte = 'x';
    errno = 0;
    EXPECT_EQ(write(ends[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}

void sanitizer_stand_in(int) {}

// A sanitizer's runtime installs its handlers before main; Allegro's replace them, and ours
// must put that one back rather than cover it. A signal that had none gets ours.
TEST_F(SignalHandlers, AHandlerInForceBeforeAllegroIsKept) {
    struct sigaction earlier = {};
    earlier.sa_handler = sanitizer_stand_in;
    sigemptyset(&earlier.sa_mask);
    sigaction(SIGSEGV, &earlier, nullptr);
    set_default(SIGBUS);
    remember_inherited_handlers();

    set_default(SIGSEGV); // what allegro_init leaves is of no account
    install_signal_handlers();

    EXPECT_EQ(handler_of(SIGSEGV), &sanitizer_stand_in);
    EXPECT_NE(handler_of(SIGBUS), SIG_DFL);
    EXPECT_NE(handler_of(SIGBUS), &sanitizer_stand_in);
}

} // namespace
