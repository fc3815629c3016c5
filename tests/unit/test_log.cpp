// The game's text log: one line per call, in the file as soon as the call returns (the game may
// end without closing it).
#include "shell/globals.h"
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Log, EachLineIsInTheFileWhenTheCallReturns) {
    const std::string path = ::testing::TempDir() + "kelvo_log_test.log";
    log_file.close();
    log_file.open(path, std::ios::out | std::ios::trunc);
    ASSERT_TRUE(log_file.is_open());

    log("paddle curve 1.5");
    EXPECT_EQ(read_file(path), "paddle curve 1.5\n");
    log(""); // an empty message still ends its line
    log("second entry");
    EXPECT_EQ(read_file(path), "paddle curve 1.5\n\nsecond entry\n");

    close_log();
    EXPECT_EQ(read_file(path), "paddle curve 1.5\n\nsecond entry\n");
    std::remove(path.c_str());
}

} // namespace
