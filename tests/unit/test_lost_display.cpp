// The end when the X server goes away: the one line told on standard error, and an end that
// runs nothing of the process's own shutdown.
#include "shell/lost_display.h"
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string line_for(const char* name, std::size_t size = 512) {
    std::string buffer(size, '#');
    const std::size_t length = lost_display_line(&buffer[0], buffer.size(), name);
    EXPECT_LT(length, size);
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_EQ(std::strlen(buffer.c_str()), length);
    return buffer.substr(0, length);
}

TEST(LostDisplayLine, NamesTheDisplay) {
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {":61.0", "kelvo: lost the connection to the X server of display :61.0, ending\n"},
        {"localhost:10.0",
         "kelvo: lost the connection to the X server of display localhost:10.0, ending\n"},
        {"", "kelvo: lost the connection to the X server of display (unknown), ending\n"},
        {nullptr, "kelvo: lost the connection to the X server of display (unknown), ending\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line_for(c.name), c.line) << (c.name != nullptr ? c.name : "no name");
}

// A name that does not fit is cut, and the line still ends as every line does.
TEST(LostDisplayLine, ALongNameIsCutAndTheLineStillEnds) {
    const std::string name(600, 'x');
    const std::string line = line_for(name.c_str(), 100);
    EXPECT_EQ(line.size(), 99u);
    EXPECT_EQ(line.rfind("kelvo: lost the connection", 0), 0u);
    EXPECT_EQ(line.substr(line.size() - 9), ", ending\n");

    for (std::size_t size : {4, 2}) {
        const std::string tiny = line_for(":0", size);
        EXPECT_EQ(tiny.size(), size - 1);
        EXPECT_EQ(tiny.back(), '\n');
    }
    EXPECT_EQ(line_for(":0", 1), "");
}

// Whatever was registered with atexit would run on exit(); a destructor of a global as well
// (they run the same way). One that ran would change the status and add a line.
void registered_at_exit() {
    const char text[] = "atexit ran\n";
    ssize_t n = write(STDERR_FILENO, text, sizeof text - 1);
    (void)n;
    _exit(3);
}

void end_after_registering() {
    std::atexit(registered_at_exit);
    end_for_lost_display(":61.0");
}

TEST(LostDisplayEnd, StatusOneAndTheLineAloneWithoutAtexit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole of standard error, anchored at both ends: that line and nothing else.
    EXPECT_EXIT(end_after_registering(), ::testing::ExitedWithCode(1),
                "^kelvo: lost the connection to the X server of display :61\\.0, ending\n$");
}

// The event thread and the main thread can meet the lost connection together: one line all the
// same. The threads are let go at once, so that without the claim most runs would tell several.
void end_on_many_threads_at_once() {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([&go] {
            while (!go)
                std::this_thread::yield();
            end_for_lost_display(":61.0");
        });
    go = true;
    for (std::thread& t : threads)
        t.join(); // never returns: the process ends first
}

TEST(LostDisplayEnd, ThreadsEndingTogetherTellOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_on_many_threads_at_once(), ::testing::ExitedWithCode(1),
                "^kelvo: lost the connection to the X server of display :61\\.0, ending\n$");
}

} // namespace
