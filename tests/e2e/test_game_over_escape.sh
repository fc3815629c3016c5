#!/usr/bin/env bash
# Escape on the GAME OVER screen ends the program with status 1.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup

start_game_with_window
leave_title

note "playing until GAME OVER (five misses; the paddle waits in a corner)"
play_to_game_over

note "Escape on the GAME OVER screen ends the program with status 1"
key_down Escape
wait_game_exit 20 || fail "the game did not end after Escape on GAME OVER"
key_up Escape
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape on GAME OVER, expected 1"
pass
