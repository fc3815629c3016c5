#!/usr/bin/env bash
# Prints how many of many starts of the real game failed, all on one Xvfb that resets whenever
# its last client leaves, as a plain Xvfb does (E2E_XVFB_RESETS; the harness's other tests use
# one that never resets). Each start begins with no other client connected, waits for the game's
# window and leaves with Escape (held down in the title's wait, or in the game's first frames
# when the title was not up yet: either way the run ends normally). A start that ends with "Error during the program startup!"
# counts as failed, with the reason it gave; anything else out of the ordinary (another status,
# a message box) is counted apart. A measurement, not a test.
#   KELVO_GAME_DIR=build/release/game KELVO_HARNESS=tests/harness tests/bench/start_failures.sh
#   KELVO_BENCH_RUNS   how many starts (default 200)
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
export E2E_XVFB_RESETS=1
e2e_setup

runs=${KELVO_BENCH_RUNS:-200}
failed=0
odd=0
for i in $(seq 1 "$runs"); do
    clear_messages
    start_game_alone
    if wait_for_window 60 >/dev/null; then
        escape_until_ended 60 || fail "start $i: the game did not end within 60 s of Escape"
    else
        wait_game_exit 30 || fail "start $i: no window and the game did not end"
    fi
    # The message is a box once Allegro runs, a line on standard output before that.
    said=$(cat "$WORK/messages.txt" "$WORK/game.out")
    if grep -q '^Error during the program startup!' <<<"$said"; then
        failed=$((failed + 1))
        # The reason is the line after the message, where the game gives one.
        reason=$(grep -A1 '^Error during the program startup!' <<<"$said" | sed -n 2p)
        printf 'start %d: status %s, %s\n' "$i" "$GAME_STATUS" "${reason:-(no reason given)}"
    elif [ "$GAME_STATUS" != 1 ] || [ "$(message_count)" != 0 ]; then
        odd=$((odd + 1))
        printf 'start %d: status %s, messages: %s\n' "$i" "$GAME_STATUS" "$(tr '\n' ' ' <"$WORK/messages.txt")"
    fi
done
printf '%d of %d starts failed ("Error during the program startup!"); %d other odd ends; load %s\n' \
    "$failed" "$runs" "$odd" "$(cut -d' ' -f1-3 /proc/loadavg)"
