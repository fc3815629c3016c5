#!/usr/bin/env bash
# Escape on the GAME OVER screen ends the program with status 1.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup

start_game_with_window
leave_title

note "playing until GAME OVER (five misses; the paddle waits in a corner)"
point=0
while :; do
    [ "$point" -lt 25 ] || fail "no GAME OVER after $point points"
    shot_until 20 no_message "$WORK/between.png" || fail "a message stayed for 20 s"
    game_over_shown "$WORK/between.png" && break
    serve_ball || fail "the ball did not leave the paddle after held left clicks"
    park_paddle "$point"
    point=$((point + 1))
    # Either a point ends (a message) or the game is over.
    start=$SECONDS
    while [ $((SECONDS - start)) -lt 30 ]; do
        capture "$WORK/playing.png"
        message_shown "$WORK/playing.png" && break
        game_over_shown "$WORK/playing.png" && break
        sleep 0.1
    done
done
cp "$WORK/between.png" "$WORK/game_over.png"

note "Escape on the GAME OVER screen ends the program with status 1"
key_down Escape
wait_game_exit 20 || fail "the game did not end after Escape on GAME OVER"
key_up Escape
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape on GAME OVER, expected 1"
pass
