// The game's typeface: Play Bold, unchanged, under the name the game looks for, with its
// licence beside it.
#include "assets.h"

#include <cstdio>
#include <fstream>
#include <iterator>

static bool copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", from.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    return !in.bad() && write_file(to, bytes);
}

bool make_font(const Folders& f) {
    return copy_file(f.sources + "/fonts/Play-Bold.ttf", output_path(f, "fonts/scifi2k2.ttf")) &&
           copy_file(f.sources + "/fonts/LICENSE-Play.txt",
                     output_path(f, "fonts/LICENSE-Play.txt"));
}
