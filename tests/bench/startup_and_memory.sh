#!/usr/bin/env bash
# Prints two figures of the real game on its own Xvfb: the time from the start of the process to
# the title picture on screen, and the resident memory during a rally. A measurement, not a test.
#   KELVO_GAME_DIR=build/test/game KELVO_HARNESS=tests/harness tests/bench/startup_and_memory.sh
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup

runs=${KELVO_BENCH_RUNS:-5}
times=()
for i in $(seq 1 "$runs"); do
    t0=$(date +%s%N)
    start_game
    shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000000)))
    press_key Escape
    wait_game_exit 20 || fail "the game did not end after Escape"
    GAME_PID=""
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
printf 'start-up to title picture (ms, %d runs, each a capture poll of ~0.1 s): min %s, median %s, max %s\n' \
    "$runs" "$(echo "$sorted" | head -n 1)" "$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")" \
    "$(echo "$sorted" | tail -n 1)"

start_game
leave_title
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$GAME_PID/status"; }
echo "resident memory on leaving the title: $(rss) kB"
for round in 1 2 3; do
    serve_ball
    for x in 100 700 200 600 400; do
        move_mouse "$x" 300
        sleep 0.5
    done
    echo "resident memory during rally $round: $(rss) kB"
    sleep 2
done
press_key Escape
wait_game_exit 20 || fail "the game did not end after Escape"
