#!/usr/bin/env bash
# The two screens that wait for the player rest while they wait, and a long wait leaves nothing
# behind: over 5 s untouched on the title and on GAME OVER the game (all its threads: the
# renderer's, the sound stream's, Allegro's input and timer threads) uses at most 6 % of a core
# and no more than a bare AllegroGL program waiting on the same display (measured first), and
# flips at most once; a window opened over either screen and closed again brings a flip within
# 0.1 s and the screen whole; GAME OVER left up for a minute, then a click: the computer's
# paddle is drawn inside the far frame from the first frames on, and a dodged serve still costs
# a life.
# KELVO_GAME_OVER_WAIT sets the time GAME OVER is left up (default 60 s).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

GAME_OVER_WAIT=${KELVO_GAME_OVER_WAIT:-60}
WATCH_SECONDS=4 # the computer's paddle is watched this long after the click
FLIP_LIMIT_MS=100 # from the covering window's end to the game's flip

# uncover WHAT CHECK: a clock window over the middle of the screen (WHAT), closed once it shows:
# the game flips within FLIP_LIMIT_MS, and then the screen passes CHECK.
uncover() {
    local clock
    xclock -geometry "300x200+$((MID_X - 150))+$((MID_Y - 100))" >"$WORK/xclock.log" 2>&1 &
    clock=$!
    echo "$clock" >>"$WORK/.pids"
    wait_until 10 eval '[ -n "$(xdotool search --onlyvisible --class "^XClock$" 2>/dev/null)" ]' ||
        fail "no covering window on $1"
    sleep 1
    close_clock() {
        kill "$clock"
        wait "$clock" 2>/dev/null || true
    }
    expect_flip_within "$FLIP_LIMIT_MS" "the window over $1 closed" close_clock
    sleep 0.2
    capture "$WORK/uncovered.png"
    "$2" "$WORK/uncovered.png" || fail "$1 is not whole after the window over it closed"
}

measure_idle_reference
with_game_env start_game_counting_swaps
wait_for_window 60 >/dev/null || fail "no window"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
sleep 1
expect_waiting_cpu "on the title screen"
uncover "the title" title_shown
capture "$WORK/title_after.png"
title_shown "$WORK/title_after.png" || fail "the title went away while nothing was pressed"

leave_title
note "playing until GAME OVER ($((START_LIVES + 1)) misses; the paddle waits in a corner)"
play_to_game_over
game_over_began=$SECONDS
sleep 1
expect_waiting_cpu "on the GAME OVER screen"
uncover "GAME OVER" game_over_shown

note "GAME OVER left up for $GAME_OVER_WAIT s"
while [ $((SECONDS - game_over_began)) -lt "$GAME_OVER_WAIT" ]; do
    expect_alive "on the GAME OVER screen"
    sleep 1
done
capture "$WORK/game_over_late.png"
game_over_shown "$WORK/game_over_late.png" || fail "GAME OVER went away by itself"

note "a click starts a new game; the computer's paddle stays inside the far frame"
# The player's paddle in the top-left corner, out of the far frame's way.
move_mouse 5 5
sleep 0.3
click_until 20 arena_shown "$WORK/new_game.png" || fail "no new game after a click on GAME OVER"
computer_paddle_in_far_frame "$WORK/new_game.png" ||
    fail "the computer's paddle is not inside the far frame in the new game's first capture (box: $(computer_paddle_box "$WORK/new_game.png"))"
shots=0
watch_start=$SECONDS
while [ $((SECONDS - watch_start)) -lt "$WATCH_SECONDS" ]; do
    capture "$WORK/watch.png"
    shots=$((shots + 1))
    computer_paddle_in_far_frame "$WORK/watch.png" ||
        fail "the computer's paddle left the far frame $((SECONDS - watch_start)) s into the new game (box: $(computer_paddle_box "$WORK/watch.png"))"
done
note "the computer's paddle was inside the far frame in all $shots captures over $WATCH_SECONDS s"
[ "$(life_slots "$WORK/watch.png")" = "$START_LIVES" ] || fail "$(life_slots "$WORK/watch.png") life icons in the new game"

note "a dodged serve costs a life"
point=0
while :; do
    [ "$point" -lt 6 ] || fail "no life lost in $point dodged serves"
    play_point "$point" 25 "$WORK/point.png" || fail "no point ended within 25 s of a dodged serve"
    point=$((point + 1))
    lives=$(life_slots "$WORK/point.png")
    [ "$lives" = $((START_LIVES - 1)) ] && break
    [ "$lives" = "$START_LIVES" ] || fail "$lives life icons after a dodged serve"
    note "the computer missed (point $point); serving again"
done
note "a life went after $point dodged serve(s)"

quit_with_escape 1 30
pass
