#!/usr/bin/env bash
# Fifty starts in a row on one display, an Xvfb that resets whenever its last client leaves (as
# a plain Xvfb does), each begun with no other client connected: every one reaches the title
# picture, leaves with Escape and ends normally (status 1, no message box, no crash or sanitizer
# report). Were a connection of the game's closed before the next was open, the server would
# reset as the game connects and hang up on it. A start that fails anyway shows its reason (the
# line after the start-up message).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
export E2E_XVFB_RESETS=1
e2e_setup

starts=${KELVO_E2E_STARTS:-50}
note "$starts starts, each to the title picture and out with Escape"
for i in $(seq 1 "$starts"); do
    clear_messages
    start_game_alone
    # The window first (a cheap question), then the title's captures.
    if ! wait_for_window 60 >/dev/null || ! shot_until 60 title_shown "$WORK/title.png"; then
        wait_game_exit 30 || true
        fail "start $i of $starts: no title picture (status ${GAME_STATUS:-still running}): $(cat "$WORK/game.out" "$WORK/messages.txt")"
    fi
    escape_until_ended 60 || fail "start $i of $starts: the game did not end within 60 s of Escape"
    [ "$GAME_STATUS" = 1 ] || fail "start $i of $starts: status $GAME_STATUS after Escape, expected 1"
    [ "$(message_count)" = 0 ] || fail "start $i of $starts: a message box: $(cat "$WORK/messages.txt")"
    stderr_clean || fail "start $i of $starts: a crash or sanitizer report"
done
note "all $starts starts reached the title and ended normally"
pass
