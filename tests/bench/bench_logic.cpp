// Cost of one game step of play with the ball in flight: mouse mapping, click latch, the
// sideways and depth flight, the face tests and the computer's paddle, the arena colour.
// Samples are not loaded, so the sound calls stop before the mixer, as with no sound card.
#include "fresh_game.h"
#include "null_platform.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

namespace {

// A ball in the middle of the arena on its way to the computer, curving gently.
ball_class ball_in_flight() {
    ball_class b;
    b.serve(10, -20, -10.5f);
    b.waiting_for_serve = false;
    b.z = -350;
    b.curve_x = 0.2f;
    b.curve_y = -0.1f;
    return b;
}

// A fresh game on a screen that has only its size, the mouse a little off centre.
void set_up_play() {
    null_platform::fake_screen();
    null_platform::reset_input();
    fresh_game();
    mouse_x = 420;
    mouse_y = 310;
}

// Each iteration puts the ball back mid-flight (a 40-byte copy) so that every step is a
// play step rather than a pause after a miss.
void play_step(benchmark::State& state, bool ticked) {
    set_up_play();
    const ball_class start = ball_in_flight();
    for (auto _ : state) {
        ball = start;
        if (ticked)
            game_counter = 1;
        logic();
        benchmark::DoNotOptimize(ball.z);
    }
    null_platform::no_screen();
}

// A frame that saw a 100 Hz tick: the hum update and the debug text are built too.
void BM_LogicPlayStepWithTick(benchmark::State& state) {
    play_step(state, true);
}
// A frame without a tick (above 100 frames per second).
void BM_LogicPlayStepNoTick(benchmark::State& state) {
    play_step(state, false);
}

BENCHMARK(BM_LogicPlayStepWithTick);
BENCHMARK(BM_LogicPlayStepNoTick);

} // namespace

BENCHMARK_MAIN();
