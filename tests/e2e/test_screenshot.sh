#!/usr/bin/env bash
# F12 held writes "screenshot.png" beside the game, holding what the screen shows.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup

start_game_with_window
leave_title
# The ball waits on a still paddle; once the computer's paddle has come to rest in front of it
# (it closes a share of the gap each frame), nothing on the screen moves.
move_mouse $((MID_X - 100)) $((MID_Y - 100))
sleep 3
[ ! -e "$WORK/game/screenshot.png" ] || fail "screenshot.png exists before F12 was pressed"

note "F12 held writes screenshot.png in the game folder"
key_down F12
sleep 0.5
key_up F12
sleep 0.3
capture "$WORK/screen_at_f12.png"
wait_until 10 test -s "$WORK/game/screenshot.png" || fail "no screenshot.png after F12 was held"
shot="$WORK/game/screenshot.png"
wait_until 10 is_whole_png "$shot" ||
    fail "screenshot.png is $(identify -format '%m %wx%h' "$shot"), expected a ${SCREEN_W}x${SCREEN_H} PNG"

note "its pixels are those on the screen"
convert "$shot" -background black -alpha remove -alpha off "$WORK/shot_flat.png"
diff=$(compare_images "$WORK/shot_flat.png" "$WORK/screen_at_f12.png" 6)
[ "$diff" -le 200 ] || fail "screenshot.png differs from the screen in $diff pixels (see shot_flat.png)"
arena_shown "$WORK/shot_flat.png" || fail "screenshot.png does not show the arena"

note "the picture is opaque, as the screen is"
min_alpha=$(convert "$shot" -alpha extract -format '%[fx:minima]' info: 2>/dev/null || echo 1)
awk -v a="$min_alpha" 'BEGIN { exit !(a >= 0.99) }' ||
    fail "screenshot.png has see-through pixels (lowest alpha $min_alpha)"

note "the game goes on after the screenshot; Escape ends it with status 1"
game_running || fail "the game ended after the screenshot"
press_key Escape
wait_game_exit 20 || fail "the game did not end after Escape"
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS, expected 1"
pass
