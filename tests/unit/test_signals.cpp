// The process's signal handlers: a close request ends the run normally, a fatal signal ends the
// process at once with that signal and one line on standard error, and a handler in force
// before Allegro's (a sanitizer's) is kept.
#include "shell/globals.h"
#include "shell/signals.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace {

const int handled_signals[] = {SIGTERM, SIGINT, SIGHUP,  SIGSEGV, SIGBUS,
                               SIGFPE,  SIGILL, SIGABRT, SIGQUIT};

// Puts every handled signal's disposition back after each test, and the close request.
class SignalHandlers : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < count; i++)
            sigaction(handled_signals[i], nullptr, &saved[i]);
        close_requested = false;
    }
    void TearDown() override {
        for (int i = 0; i < count; i++)
            sigaction(handled_signals[i], &saved[i], nullptr);
        close_requested = false;
    }
    static const int count = sizeof handled_signals / sizeof handled_signals[0];
    struct sigaction saved[count];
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

INSTANTIATE_TEST_SUITE_P(TermIntHup, CloseSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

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

INSTANTIATE_TEST_SUITE_P(EachFatalSignal, FatalSignal,
                         ::testing::Values(Fatal{SIGSEGV, "SIGSEGV"}, Fatal{SIGBUS, "SIGBUS"},
                                           Fatal{SIGFPE, "SIGFPE"}, Fatal{SIGILL, "SIGILL"},
                                           Fatal{SIGABRT, "SIGABRT"}, Fatal{SIGQUIT, "SIGQUIT"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
