#!/usr/bin/env bash
# Prints how the game ends when its X server goes away: for each moment of
# tests/harness/lost_display_lib.sh (the title, the ball in flight, the pause after a point, the
# focus pause, GAME OVER, just after F11) and each way the server goes (SIGKILL, SIGTERM), runs
# at delays spread evenly over the span after the moment's start, each on an X server of its
# own. Per pair a tally: the runs that ended right (within 2 s, status 1, the game's one line,
# the log kept, nothing left), the hangs, and how often Xlib's own handler or anything else
# spoke first on standard error; the median and longest time to the end; every wrong run's line
# before its tally. tests/e2e/test_lost_display.sh makes one run of each. A measurement, not a
# test; also for a build of an older commit (the harness is this one's):
#   KELVO_GAME_DIR=build/release/game KELVO_HARNESS=tests/harness \
#   KELVO_GAME_FIGURES=build/release/tests/game_figures tests/bench/lost_display.sh
#   KELVO_BENCH_RUNS     runs of each moment and signal (default 100)
#   KELVO_BENCH_MOMENTS  which moments (default all: title flight point focus game_over f11;
#                        "shutdown", the server gone while the game ends on Escape, only asked)
#   KELVO_BENCH_KILLS    which signals end the server (default "KILL TERM")
#   KELVO_BENCH_SPAN_MS  the delays' span after the moment's start (default 1000)
#   KELVO_BENCH_BUSY     busy loops beside the game (default 0)
#   KELVO_LOST_HANG_MS   how long a game may take before it counts as hung (default 10000)
# Several can run side by side, each on its own servers (a GAME OVER run takes some 20 s).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/lost_display_lib.sh"
e2e_setup

runs=${KELVO_BENCH_RUNS:-100}
span=${KELVO_BENCH_SPAN_MS:-1000}
busy=${KELVO_BENCH_BUSY:-0}
[ "$busy" -eq 0 ] || start_busy_loops "$busy"
wrong=0 pairs=0
for moment in ${KELVO_BENCH_MOMENTS:-$LOST_MOMENTS}; do
    for kill in ${KELVO_BENCH_KILLS:-KILL TERM}; do
        lost_display_moments "$kill" "$moment" "$runs" "$span" || wrong=$((wrong + 1))
        pairs=$((pairs + 1))
    done
done
printf '%d of %d moment and signal pairs had wrong ends; %d busy loops, %s cores, load %s\n' \
    "$wrong" "$pairs" "$busy" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
