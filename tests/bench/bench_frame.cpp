// Frame cost on the real screen: the bare clear-and-flip loop against the game's own frame of a
// rally in flight (draw_screen), in the same run, taking turns; and the frame by part.
//   bench_frame [--size WxH] [frames] [data folder] [loop]
//   bench_frame [--size WxH] paced [seconds] [data folder]
// The game's screen opens full screen, as the game's does (the whole X screen where no window
// manager runs); --size gives the window that size instead. The bare loop is a plain glClear of
// the whole window and a page flip, outside the kit. Run it on a display, e.g.
// tests/harness/with-xvfb.sh build/test/tests/bench_frame (KELVO_XVFB_SCREEN=1920x1080x24 for a
// screen of another size). Naming one
// loop (e.g. "full") runs only that one, for a profiler: under
//   LP_NUM_THREADS=0 valgrind --tool=callgrind --toggle-collect='run(Loop&, int, int)'
// the instruction counts are those of the measured frames, warm-up excluded, with the
// software renderer's own drawing done on this thread.
// "paced" runs the bare loop and the game's frame for that many seconds each (default 5), in
// turns, and prints the CPU each used (every thread of the process): with the
// frame pacer preloaded (LD_PRELOAD=build/test/tests/libframe_pacer.so) that is the CPU at a 60 Hz
// display. Every loop asks for a swap interval of 0 first, whatever the kit asked at start-up.
#include "fresh_game.h"
#include "game/ball.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "kit/ol.h"
#include "render/arena.h"
#include "render/camera.h"
#include "render/fonts.h"
#include "render/pictures.h"
#include "render/scene.h"

#include <allegro.h>
#include <alleggl.h>
#include <xalleg.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

static const int DEFAULT_FRAMES = 2000;
static const int ROUNDS = 8; // the loops take turns, so a noisy moment hits all alike
static const double DEFAULT_PACED_SECONDS = 5;
static const int PACED_ROUNDS = 4;

using Clock = std::chrono::steady_clock;

// The data folder beside this source file's tests folder, unless one is given.
static std::string default_data_folder() {
    std::string here = __FILE__;
    size_t cut = here.rfind("/tests/bench/");
    return cut == std::string::npos ? std::string("data") : here.substr(0, cut) + "/data";
}

static void load_resources(const std::string& data) {
    if (!load_font(LargeFont, data + "/"))
        fprintf(stderr, "bench_frame: no font in %s\n", data.c_str());
    load_paddle_picture((data + "/images/paddle.tga").c_str());
    ball_img.Load((data + "/images/ball.tga").c_str(), 0);
    life_img.Load((data + "/images/life.bmp").c_str(), 0);
}

// A rally in flight: the ball served and half-way down the arena, a few points won and lost.
static void set_up_rally() {
    fresh_game();
    const ol::Rgba blue(0, 0, 255, 255);
    player.set_colors(blue, blue);
    enemy.set_colors(blue, blue);
    difficulty_level = 0.027f;
    player_score = 12350;
    player_lives = start_lives - 1;
    player.reposition(60, 40);
    enemy.reposition(-30, -20);
    ball.serve(60, 40, -11.5f);
    ball.waiting_for_serve = false;
    update_arena_color();
}

// Moves the ball along the depth and across, as a rally would, without the rules' outcomes.
static void advance_ball(int frame) {
    int phase = frame % 1200;
    float t = phase < 600 ? phase : 1200 - phase; // 0 .. 600 and back
    ball.z = -50 - t;
    ball.x = -120 + t * 0.3f;
    ball.y = 60 - t * 0.15f;
    enemy.reposition(ball.x * 0.8f, ball.y * 0.8f);
}

// The whole window cleared and flipped, as a plain AllegroGL program would (run() leaves the
// kit's state for it and puts it back after).
static void frame_bare(int) {
    glClear(GL_COLOR_BUFFER_BIT);
    allegro_gl_flip();
}

// The game's frame, as the frame loop draws and shows it (its own clear first).
static void frame_full(int i) {
    advance_ball(i);
    draw_screen();
    ol::Canvas::Refresh();
}

// The ball waiting on the player's paddle before a serve.
static void frame_waiting(int) {
    ball.x = player.x, ball.y = player.y, ball.z = 0;
    draw_screen();
    ol::Canvas::Refresh();
}

// The parts of the frame one at a time, each over a cleared screen.
static void frame_depth(int i) {
    advance_ball(i);
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    arena.draw_frame(ball.z);
    ol::Canvas::Refresh();
}

static void frame_faces(int) {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    arena.draw();
    ol::Canvas::Refresh();
}

static void frame_objects(int i) {
    advance_ball(i);
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    enemy.draw();
    ball.draw();
    player.draw();
    ol::Canvas::Refresh();
}

