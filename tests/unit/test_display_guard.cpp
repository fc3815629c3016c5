// The guard of the desktop's video mode where there is nothing to guard (no display): it ends at
// once, the game's wait for it returns on its end, and no process of it is left behind.
#include "shell/display_guard.h"
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// The death test's child plays the game: exits 0 when the guard has come and gone, collected.
void start_and_wait_without_display() {
    unsetenv("DISPLAY");
    start_display_guard(800, 600);
    wait_for_display_guard();
    // The guard is collected already: no child of ours is left, not even an ended one.
    const bool no_child = waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
    std::_Exit(no_child ? 0 : 1);
}

TEST(DisplayGuard, WithoutADisplayItEndsAtOnceAndIsCollected) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: one thread, as in main
    EXPECT_EXIT(start_and_wait_without_display(), ::testing::ExitedWithCode(0), "");
}

} // namespace
