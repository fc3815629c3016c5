#!/usr/bin/env bash
# A whole game as a person plays it: serve, the ball's flight and the computer's return, a miss
# with "FOUL" and a life gone, the F5 debug log, the misses to GAME OVER (one more than the lives
# a game starts with), a held button that does not leave it, and a new game.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup
# The miss that ends a game: the one after the last life has gone.
LAST_MISS=$((START_LIVES + 1))

start_game_with_window
leave_title
move_mouse "$MID_X" "$MID_Y"
sleep 0.5
capture "$WORK/start.png"
# The level number's region (top-right corner) and the score's (bottom middle).
LEVEL_REGION="$((SCREEN_W - 160)) 5 160 60"
SCORE_REGION="$((MID_X - 100)) $((SCORE_Y - 50)) 200 70"

note "a new game shows $START_LIVES lives, level 1 ending by x $LEVEL_RIGHT near the top, score 0 centred at the bottom"
[ "$(life_slots "$WORK/start.png")" = "$START_LIVES" ] || fail "$(life_slots "$WORK/start.png") life icons at the start, expected $START_LIVES"
# shellcheck disable=SC2086
read -r l t r b <<<"$(ink_box "$WORK/start.png" $LEVEL_REGION)"
# The pen stops at x 770; the ink of a digit ends a few pixels before (its right bearing).
[ "$r" -ge $((LEVEL_RIGHT - 18)) ] && [ "$r" -le "$LEVEL_RIGHT" ] ||
    fail "the level number's ink ends at x $r, expected a little before $LEVEL_RIGHT"
# Its top lies at y 20 plus the part of the ascender a digit leaves free.
[ "$t" -ge $((HUD_MARGIN_Y - 2)) ] && [ "$t" -le $((HUD_MARGIN_Y + 14)) ] ||
    fail "the level number's top at y $t, expected a little below $HUD_MARGIN_Y"
# shellcheck disable=SC2086
read -r l t r b <<<"$(ink_box "$WORK/start.png" $SCORE_REGION)"
[ $(((l + r) / 2)) -ge $((MID_X - 3)) ] && [ $(((l + r) / 2)) -le $((MID_X + 3)) ] ||
    fail "the score is centred on x $(((l + r) / 2)), expected $MID_X"
[ "$b" -le "$SCORE_Y" ] && [ "$b" -ge $((SCORE_Y - 25)) ] || fail "the score's foot at y $b, expected a little above $SCORE_Y"
# shellcheck disable=SC2086
crop "$WORK/start.png" $LEVEL_REGION "$WORK/level_at_start.png"
# shellcheck disable=SC2086
crop "$WORK/start.png" $SCORE_REGION "$WORK/score_at_start.png"

note "a held left click serves; the frame at the ball's depth shrinks, then grows as the computer returns it"
key_down F5
returned=0
for serve in 1 2 3 4; do
    shot_until 20 no_message "$WORK/rally.png" || fail "a message stayed for 20 s"
    serve_ball || fail "the ball did not leave the paddle after held left clicks"
    # On its way out the frame only shrinks (its top moves down), so a frame well above the
    # deepest one seen since the serve shows both ways: out to the computer and back. Two
    # captures suffice, one on each side of the turn, however slowly a busy machine takes them.
    deepest=0
    start=$SECONDS
    while [ $((SECONDS - start)) -lt 15 ] && [ "$returned" = 0 ]; do
        capture "$WORK/rally.png"
        y=$(depth_frame_top "$WORK/rally.png")
        message_shown "$WORK/rally.png" && break
        [ -n "$y" ] || continue
        if [ "$y" -gt "$deepest" ]; then
            deepest=$y
            cp "$WORK/rally.png" "$WORK/rally_outgoing.png"
        fi
        if [ "$y" -lt $((deepest - 10)) ]; then
            returned=1
            cp "$WORK/rally.png" "$WORK/rally_returning.png"
        fi
    done
    [ "$returned" = 1 ] && break
    # The computer's return carries curve and often misses the paddle waiting in the middle, so
    # on a busy machine, capturing slowly, the point can end before the way back was seen.
    note "serve $serve: the way out and back was not seen before the point ended; serving again"
done
[ "$returned" = 1 ] || fail "the ball was not seen going out and coming back from the computer in 4 serves"

note "the paddle in a corner misses: \"FOUL\" appears and a life icon goes"
# The lives while the ball was on its way back; the point may have ended already.
lives_before=$(life_slots "$WORK/rally_returning.png")
park_paddle 1
wait_for_point 20 "$WORK/first_point.png" "$lives_before" || fail "no FOUL or POINT after the rally"
key_up F5
# Lives lost so far: the serves above may have cost some.
misses=$((START_LIVES - $(life_slots "$WORK/first_point.png")))
foul_width=""
if [ "$(life_slots "$WORK/first_point.png")" -lt "$lives_before" ]; then
    foul_width=$(message_width "$WORK/first_point.png")
    cp "$WORK/first_point.png" "$WORK/foul.png"
