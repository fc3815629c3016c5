#!/usr/bin/env bash
# A normal start: the title picture, which clicks leave it, the camera keys, Escape, the log.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup

start_game_with_window

read -r tx ty tw th <<<"$(title_box)"
note "the title picture is centred at ($tx, $ty) on a black screen"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture is not at ($tx, $ty): see title.png"
for band in "0 0 $SCREEN_W $ty" "0 $((ty + th)) $SCREEN_W $((SCREEN_H - ty - th))" \
    "0 $ty $tx $th" "$((tx + tw)) $ty $((SCREEN_W - tx - tw)) $th"; do
    # shellcheck disable=SC2086
    lit=$(count_bright_in_region "$WORK/title.png" $band 24)
    [ "$lit" -eq 0 ] || fail "$lit lit pixels outside the title picture, in band ($band)"
done

note "a right click alone does not leave the title screen"
hold_click 3
sleep 1.5
capture "$WORK/after_right_click.png"
title_shown "$WORK/after_right_click.png" || fail "the title screen was left by a right click"
arena_shown "$WORK/after_right_click.png" && fail "the arena was drawn after a right click"

note "a held left click leaves the title screen for the game"
click_until 20 arena_shown "$WORK/play.png" || fail "no arena after a left click on the title"

note "the ball waits on the paddle: its depth frame lies on the near face"
sleep 0.5
capture "$WORK/waiting.png"
[ -z "$(depth_frame_top "$WORK/waiting.png")" ] || fail "a frame between the faces while the ball waits"

# Left edges of the near face (row 150, above the far face, crosses only the near frame) and of
# the far face (the middle row, left of the paddles, with the near face's left edge taken out).
near_left() { red_positions "$1" 0 $(((NEAR_TOP + FAR_TOP) / 2)) "$SCREEN_W" 1 | head -n 1; }
far_left() {
    local near=$1
    red_positions "$2" 0 "$MID_Y" $((MID_X - 30)) 1 | awk -v n="$near" '$1 < n - 2 || $1 > n + 4' | head -n 1
}
near0=$(near_left "$WORK/waiting.png")
far0=$(far_left "$near0" "$WORK/waiting.png")
note "at rest the near face's left edge is at x $near0, the far face's at x $far0"
[ "$near0" = "$NEAR_LEFT" ] || fail "near face's left edge at x $near0, expected $NEAR_LEFT"
[ -n "$far0" ] && [ "$far0" -ge $((FAR_LEFT - 2)) ] && [ "$far0" -le $((FAR_LEFT + 2)) ] ||
    fail "far face's left edge at x '$far0', expected about $FAR_LEFT"

note "keypad 6 held for half a second slides the arena right by about 90 px (180 a second at any frame rate), the far face less"
HOLD_MS=500
xdotool keydown KP_6 sleep "$(awk -v m="$HOLD_MS" 'BEGIN { printf "%.3f", m / 1000 }')" keyup KP_6
sleep 0.5
capture "$WORK/camera_right.png"
near1=$(near_left "$WORK/camera_right.png")
[ -n "$near1" ] || fail "after holding keypad 6 the near face's left edge is not on the screen"
dn=$((near1 - near0))
# The game sees the key go down and up through Allegro's input thread, some 10 ms late either
# way, and xdotool's own timing is loose on a busy machine: 90 px, give or take a third. Stepping
# by the pass, as the view once did, moved it thousands of pixels uncapped.
[ "$dn" -ge 60 ] && [ "$dn" -le 120 ] || fail "the near face moved $dn px in $HOLD_MS ms, expected about 90"
far1=$(far_left "$near1" "$WORK/camera_right.png")
df=$((far1 - far0))
note "near face moved $dn px, far face $df px"
[ "$df" -gt 0 ] && [ "$df" -lt "$dn" ] || fail "the far face moved $df px, expected between 0 and $dn"
# The far face is drawn at FAR_SCALE of the near face; allow a pixel either way for rounding.
awk -v n="$dn" -v f="$df" -v s="$FAR_SCALE" 'BEGIN { e = n * s; exit !(f >= e - 1.5 && f <= e + 1.5) }' ||
    fail "the far face moved $df px, expected about $(awk -v n="$dn" -v s="$FAR_SCALE" 'BEGIN { print n * s }')"

note "keypad 5 puts the camera back exactly"
press_key KP_5
sleep 0.5
capture "$WORK/camera_back.png"
near2=$(near_left "$WORK/camera_back.png")
far2=$(far_left "$near2" "$WORK/camera_back.png")
[ "$near2" = "$near0" ] && [ "$far2" = "$far0" ] ||
    fail "after keypad 5 the faces' left edges are at $near2 and $far2, expected $near0 and $far0"
diff=$(compare_images "$WORK/waiting.png" "$WORK/camera_back.png" 10)
[ "$diff" -le 50 ] || fail "after keypad 5 the screen differs from before in $diff pixels"

note "Escape during play ends the program with status 1"
key_down Escape
wait_game_exit 20 || fail "the game did not end within 20 s of Escape"
key_up Escape
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape, expected 1"

note "program.log exists and is empty after a normal run; no message box was opened"
[ -f "$WORK/game/program.log" ] || fail "no program.log in the game folder"
[ ! -s "$WORK/game/program.log" ] || fail "program.log is not empty: $(head -c 200 "$WORK/game/program.log")"
[ "$(message_count)" = 0 ] || fail "message boxes in a normal run: $(cat "$WORK/messages.txt")"
pass
