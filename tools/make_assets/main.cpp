// make_assets: writes Kelvo's data files, every one of them or the named jobs only.
//
//   make_assets <data folder> [job ...]
//   make_assets --list
//
// Everything is computed from constants, the game's own sizes and fixed random seeds, and the
// fonts are read from beside this source, so two runs write the same bytes on any machine.
#include "assets.h"

#include <cstdio>
#include <cstring>

#ifndef MAKE_ASSETS_SOURCES
#error "MAKE_ASSETS_SOURCES: the folder of this generator, with its fonts/"
#endif

struct Job {
    const char* name;
    bool (*run)(const Folders&);
    const char* what;
};

// In the order they run.
static const Job JOBS[] = {
    {"font", make_font, "fonts/scifi2k2.ttf and its licence, copied from the Play faces"},
    {"pictures", make_pictures, "images/paddle.tga, ball.tga, life.bmp"},
    {"title", make_title, "images/Kelvo_title2.bmp, text set with FreeType"},
    {"sounds", make_sounds, "sounds/*.wav, each from its own noise seed"},
    {"icon", make_icon, "icons/org.kelvo.Kelvo-*.png, 48, 64, 128 and 256 pixels"},
};

static const Job* find_job(const char* name) {
    for (const Job& job : JOBS)
        if (std::strcmp(job.name, name) == 0)
            return &job;
    return nullptr;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Job& job : JOBS)
            std::printf("%-10s %s\n", job.name, job.what);
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <data folder> [job ...]\n       %s --list\n", argv[0],
                     argv[0]);
        return 2;
    }
    const Folders folders = {argv[1], MAKE_ASSETS_SOURCES};
    for (int i = 2; i < argc; i++)
        if (!find_job(argv[i])) {
            std::fprintf(stderr, "no job called %s (see --list)\n", argv[i]);
            return 2;
        }
    for (const Job& job : JOBS) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; i++)
            wanted = wanted || std::strcmp(argv[i], job.name) == 0;
        if (wanted && !job.run(folders)) {
            std::fprintf(stderr, "the job %s failed\n", job.name);
            return 1;
        }
    }
    return 0;
}
