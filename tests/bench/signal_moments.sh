#!/usr/bin/env bash
# Prints how the game ends when SIGTERM, SIGINT or SIGHUP comes at delays spread over the first
# 100 ms after the exec and over the 500 ms after Escape, through the harness's launcher (see
# tests/e2e/test_signal_moments.sh, which makes 20 runs of each): per signal and moment how
# many runs ended right, and how many found the signal held, at its default (the loader's
# moment) or the game ended already; every wrong run's line before its tally. A measurement,
# not a test; also for a build of an older commit (the launcher is the harness's own).
#   KELVO_GAME_DIR=build/release/game KELVO_HARNESS=tests/harness \
#   KELVO_SIGNAL_LAUNCHER=build/release/tests/signal_launcher tests/bench/signal_moments.sh
#   KELVO_BENCH_RUNS   runs of each signal and moment (default 100)
#   KELVO_BENCH_BUSY   busy loops beside the game (default 0)
#   KELVO_BENCH_MOMENTS  which moments (default "exec escape")
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/signals_lib.sh"
e2e_setup

runs=${KELVO_BENCH_RUNS:-100}
busy=${KELVO_BENCH_BUSY:-0}
[ "$busy" -eq 0 ] || start_busy_loops "$busy"
wrong=0
moments=${KELVO_BENCH_MOMENTS:-exec escape}
pairs=0
for moment in $moments; do
    span=100000
    [ "$moment" = exec ] || span=500000
    for sig in TERM INT HUP; do
        signal_moments "$sig" "$moment" "$runs" "$span" || wrong=$((wrong + 1))
        pairs=$((pairs + 1))
    done
done
printf '%d of %d signal and moment pairs had wrong ends; %d busy loops, %s cores, load %s\n' \
    "$wrong" "$pairs" "$busy" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