fi

# Play on until the last miss. A miss shows "FOUL" and takes a life while there are icons; once
# they are gone, a miss is told from "POINT" by the GAME OVER screen that follows it.
point=1
while [ "$misses" -lt "$LAST_MISS" ]; do
    [ "$point" -lt $((4 * LAST_MISS)) ] || fail "no miss $LAST_MISS after $point points"
    lives_before=$(life_slots "$WORK/first_point.png")
    # Before a point that may be the last, the button goes down after the serve, to be held
    # through the pause into the GAME OVER screen.
    hold=""
    [ "$misses" = "$START_LIVES" ] && hold=hold
    play_point "$point" 25 "$WORK/point.png" $hold || fail "no point ended within 25 s (point $point)"
    point=$((point + 1))
    if game_over_shown "$WORK/point.png"; then
        note "point $point: the last miss went by between two captures, GAME OVER is shown"
        misses=$LAST_MISS
        break
    fi
    lives=$(life_slots "$WORK/point.png")
    width=$(message_width "$WORK/point.png")
    if [ "$lives" -lt "$lives_before" ]; then
        [ "$lives" = $((lives_before - 1)) ] || fail "a miss took $((lives_before - lives)) lives"
        [ -n "$foul_width" ] || [ -z "$width" ] || { foul_width=$width; cp "$WORK/point.png" "$WORK/foul.png"; }
        misses=$((misses + 1))
    elif [ "$lives_before" = 0 ]; then
        # With no icons left, the next miss is the last: what follows the message tells a miss
        # (GAME OVER) from a point won (the ball waiting for a serve). The word's width alone
        # cannot: the ball, white too, may stand beside it in the capture.
        shot_until 20 no_message "$WORK/after_point.png" || fail "a message stayed for 20 s"
        # The capture may have caught the one frame between the message and that screen.
        game_over_shown "$WORK/after_point.png" || { sleep 0.5; capture "$WORK/after_point.png"; }
        if game_over_shown "$WORK/after_point.png"; then
            note "point $point: the last miss, GAME OVER follows its message"
            misses=$LAST_MISS
            break
        fi
    fi
    cp "$WORK/point.png" "$WORK/first_point.png"
    note "point $point: lives shown $lives, misses $misses"
    # Not the last point after all: let go (a button held through a pause serves nothing).
    [ -n "$hold" ] && [ "$misses" -lt "$LAST_MISS" ] && button_up 1
done
[ "$foul_width" ] || fail "never saw a life go"

note "after the last miss GAME OVER stays while the button is held, and after it is released"
shot_until 20 game_over_shown "$WORK/game_over.png" || fail "no GAME OVER screen after the last miss"
[ "$(life_slots "$WORK/game_over.png")" = 0 ] || fail "life icons on the GAME OVER screen"
sleep 1
capture "$WORK/game_over_held.png"
game_over_shown "$WORK/game_over_held.png" || fail "GAME OVER left while the button was still held"
button_up 1
sleep 1
capture "$WORK/game_over_released.png"
game_over_shown "$WORK/game_over_released.png" || fail "GAME OVER left on releasing the button"

note "a new press starts a new game: $START_LIVES lives, level 1, score 0"
click_until 20 arena_shown "$WORK/new_game.png" || fail "no new game after a click on GAME OVER"
move_mouse "$MID_X" "$MID_Y"
sleep 0.5
capture "$WORK/new_game.png"
[ "$(life_slots "$WORK/new_game.png")" = "$START_LIVES" ] || fail "$(life_slots "$WORK/new_game.png") life icons in the new game"
# shellcheck disable=SC2086
crop "$WORK/new_game.png" $LEVEL_REGION "$WORK/level_new_game.png"
# shellcheck disable=SC2086
crop "$WORK/new_game.png" $SCORE_REGION "$WORK/score_new_game.png"
[ "$(compare_images "$WORK/level_at_start.png" "$WORK/level_new_game.png" 10)" -le 10 ] ||
    fail "the level number of the new game differs from level 1"
[ "$(compare_images "$WORK/score_at_start.png" "$WORK/score_new_game.png" 10)" -le 10 ] ||
    fail "the score of the new game differs from 0"

press_key Escape
wait_game_exit 20 || fail "the game did not end after Escape"
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS, expected 1"

note "F5 held during play wrote two-line entries: \"abs: ...\" then \"-- offset (..., ...)\""
log="$WORK/game/program.log"
[ -s "$log" ] || fail "program.log is empty after playing with F5 held"
awk 'NR % 2 == 1 && !/^abs: -?[0-9.e+-]+$/ { bad = 1 }
     NR % 2 == 0 && !/^-- offset \(-?[0-9.e+-]+, -?[0-9.e+-]+\)$/ { bad = 1 }
     END { exit bad || NR % 2 }' "$log" ||
    fail "program.log holds other lines: $(head -n 4 "$log")"
pass
