#!/usr/bin/env bash
# The two screens that wait for the player rest while they wait, and a long wait leaves nothing
# behind: the game's own CPU time (all its threads: the sound mixer, Allegro's input and timer
# threads) over 5 s on the title and 5 s on GAME OVER is at most 0.5 s each; GAME OVER left up
# for a minute, then a click: the computer's paddle is drawn inside the far frame from the first
# frames on, and a dodged serve still costs a life.
# KELVO_GAME_OVER_WAIT sets the time GAME OVER is left up (default 60 s).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

MEASURE_SECONDS=5
MAX_CPU_SECONDS=0.5 # over MEASURE_SECONDS: 10 % of one core
GAME_OVER_WAIT=${KELVO_GAME_OVER_WAIT:-60}
WATCH_SECONDS=4 # the computer's paddle is watched this long after the click
TICKS_PER_SECOND=$(getconf CLK_TCK)

# waiting_cpu WHAT: measures the game's CPU time over MEASURE_SECONDS, prints it with the share
# of each thread, and fails when it is above MAX_CPU_SECONDS.
waiting_cpu() {
    local before after used per_thread t
    declare -A start_of
    for t in /proc/"$GAME_PID"/task/*; do start_of[$(basename "$t")]=$(cpu_ticks "$GAME_PID/task/$(basename "$t")"); done
    before=$(cpu_ticks "$GAME_PID")
    sleep "$MEASURE_SECONDS"
    after=$(cpu_ticks "$GAME_PID")
    per_thread=""
    for t in /proc/"$GAME_PID"/task/*; do
        local id used_t
        id=$(basename "$t")
        used_t=$(($(cpu_ticks "$GAME_PID/task/$id") - ${start_of[$id]:-0}))
        [ "$used_t" -gt 0 ] && per_thread+=" $(cat "$t/comm")/$id:$used_t"
    done
    used=$(awk -v t=$((after - before)) -v hz="$TICKS_PER_SECOND" 'BEGIN { printf "%.2f", t / hz }')
    note "CPU on $1: $used s over $MEASURE_SECONDS s (ticks by thread:$per_thread; load $(cut -d ' ' -f 1 /proc/loadavg))"
    awk -v u="$used" -v m="$MAX_CPU_SECONDS" 'BEGIN { exit !(u <= m) }' ||
        fail "the game used $used s of CPU in $MEASURE_SECONDS s on $1 (at most $MAX_CPU_SECONDS)"
}

with_game_env start_game
wait_for_window 60 >/dev/null || fail "no window"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
sleep 1
waiting_cpu "the title screen"
capture "$WORK/title_after.png"
title_shown "$WORK/title_after.png" || fail "the title went away while nothing was pressed"

leave_title
note "playing until GAME OVER (five misses; the paddle waits in a corner)"
play_to_game_over
game_over_began=$SECONDS
sleep 1
waiting_cpu "the GAME OVER screen"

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
[ "$(life_slots "$WORK/watch.png")" = 4 ] || fail "$(life_slots "$WORK/watch.png") life icons in the new game"

note "a dodged serve costs a life"
point=0
while :; do
    [ "$point" -lt 6 ] || fail "no life lost in $point dodged serves"
    play_point "$point" 25 "$WORK/point.png" || fail "no point ended within 25 s of a dodged serve"
    point=$((point + 1))
    lives=$(life_slots "$WORK/point.png")
    [ "$lives" = 3 ] && break
    [ "$lives" = 4 ] || fail "$lives life icons after a dodged serve"
    note "the computer missed (point $point); serving again"
done
note "a life went after $point dodged serve(s)"

quit_with_escape 1 30
pass
