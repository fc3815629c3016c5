#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP at any moment of the start or the end never crash the game: each is
# sent at delays spread over the first 100 ms after the exec, and over the 500 ms after Escape
# (the shutdown and what follows), by the harness's launcher (signals_lib.sh). Where the game
# already held the signal (blocked or caught) it must end with status 1; only a signal that came
# while the loader still mapped the libraries may end it by its own default action. No core, no
# hang, no process left. Then the mask does not leak: every thread but the main one blocks the
# three, and a game started with SIGHUP ignored (nohup) goes on after a hang-up.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/signals_lib.sh"
e2e_setup

RUNS=20             # of each signal and moment
EXEC_SPAN=100000    # us after the exec
ESCAPE_SPAN=500000  # us after Escape
CLOSE_SIGNALS="0000000000004003" # SIGHUP, SIGINT and SIGTERM as a /proc status mask

# signal | moment | span of the delays (us)
CASES=(
    "TERM|exec|$EXEC_SPAN"
    "INT|exec|$EXEC_SPAN"
    "HUP|exec|$EXEC_SPAN"
    "TERM|escape|$ESCAPE_SPAN"
    "INT|escape|$ESCAPE_SPAN"
    "HUP|escape|$ESCAPE_SPAN"
)

moments_case() {
    local tally
    tally=$(signal_moments "$1" "$2" "$RUNS" "$3") || fail "$tally"
    note "$(tail -n 1 <<<"$tally")"
}

# mask_has MASK BITS: every bit of BITS (hex) is set in MASK (hex).
mask_has() { (((0x$1 & 0x$2) == 0x$2)); }

# Started as nohup starts a program (SIGHUP ignored, then exec), in play: the threads' masks,
# then a hang-up that changes nothing, then SIGTERM, which ends the game as ever.
nohup_case() {
    trap '' HUP
    with_game_env start_game
    trap - HUP
    wait_for_window 60 >/dev/null || fail "no window"
    leave_title
    local task mask main=""
    for task in /proc/"$GAME_PID"/task/*; do
        mask=$(awk '/^SigBlk:/ { print $2 }' "$task/status")
        if [ "${task##*/}" = "$GAME_PID" ]; then
            main=$mask
        else
            mask_has "$mask" "$CLOSE_SIGNALS" ||
                fail "thread ${task##*/} ($(cat "$task/comm")) takes close signals: SigBlk $mask"
        fi
    done
    ! mask_has "$main" 0000000000004000 || fail "the main thread still blocks SIGTERM: SigBlk $main"
    mask=$(awk '/^SigIgn:/ { print $2 }' "/proc/$GAME_PID/status")
    mask_has "$mask" 0000000000000001 || fail "SIGHUP is no longer ignored: SigIgn $mask"
    kill -HUP "$GAME_PID"
    sleep 1
    expect_alive "after a SIGHUP, started with it ignored"
    kill -TERM "$GAME_PID"
    expect_clean_exit 1 20
}

for entry in "${CASES[@]}"; do
    IFS='|' read -r sig moment span <<<"$entry"
    run_case "SIG$sig, $RUNS times over $((span / 1000)) ms after $moment" moments_case "$sig" "$moment" "$span"
done
run_case "started with SIGHUP ignored (nohup): the threads' masks, a hang-up, SIGTERM" nohup_case
finish_cases