static void frame_hud(int) {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    draw_hud();
    ol::Canvas::Refresh();
}

struct Loop {
    const char* key; // names the loop on the command line
    const char* name;
    void (*frame)(int);
    double seconds[ROUNDS]; // wall clock of each round
    double cpu_seconds; // all threads of this process (the renderer's included), not the X server
};

// The bare loop runs outside the kit: the whole window its viewport, no scissor, black to clear
// with; the kit's state comes back after it.
static bool outside_kit(const Loop& loop) {
    return loop.frame == frame_bare;
}

static void enter(const Loop& loop) {
    if (!outside_kit(loop))
        return;
    ol::Canvas::Flush();
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, ol::Frame::WindowWidth(), ol::Frame::WindowHeight());
    glClearColor(0, 0, 0, 1);
}

static void leave(const Loop& loop) {
    if (outside_kit(loop))
        glPopAttrib();
}

static double process_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The first frames of each loop make the software renderer compile its shaders.
static void warm_up(Loop& loop, int frames) {
    enter(loop);
    for (int i = 0; i < frames; i++)
        loop.frame(i);
    leave(loop);
}

// Never inlined: a profiler counts the measured frames by this function's name.
__attribute__((noinline)) static void run(Loop& loop, int round, int frames) {
    enter(loop);
    const Clock::time_point start = Clock::now();
    const double cpu_start = process_cpu_seconds();
    for (int i = 0; i < frames; i++)
        loop.frame(i);
    loop.cpu_seconds += process_cpu_seconds() - cpu_start;
    loop.seconds[round] = std::chrono::duration<double>(Clock::now() - start).count();
    leave(loop);
}

static double total_seconds(const Loop& loop) {
    double sum = 0;
    for (double s : loop.seconds)
        sum += s;
    return sum;
}

// The loop's frame rate over the bare loop's, round by round, and the median of those: a round
// that another program disturbed moves it less than it moves the totals.
static double median_to_bare(const Loop& loop, const Loop& bare) {
    double ratios[ROUNDS];
    for (int r = 0; r < ROUNDS; r++)
        ratios[r] = bare.seconds[r] / loop.seconds[r];
    std::sort(ratios, ratios + ROUNDS);
    return (ratios[(ROUNDS - 1) / 2] + ratios[ROUNDS / 2]) / 2;
}

// The bare loop and the game's frame for the given seconds each, in turns, and the CPU each
// used over that time.
static int run_paced(double seconds) {
    Loop bare = {"bare", "bare clear + flip", frame_bare, {}, 0};
    Loop full = {"full", "full rally frame", frame_full, {}, 0};
    Loop* loops[] = {&bare, &full};
    const int count = sizeof loops / sizeof loops[0];
    int frames[count] = {};
    for (Loop* loop : loops)
        warm_up(*loop, 30);
    for (int r = 0; r < PACED_ROUNDS; r++)
        for (int l = 0; l < count; l++) {
            Loop& loop = *loops[l];
            const Clock::time_point end =
                Clock::now() +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            enter(loop);
            const double cpu_start = process_cpu_seconds();
            int i = 0;
            while (Clock::now() < end)
                loop.frame(i++);
            const double cpu = process_cpu_seconds() - cpu_start;
            leave(loop);
            loop.cpu_seconds += cpu;
            frames[l] += i;
            printf("round %d %-18s %6d frames in %.1f s, cpu %.3f s\n", r + 1, loop.name, i,
                   seconds, cpu);
        }
    for (int l = 0; l < count; l++)
        printf("%-18s cpu per %.1f s %.3f s, %.2f of the bare loop's, %.1f frames/s\n",
               loops[l]->name, seconds, loops[l]->cpu_seconds / PACED_ROUNDS,
               loops[l]->cpu_seconds / bare.cpu_seconds, frames[l] / (seconds * PACED_ROUNDS));
    return 0;
}

