#!/usr/bin/env bash
# A monkey at the controls: random mouse moves (the edges and corners often), clicks of every
# button, drags, and keys (F5, F12, the keypad, letters, arrows; never Escape), with a little idle
# time now and then and on each screen it comes across. Afterwards the game must still hold:
# it is running, after keypad 5 (camera at rest) the computer's paddle is drawn inside the far
# frame, and a dodged serve costs a life within 10 s (with "FOUL", unless a busy machine's
# captures miss its 1.25 s; test_play.sh reads it).
# KELVO_MONKEY_SECONDS sets the length (default 180); KELVO_MONKEY_SEED replays a run (the seed
# is printed at the start; the same seed gives the same input, not the same timing).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

MONKEY_SECONDS=${KELVO_MONKEY_SECONDS:-180}
SEED=${KELVO_MONKEY_SEED:-$(((RANDOM << 15 | RANDOM) % 1000000))}
LOOK_EVERY=8     # seconds between two looks at which screen is up
IDLE_ON_SCREEN=2 # seconds of rest the first time a screen is seen
FOUL_WITHIN=10   # seconds from the serve to "FOUL"
RANDOM=$SEED
note "monkey seed $SEED (replay: KELVO_MONKEY_SEED=$SEED), $MONKEY_SECONDS s"

KEYS=(F5 F12 KP_0 KP_1 KP_2 KP_3 KP_4 KP_5 KP_6 KP_7 KP_8 KP_9 KP_Add KP_Subtract KP_Multiply
      KP_Divide KP_Enter KP_Decimal c d space Return Tab BackSpace Left Right Up Down a z 1 F1)

# The random draws stay in this shell (a subshell would draw from a fresh seed): rnd N sets R to
# 0..N-1, point sets X and Y to a screen position, the edges and corners often.
rnd() { R=$((RANDOM % $1)); }
coordinate() {
    rnd 8
    case $R in
    0 | 1) R=0 ;;
    2 | 3) R=$(($1 - 1)) ;;
    *) rnd "$1" ;;
    esac
}
point() {
    coordinate "$SCREEN_W"
    X=$R
    coordinate "$SCREEN_H"
    Y=$R
}

# hold_for BASE SPREAD: sleeps BASE plus a random part of SPREAD milliseconds.
hold_for() {
    rnd "$2"
    sleep "$(awk -v ms=$(($1 + R)) 'BEGIN { printf "%.3f", ms / 1000 }')"
}

monkey_step() {
    local button key
    rnd 100
    if [ "$R" -lt 35 ]; then
        point
        move_mouse "$X" "$Y"
        hold_for 20 200
    elif [ "$R" -lt 55 ]; then
        # Mostly the left button, sometimes the others and the wheel.
        rnd 10
        case $R in
        0) button=2 ;; 1) button=3 ;; 2) button=4 ;; 3) button=5 ;; *) button=1 ;;
        esac
        button_down "$button"
        hold_for 50 300
        button_up "$button"
    elif [ "$R" -lt 62 ]; then
        # A drag: pressed here, let go there.
        point
        move_mouse "$X" "$Y"
        button_down 1
        point
        move_mouse "$X" "$Y"
        hold_for 50 400
        button_up 1
    elif [ "$R" -lt 90 ]; then
        rnd ${#KEYS[@]}
        key=${KEYS[$R]}
        key_down "$key"
        hold_for 100 500
        key_up "$key"
    else
        hold_for 300 1500
    fi
}

# screen_of FILE: title, game_over or play (anything else: the arena, a message, a moved camera).
screen_of() {
    if title_shown "$1"; then
        echo title
    elif game_over_shown "$1"; then
        echo game_over
    else
        echo play
    fi
}

with_game_env start_game
wait_for_window 60 >/dev/null || fail "no window"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"

declare -A seen=([title]=1)
note "resting $IDLE_ON_SCREEN s on the title, then the monkey starts"
sleep "$IDLE_ON_SCREEN"
start=$SECONDS
next_look=$((SECONDS + LOOK_EVERY))
steps=0
while [ $((SECONDS - start)) -lt "$MONKEY_SECONDS" ]; do
    expect_alive "after $steps monkey steps (seed $SEED)"
    monkey_step
    steps=$((steps + 1))
    if [ "$SECONDS" -ge "$next_look" ]; then
        next_look=$((SECONDS + LOOK_EVERY))
        capture "$WORK/look.png"
        screen=$(screen_of "$WORK/look.png")
        seen[$screen]=$((${seen[$screen]:-0} + 1))
        if [ "${seen[$screen]}" = 1 ]; then
            note "first look at $screen after $((SECONDS - start)) s: resting $IDLE_ON_SCREEN s"
            cp "$WORK/look.png" "$WORK/first_$screen.png"
            sleep "$IDLE_ON_SCREEN"
        fi
    fi
