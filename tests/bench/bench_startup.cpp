// Start-up of the game broken down by phase, in the game's own order: libraries and screen,
// sound, fonts, pictures, sounds, then the title picture drawn and shown. The last two lines
// draw the same title again, so the one-time cost of the first textured draw (the software
// renderer compiling its shaders) stands out.
//   bench_startup [data folder]
// Run it on a display, e.g. tests/harness/with-xvfb.sh build/tests/bench_startup. Mesa keeps
// compiled shaders in ~/.cache/mesa_shader_cache; MESA_SHADER_CACHE_DISABLE=true shows a first
// start on a fresh machine.
#include "kit/ol.h"
#include "render/fonts.h"
#include "render/pictures.h"
#include "sound/samples.h"
#include "sound/sound_driver.h"

#include <allegro.h>
#include <alleggl.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

static const int SCREEN_WIDTH = 800, SCREEN_HEIGHT = 600; // pixels, as the game opens it

static std::string default_data_folder() {
    std::string here = __FILE__;
    size_t cut = here.rfind("/tests/bench/");
    return cut == std::string::npos ? std::string("data") : here.substr(0, cut) + "/data";
}

static double boot_seconds() {
    timespec t;
    clock_gettime(CLOCK_BOOTTIME, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// When this process started, in seconds since boot (the kernel counts it in clock ticks).
static double process_start_seconds() {
    FILE* f = fopen("/proc/self/stat", "r");
    if (!f)
        return -1;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    // Field 22; counting starts after the command name's closing parenthesis (field 2).
    const char* p = strrchr(buf, ')');
    unsigned long long start_ticks = 0;
    if (!p || sscanf(p + 2,
                     "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d "
                     "%*d %*d %llu",
                     &start_ticks) != 1)
        return -1;
    return double(start_ticks) / double(sysconf(_SC_CLK_TCK));
}

static double last_mark = 0;

static void mark(const char* phase) {
    const double now = boot_seconds();
    printf("%-38s %8.1f ms\n", phase, (now - last_mark) * 1000);
    last_mark = now;
}

static std::string phase_name(int count, const char* what) {
    return std::to_string(count) + " " + what;
}

static void draw_title(ol::Bitmap& title) {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    title.Blit(float(SCREEN_W / 2 - title.Width() / 2), float(SCREEN_H / 2 - title.Height() / 2));
    ol::Canvas::Flush();
    glFinish();
}

int main(int argc, char** argv) {
    const double in_main = boot_seconds();
    const double started = process_start_seconds();
    const std::string data = (argc > 1 ? argv[1] : default_data_folder()) + "/";
    last_mark = in_main;
    if (started > 0)
        printf("%-38s %8.1f ms (clock-tick resolution)\n", "process start to main",
               (in_main - started) * 1000);

    if (!ol::Setup::SetupProgram(true, true, true)) {
        fprintf(stderr, "bench_startup: Allegro could not start (is DISPLAY set?)\n");
        return 1;
    }
    mark("Allegro, keyboard, mouse, timer");
    if (!ol::Setup::SetupScreen(SCREEN_WIDTH, SCREEN_HEIGHT, true, 32, 8, 0)) {
        fprintf(stderr, "bench_startup: no OpenGL screen\n");
        return 1;
    }
    ol::Setup::AskSwapInterval(0); // the first frames as fast as they are drawn
    mark("OpenGL screen");
    register_sound_driver();
    install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
    mark("sound driver");

    for (const font_row& row : font_table)
        load_font(*row.font, data);
    mark("fonts");

    for (const picture_row& row : picture_table)
        row.bitmap->Load((data + row.file).c_str(), 0);
    mark(phase_name(picture_count, "pictures").c_str());

    for (const sample_row& row : sample_table)
        *row.handle = load_sample((data + row.file).c_str());
    mark(phase_name(sample_count, "sounds").c_str());

    ol::Bitmap& title = Kelvo_title_img;
    draw_title(title);
    mark("title drawn (first textured draw)");
    ol::Canvas::Refresh();
    mark("title shown (flip)");
    const double first_total = last_mark - (started > 0 ? started : in_main);

    draw_title(title);
    mark("title drawn again");
    ol::Canvas::Refresh();
    mark("title shown again");
    printf("%-38s %8.1f ms\n", started > 0 ? "process start to title shown" : "main to title shown",
           first_total * 1000);
    return 0;
}
END_OF_MAIN()