// The game's window made that size, as a window manager would, and drawn into until the kit has
// seen it.
static bool size_window(int w, int h) {
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (display == nullptr)
        return false;
    XResizeWindow(display, _xwin.window, unsigned(w), unsigned(h));
    XSync(display, False);
    XCloseDisplay(display);
    for (int i = 0; i < 500; i++) {
        ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
        ol::Canvas::Refresh();
        if (ol::Frame::WindowWidth() == w && ol::Frame::WindowHeight() == h)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int main(int argc, char** argv) {
    int size_w = 0, size_h = 0;
    if (argc > 2 && std::string(argv[1]) == "--size") {
        if (sscanf(argv[2], "%dx%d", &size_w, &size_h) != 2 || size_w <= 0 || size_h <= 0) {
            fprintf(stderr, "bench_frame: --size takes WIDTHxHEIGHT\n");
            return 2;
        }
        argv[2] = argv[0];
        argc -= 2, argv += 2;
    }
    const bool paced = argc > 1 && std::string(argv[1]) == "paced";
    const double paced_seconds =
        paced && argc > 2 ? atof(argv[2]) : (paced ? DEFAULT_PACED_SECONDS : 0);
    const int frames = paced ? 1 : argc > 1 ? atoi(argv[1]) : DEFAULT_FRAMES;
    const std::string data = argc > 2 + paced ? argv[2 + paced] : default_data_folder();
    const std::string only = !paced && argc > 3 ? argv[3] : "";
    if (frames <= 0 || (paced && paced_seconds <= 0)) {
        fprintf(stderr,
                "usage: %s [--size WxH] [frames] [data folder] [loop]\n"
                "       %s [--size WxH] paced [seconds] [data folder]\n",
                argv[0], argv[0]);
        return 2;
    }
    if (!ol::Setup::SetupProgram(true, true, true) ||
        !ol::Setup::SetupScreen(800, 600, size_w == 0, 32, 8, 0)) {
        fprintf(stderr, "bench_frame: no OpenGL screen (is DISPLAY set?)\n");
        return 1;
    }
    if (size_w > 0 && !size_window(size_w, size_h)) {
        fprintf(stderr, "bench_frame: the window never became %d x %d\n", size_w, size_h);
        return 1;
    }
    // A full screen's window takes its size from the desktop: drawn into until it has.
    for (int i = 0; i < 100 && size_w == 0; i++) {
        ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
        ol::Canvas::Refresh();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // the drawing's cost, not the display's rate
    const char* swap_control =
        ol::Setup::AskSwapInterval(0) ? "swap control offered" : "no swap control offered";
    load_resources(data);
    set_up_rally();
    if (paced) {
        printf("paced run, window %d x %d, swap interval 0 asked (%s), %s\n",
               ol::Frame::WindowWidth(), ol::Frame::WindowHeight(), swap_control,
               (const char*)glGetString(GL_RENDERER));
        return run_paced(paced_seconds);
    }

    Loop loops[] = {{"bare", "bare clear + flip", frame_bare, {}, 0},
                    {"full", "full rally frame", frame_full, {}, 0},
                    {"waiting", "ball waiting to serve", frame_waiting, {}, 0},
                    {"depth", "  depth frame", frame_depth, {}, 0},
                    {"objects", "  paddles + ball", frame_objects, {}, 0},
                    {"hud", "  heads-up display", frame_hud, {}, 0},
                    {"faces", "  arena's faces", frame_faces, {}, 0}};
    bool known = only.empty();
    for (const Loop& loop : loops)
        known = known || only == loop.key;
    if (!known) {
        fprintf(stderr, "bench_frame: no loop named %s\n", only.c_str());
        return 2;
    }
    // A warm-up pass of each, then the measured rounds.
    for (Loop& loop : loops)
        if (only.empty() || only == loop.key)
            warm_up(loop, frames / 10 + 1);
    const int per_round = (frames + ROUNDS - 1) / ROUNDS;
    for (int r = 0; r < ROUNDS; r++)
        for (Loop& loop : loops)
            if (only.empty() || only == loop.key)
                run(loop, r, per_round);
    if (!only.empty()) {
        printf("%s: %d frames\n", only.c_str(), per_round * ROUNDS);
        return 0;
    }

    const int total = per_round * ROUNDS;
    const Loop& bare = loops[0];
    const double bare_cpu = bare.cpu_seconds / total;
    printf("%d frames each in %d rounds, window %d x %d, %s, swap interval 0 asked (%s)\n", total,
           ROUNDS, ol::Frame::WindowWidth(), ol::Frame::WindowHeight(),
           (const char*)glGetString(GL_RENDERER), swap_control);
    printf("%-22s %10s %9s %10s %13s\n", "", "frames/s", "to bare", "cpu ms/fr", "cpu over bare");
    for (const Loop& loop : loops) {
        const double cpu = loop.cpu_seconds / total;
        printf("%-22s %10.1f %9.3f %10.3f %13.3f\n", loop.name, total / total_seconds(loop),
               median_to_bare(loop, bare), cpu * 1000, (cpu - bare_cpu) * 1000);
    }
    printf("full frame / bare loop: %.3f (median of the rounds)\n", median_to_bare(loops[1], bare));
    // On a shared machine the wall clock also counts other programs' turns; the process's own
    // CPU time does not, so compare the frames by it when the two disagree.
    printf("bare cpu / full cpu:    %.3f\n", bare.cpu_seconds / loops[1].cpu_seconds);
    return 0;
}
