#!/usr/bin/env bash
# The other ways through the title screen: a click held from the start, a missing font, and no
# display at all (Escape on the title is a case of test_close_request.sh).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup

note "a left button pressed on the title and held leaves it at once, without a release"
move_mouse "$MID_X" "$MID_Y"
start_game_with_window
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
button_down 1
shot_until 30 arena_shown "$WORK/held_start.png" || fail "no arena while the button was held"

note "the click held from the title into the game does not serve the ball"
sleep 1.5
capture "$WORK/held_still.png"
[ -z "$(depth_frame_top "$WORK/held_still.png")" ] || fail "the ball left the paddle under a button held since the title"
button_up 1
press_key Escape
wait_game_exit 20 || fail "the game did not end after Escape"
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape, expected 1"

note "font file missing: one message, the title still waits, then status 1 without a game frame"
mv "$WORK/game/fonts/scifi2k2.ttf" "$WORK/scifi2k2.ttf.away"
clear_messages
start_game_with_window
shot_until 30 title_shown "$WORK/nofont_title.png" || fail "no title picture with the font missing"
[ "$(message_count)" = 1 ] || fail "expected one message box, got: $(cat "$WORK/messages.txt")"
grep -q -- '-center ERROR: some fonts could not be loaded\.$' "$WORK/messages.txt" ||
    fail "wrong message: $(cat "$WORK/messages.txt")"
hold_click 1
# Until the program ends the screen shows the title and never an arena.
shots=0
while game_running; do
    capture "$WORK/nofont_after_click.png" 2>/dev/null || break
    game_running || break
    shots=$((shots + 1))
    arena_shown "$WORK/nofont_after_click.png" && fail "a game frame was drawn with the font missing"
    [ "$shots" -lt 300 ] || fail "the game did not end after the click with the font missing"
done
wait_game_exit 20 || fail "the game did not end after the click with the font missing"
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS with the font missing, expected 1"
[ "$(message_count)" = 1 ] || fail "more than one message box: $(cat "$WORK/messages.txt")"
mv "$WORK/scifi2k2.ttf.away" "$WORK/game/fonts/scifi2k2.ttf"

note "no display: status 255, the start-up message on the terminal, no crash"
clear_messages
ulimit -c 0
start_game_without_display
wait_game_exit 30 || fail "the game did not end without a display"
[ "$GAME_STATUS" = 255 ] || fail "exit status $GAME_STATUS without a display, expected 255"
cat "$WORK/game.out" "$WORK/game.err" | grep -q 'Error during the program startup!' ||
    fail "no start-up message on the terminal; stdout: $(cat "$WORK/game.out")"
! grep -qiE 'segmentation|core dumped|abort' "$WORK/game.err" || fail "a crash report: $(cat "$WORK/game.err")"
pass
