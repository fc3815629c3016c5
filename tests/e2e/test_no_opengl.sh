#!/usr/bin/env bash
# An X server without OpenGL: the game cannot open its screen. It says so once and ends after
# start-up with status 1, instead of waiting on a title screen that no one can see or click.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
E2E_XVFB_ARGS="-extension GLX" e2e_setup

note "the game on a server without GLX"
start_game
wait_game_exit 60 || fail "the game did not end by itself without an OpenGL screen"
[ "$GAME_STATUS" -eq 1 ] || fail "exit status $GAME_STATUS, expected 1"
[ "$(message_count)" -eq 1 ] || fail "expected one message box, got $(message_count): $(cat "$WORK/messages.txt")"
grep -q "Error while trying to set graphics mode!" "$WORK/messages.txt" ||
    fail "the message was: $(cat "$WORK/messages.txt")"
if grep -qiE 'segmentation|sanitizer|core dumped' "$WORK/game.err"; then
    fail "the game crashed: $(cat "$WORK/game.err")"
fi
pass