done
note "$steps monkey steps in $((SECONDS - start)) s; looks: title ${seen[title]:-0}, play ${seen[play]:-0}, GAME OVER ${seen[game_over]:-0}"
expect_alive "at the end of the monkey run (seed $SEED)"

note "back to play with the camera at rest"
# The monkey's keypad plus may have left the level anywhere, and with it the arena's colour.
export E2E_ARENA_ANY_LEVEL=1
# The monkey may have left the level anywhere, and with it the arena's colour.
arena_or_game_over() { arena_shown_at_any_level "$1" || game_over_shown "$1"; }
not_game_over() { ! game_over_shown "$1"; }
# new_game_from_game_over: clicks GAME OVER away. A new game keeps the view as the monkey left
# it, so the arena may lie anywhere until keypad 5.
new_game_from_game_over() {
    click_until 20 not_game_over "$WORK/after.png" || fail "no new game after a click on GAME OVER (seed $SEED)"
}
# camera_at_rest: keypad 5, then the arena where it belongs, or GAME OVER.
camera_at_rest() {
    move_mouse 5 5
    press_key KP_5
    sleep 0.5
    shot_until 20 arena_or_game_over "$WORK/after.png" ||
        fail "the arena is not where it belongs after keypad 5 (seed $SEED)"
}
move_mouse 5 5
sleep 0.5
capture "$WORK/after.png"
case $(screen_of "$WORK/after.png") in
title) leave_title ;;
game_over) new_game_from_game_over ;;
esac
camera_at_rest
# A ball the monkey left in flight flies on past the paddle parked in the corner; with the last
# life gone GAME OVER comes, and keypad 5 pressed while it waits moves nothing.
if game_over_shown "$WORK/after.png"; then
    note "the monkey's last ball took the last life: a new game"
    new_game_from_game_over
    camera_at_rest
    arena_shown "$WORK/after.png" || fail "GAME OVER again at the start of a new game (seed $SEED)"
fi

note "the computer's paddle is drawn inside the far frame"
shot_until 10 computer_paddle_in_far_frame "$WORK/computer.png" ||
    fail "the computer's paddle is not inside the far frame (box: $(computer_paddle_box "$WORK/computer.png"); seed $SEED)"

note "a dodged serve shows FOUL and costs a life within $FOUL_WITHIN s"
# Whatever point is under way ends first, and its pause.
shot_until 30 no_message "$WORK/ready.png" || fail "a message stayed for 30 s (seed $SEED)"
# On a busy machine the message's 1.25 s can pass between two captures: wait_for_point sees the
# point's end then by the ball resting on the paddle with a life fewer, or by GAME OVER.
while ball_in_flight "$WORK/ready.png"; do
    wait_for_point 30 "$WORK/ready.png" "$(life_slots "$WORK/ready.png")" ||
        fail "the ball flew for 30 s without a point (seed $SEED)"
    shot_until 30 no_message "$WORK/ready.png" || fail "a message stayed for 30 s (seed $SEED)"
done
if game_over_shown "$WORK/ready.png"; then
    click_until 20 arena_shown "$WORK/ready.png" || fail "no new game after a click on GAME OVER (seed $SEED)"
fi
lives_before=$(life_slots "$WORK/ready.png")
serve_ball || fail "the ball did not leave the paddle (seed $SEED)"
served=$SECONDS
park_paddle 0
wait_for_point "$FOUL_WITHIN" "$WORK/foul.png" "$lives_before" ||
    fail "no point ended within $FOUL_WITHIN s of a dodged serve (seed $SEED)"
seen="the message seen"
message_shown "$WORK/foul.png" || seen="its message passed between two captures"
note "the point ended $((SECONDS - served)) s after the serve ($seen); life icons $lives_before before, $(life_slots "$WORK/foul.png") after"
if [ "$lives_before" -gt 0 ]; then
    [ "$(life_slots "$WORK/foul.png")" = $((lives_before - 1)) ] ||
        fail "the dodged serve did not cost a life: $(life_slots "$WORK/foul.png") icons, $lives_before before (seed $SEED)"
else
    # No icon left to lose: this miss is the last, and GAME OVER follows the pause.
    shot_until 20 game_over_shown "$WORK/over.png" || fail "no GAME OVER after the last life's miss (seed $SEED)"
fi

quit_with_escape 1 30
pass
