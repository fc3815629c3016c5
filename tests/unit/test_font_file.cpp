// The font file's table directory is checked before FreeType sees it: a file cut short must be
// refused even where FreeType would open it and render the first glyphs.
#include "kit/font_file.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<char> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FontFile : public ::testing::Test {
  protected:
    void SetUp() override {
        font = read_all(std::string(KELVO_DATA_DIR) + "/fonts/scifi2k2.ttf");
        ASSERT_GT(font.size(), 1000u);
        // One file per test: ctest runs the tests of this suite side by side.
        path = ::testing::TempDir() + "kelvo_font_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ttf";
    }
    void TearDown() override { std::remove(path.c_str()); }

    bool complete_with(const std::vector<char>& bytes, size_t length) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(length));
        return ol::font_file_complete(path.c_str());
    }

    std::vector<char> font;
    std::string path;
};

TEST_F(FontFile, TheGamesFontIsComplete) {
    EXPECT_TRUE(complete_with(font, font.size()));
}

TEST_F(FontFile, EveryCutOfTheFileIsRefused) {
    // Half the file is the case FreeType itself lets through.
    const size_t cuts[] = {font.size() / 2, font.size() - 1, 13, 12 + 16 * 3, font.size() / 10};
    for (size_t cut : cuts)
        EXPECT_FALSE(complete_with(font, cut)) << "cut at " << cut << " of " << font.size();
}

TEST_F(FontFile, ATableRunningPastTheEndIsRefused) {
    std::vector<char> bad = font;
    // The first table record's length field (bytes 12 + 12 .. 12 + 15) made huge.
    bad[24] = bad[25] = bad[26] = bad[27] = char(0xFF);
    EXPECT_FALSE(complete_with(bad, bad.size()));
}

TEST_F(FontFile, OtherKindsOfFileAreLeftToTheFontEngine) {
    const std::vector<char> not_a_font = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(complete_with(not_a_font, not_a_font.size()));
    EXPECT_TRUE(complete_with(font, 0)); // empty: FreeType refuses it itself
    EXPECT_TRUE(ol::font_file_complete("/nonexistent/kelvo/font.ttf"));
}

} // namespace
