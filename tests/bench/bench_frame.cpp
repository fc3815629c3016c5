// Frame cost on the real screen: the bare clear-and-flip loop against the full frame of a
// rally in flight, in the same run, and a breakdown of the frame by part.
//   bench_frame [frames] [data folder]
// Run it on a display, e.g. tests/harness/with-xvfb.sh build/test/tests/bench_frame.
#include "fresh_game.h"
#include "game/ball.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "kit/ol.h"
#include "render/arena.h"
#include "render/camera.h"
#include "render/scene.h"
#include "shell/globals.h"

#include <allegro.h>
#include <alleggl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

static const int DEFAULT_FRAMES = 2000;
static const int ROUNDS = 4; // the two loops take turns, so a noisy moment hits both alike

using Clock = std::chrono::steady_clock;

// The data folder beside this source file's tests folder, unless one is given.
static std::string default_data_folder() {
    std::string here = __FILE__;
    size_t cut = here.rfind("/tests/bench/");
    return cut == std::string::npos ? std::string("data") : here.substr(0, cut) + "/data";
}

static void load_resources(const std::string& data) {
    if (!LargeFont.Load((data + "/fonts/scifi2k2.ttf").c_str(), font_size, font_size,
                        ol::Rgba::WHITE, 0, true))
        fprintf(stderr, "bench_frame: no font in %s\n", data.c_str());
    paddle_img.Load((data + "/images/paddle.tga").c_str(), 0);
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
    player_lives = 3;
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

static void frame_bare(int) {
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    ol::Canvas::Refresh();
}

static void frame_full(int i) {
    advance_ball(i);
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    draw_screen();
    ol::Canvas::Refresh();
}

// The ball waiting on the player's paddle before a serve.
static void frame_waiting(int) {
    ball.x = player.x, ball.y = player.y, ball.z = 0;
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    draw_screen();
    ol::Canvas::Refresh();
}

// The parts of the frame one at a time, each over a cleared screen.
static void frame_arena(int i) {
    advance_ball(i);
    ol::Canvas::Fill(ol::Rgba::BLACK, ol::COLOR_AND_ALPHA);
    arena.draw();
    arena.draw_frame(ball.z);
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
    const char* name;
    void (*frame)(int);
    double seconds;     // wall clock
    double cpu_seconds; // all threads of this process (the renderer's included), not the X server
};

static double process_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static void run(Loop& loop, int frames) {
    const Clock::time_point start = Clock::now();
    const double cpu_start = process_cpu_seconds();
    for (int i = 0; i < frames; i++)
        loop.frame(i);
    loop.cpu_seconds += process_cpu_seconds() - cpu_start;
    loop.seconds += std::chrono::duration<double>(Clock::now() - start).count();
}

int main(int argc, char** argv) {
    const int frames = argc > 1 ? atoi(argv[1]) : DEFAULT_FRAMES;
    const std::string data = argc > 2 ? argv[2] : default_data_folder();
    if (frames <= 0) {
        fprintf(stderr, "usage: %s [frames] [data folder]\n", argv[0]);
        return 2;
    }
    if (!ol::Setup::SetupProgram(true, true, true) ||
        !ol::Setup::SetupScreen(800, 600, true, 32, 8, 0)) {
        fprintf(stderr, "bench_frame: no OpenGL screen (is DISPLAY set?)\n");
        return 1;
    }
    load_resources(data);
    set_up_rally();

    Loop loops[] = {
        {"bare clear + flip", frame_bare, 0, 0},        {"full rally frame", frame_full, 0, 0},
        {"ball waiting to serve", frame_waiting, 0, 0}, {"  arena, 3 frames", frame_arena, 0, 0},
        {"  paddles + ball", frame_objects, 0, 0},      {"  heads-up display", frame_hud, 0, 0}};
    // A warm-up pass of each, then the measured rounds.
    for (Loop& loop : loops) {
        run(loop, frames / 10 + 1);
        loop.seconds = loop.cpu_seconds = 0;
    }
    const int per_round = (frames + ROUNDS - 1) / ROUNDS;
    for (int r = 0; r < ROUNDS; r++)
        for (Loop& loop : loops)
            run(loop, per_round);

    const int total = per_round * ROUNDS;
    const double bare_fps = total / loops[0].seconds;
    const double bare_cpu = loops[0].cpu_seconds / total;
    printf("%d frames each, 800 x 600, %s\n", total, (const char*)glGetString(GL_RENDERER));
    printf("%-22s %10s %9s %10s %13s\n", "", "frames/s", "to bare", "cpu ms/fr", "cpu over bare");
    for (const Loop& loop : loops) {
        const double fps = total / loop.seconds;
        const double cpu = loop.cpu_seconds / total;
        printf("%-22s %10.1f %9.3f %10.3f %13.3f\n", loop.name, fps, fps / bare_fps, cpu * 1000,
               (cpu - bare_cpu) * 1000);
    }
    printf("full frame / bare loop: %.3f\n", (total / loops[1].seconds) / bare_fps);
    // On a shared machine the wall clock also counts other programs' turns; the process's own
    // CPU time does not, so compare the frames by it when the two disagree.
    printf("bare cpu / full cpu:    %.3f\n", loops[0].cpu_seconds / loops[1].cpu_seconds);
    return 0;
}
