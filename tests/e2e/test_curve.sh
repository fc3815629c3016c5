#!/usr/bin/env bash
# The curve is the same game uncapped (about 2,000 frames per second here) and at 60 frames per
# second (a display with vertical sync, stood in for by the frame pacer): a steady sweep of the
# mouse with F5 held logs the same median paddle curve, and straight serves come back from the
# computer visibly curved in both. A flick (the mouse still, then one jump) logs the same curve
# uncapped and at 60.32 Hz, the standard 800x600 mode's rate, which the frame-rate counter
# makes a hair under one frame a pass.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup

SWEEP_SPEED=1000   # pixels a second: 10.9 units of paddle movement per 1/60 s
SWEEP_SECONDS=4
MIN_SAMPLES=50     # curve samples logged during the sweep, in each mode
MEDIAN_AGREEMENT=15 # per cent
RETURNS=8          # straight serves returned by the computer, in each mode
STRAY_PX=50        # a return that ends this far from the centre carries visible curve
MIN_STRAYED=3      # of RETURNS; with no curve at all a return strays about 10 px. Chance gives
                   # a return too little curve now and then (17 % of them); 3 of 8 fails once in
                   # about 1,500 runs

FLICKS=11
FLICK_PX=150          # one jump of the mouse: 98.4 units of paddle movement
FLICK_STILL=0.3       # seconds the mouse stays still before and after each jump
FLICK_AGREEMENT=20    # per cent
FLICK_PACE_HZ=${KELVO_FLICK_PACE_HZ:-60.32}

[ -x "${KELVO_SWEEP_POINTER:-}" ] || fail "KELVO_SWEEP_POINTER is not the pointer-sweeping tool"

# ball_centre FILE: prints "x y" of the ball in the near face's frame (the light grey-blue of its
# picture; the HUD, the white text and the dark paddles are not), or nothing when it is not seen.
ball_centre() {
    local x0=$((NEAR_LEFT + 1)) y0=$((NEAR_TOP - 1))
    convert "$1" -crop "$((NEAR_RIGHT - x0 - 1))x$((NEAR_BOTTOM - y0 + 1))+$x0+$y0" +repage -scale 50% -depth 8 txt:- 2>/dev/null |
        awk -v x="$x0" -v y="$y0" -F'[ ,:()]+' 'NR > 1 { r = $3 / 255; g = $4 / 255; b = $5 / 255
                                   if (r > 0.45 && g > 0.5 && b > 0.6 && b - r > 0.04) {
                                       sx += $1; sy += $2; n++ } }
                          END { if (n >= 60) printf "%d %d\n", x + 1 + 2 * sx / n, y + 1 + 2 * sy / n }'
}

# play_mode NAME: one game, uncapped or paced as KELVO_E2E_PACED says: the sweep with F5 held,
# then straight serves missed by the parked paddle; leaves the curve samples in WORK/NAME.curves
# and the strays in WORK/NAME.strays.
play_mode() {
    local name=$1 point=0 strays=0 pos lives
    start_game_with_window
    leave_title
    move_mouse "$MID_X" "$MID_Y"
    sleep 0.5
    capture "$WORK/between.png"

    note "$name: the mouse swept at $SWEEP_SPEED px/s for $SWEEP_SECONDS s with F5 held"
    key_down F5
    "$KELVO_SWEEP_POINTER" "$NEAR_LEFT" "$NEAR_RIGHT" "$MID_Y" "$SWEEP_SPEED" "$SWEEP_SECONDS" || fail "the sweep failed"
    key_up F5

    note "$name: straight serves, the paddle parked in a corner, the ball where the computer's return ends"
    : >"$WORK/$name.strays"
    while [ "$strays" -lt "$RETURNS" ]; do
        [ "$point" -lt $((RETURNS * 3)) ] || fail "$name: only $strays returns ended in a miss after $point points"
        lives=$(life_slots "$WORK/between.png")
        # With the last life gone a miss can no longer be told by the icons: end this game and
        # start a new one.
        if [ "$lives" = 0 ]; then
            play_to_game_over 10
            click_until 20 arena_shown "$WORK/between.png" || fail "$name: no new game after GAME OVER"
            move_mouse "$MID_X" "$MID_Y"
            sleep 0.5
            capture "$WORK/between.png"
            continue
        fi
        if ! play_point "$point" 30 "$WORK/point.png"; then
            # On a busy machine the 1.25 s of "FOUL" can pass between two captures: the ball
            # then waits on the paddle again, a life gone, and this return is not measured.
            capture "$WORK/point.png"
            [ "$(life_slots "$WORK/point.png")" -lt "$lives" ] || fail "$name: no point ended within 30 s"
            note "$name: a point ended unseen"
            point=$((point + 1))
            cp "$WORK/point.png" "$WORK/between.png"
            continue
        fi
        point=$((point + 1))
        cp "$WORK/point.png" "$WORK/between.png"
        # A miss of the player's ("FOUL", a life gone) leaves the ball frozen just past the near
        # face; a point won (the computer missed) says nothing of its return.
        [ "$(life_slots "$WORK/point.png")" -lt "$lives" ] || continue
        # Seen only after the ball was back on the paddle: not measured.
        message_shown "$WORK/point.png" || { note "$name: a point ended unseen"; continue; }
        pos=$(ball_centre "$WORK/point.png")
        [ -n "$pos" ] || { cp "$WORK/point.png" "$WORK/no_ball_$name.png"; fail "$name: no ball seen at the miss"; }
        read -r x y <<<"$pos"
        awk -v x="$x" -v y="$y" -v mx="$MID_X" -v my="$MID_Y" 'BEGIN { printf "%.0f\n", sqrt((x - mx) ^ 2 + (y - my) ^ 2) }' >>"$WORK/$name.strays"
        strays=$((strays + 1))
    done

    press_key Escape
    wait_game_exit 20 || fail "$name: the game did not end after Escape"
    [ "$GAME_STATUS" = 1 ] || fail "$name: exit status $GAME_STATUS, expected 1"
    # The curve of every ticked play step with F5 held; a still paddle before and after the
    # sweep logs 0.
    awk '/^abs: / && $2 > 0 { print $2 }' "$WORK/game/program.log" >"$WORK/$name.curves"
}

# flick_mode NAME: one game, uncapped or paced as KELVO_E2E_PACED says: with F5 held, FLICKS
# jumps of the mouse, each from a still mouse to a still mouse; leaves the largest curve logged
# after each in WORK/NAME.flicks (a still paddle logs 0 between them).
flick_mode() {
    local name=$1 i x
    start_game_with_window
    leave_title
    move_mouse 325 300
    sleep 0.5
    note "$name: $FLICKS flicks of $FLICK_PX px with F5 held"
    key_down F5
    for ((i = 0; i < FLICKS; i++)); do
        sleep "$FLICK_STILL"
        x=$((i % 2 ? 325 : 325 + FLICK_PX))
        move_mouse "$x" 300
    done
    sleep "$FLICK_STILL"
    key_up F5
    press_key Escape
    wait_game_exit 20 || fail "$name: the game did not end after Escape"
    awk '/^abs: / { if ($2 > 0) { if ($2 > m) m = $2 } else if (m > 0) { print m; m = 0 } }
         END { if (m > 0) print m }' "$WORK/game/program.log" >"$WORK/$name.flicks"
}

# upper_quartile FILE: the value a quarter of the sorted values lie above.
upper_quartile() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((3 * NR + 3) / 4)] }'; }


unset KELVO_E2E_PACED
play_mode uncapped
flick_mode flick_uncapped
KELVO_E2E_PACED=1
play_mode paced
export KELVO_PACE_HZ=$FLICK_PACE_HZ
flick_mode flick_paced
unset KELVO_PACE_HZ

for mode in uncapped paced; do
    n=$(wc -l <"$WORK/$mode.curves")
    note "$mode: $n curve samples, median $(median "$WORK/$mode.curves"); strays of the returns: $(tr '\n' ' ' <"$WORK/$mode.strays")px"
    [ "$n" -ge "$MIN_SAMPLES" ] || fail "$mode: only $n curve samples logged during the sweep"
    strayed=$(awk -v s="$STRAY_PX" '$1 > s { n++ } END { print n + 0 }' "$WORK/$mode.strays")
    [ "$strayed" -ge "$MIN_STRAYED" ] ||
        fail "$mode: only $strayed of $RETURNS straight serves came back more than $STRAY_PX px off centre"
done
m_uncapped=$(median "$WORK/uncapped.curves")
m_paced=$(median "$WORK/paced.curves")
awk -v a="$m_uncapped" -v b="$m_paced" -v p="$MEDIAN_AGREEMENT" \
    'BEGIN { d = a > b ? a - b : b - a; exit !(d <= b * p / 100) }' ||
    fail "median curve $m_uncapped uncapped against $m_paced at 60 frames per second (more than $MEDIAN_AGREEMENT % apart)"
for mode in flick_uncapped flick_paced; do
    n=$(wc -l <"$WORK/$mode.flicks")
    note "$mode: $n flicks, median curve $(median "$WORK/$mode.flicks"), upper quartile $(upper_quartile "$WORK/$mode.flicks"): $(tr '\n' ' ' <"$WORK/$mode.flicks")"
    [ "$n" -ge $((FLICKS / 2)) ] || fail "$mode: only $n of $FLICKS flicks logged a curve"
done
# A paced game that cannot keep up on a busy machine flies some passes of two frames, in which
# a jump is rightly half the curve (when within the pass it came is not seen), so the paced
# flicks are judged by their upper quartile; on an idle machine it is their median. Read as a
# two-frame average, as it was, every paced flick came to half.
f_uncapped=$(median "$WORK/flick_uncapped.flicks")
f_paced=$(upper_quartile "$WORK/flick_paced.flicks")
awk -v a="$f_uncapped" -v b="$f_paced" -v p="$FLICK_AGREEMENT" \
    'BEGIN { d = a > b ? a - b : b - a; exit !(d <= a * p / 100) }' ||
    fail "flick curve $f_uncapped uncapped (median) against $f_paced at $FLICK_PACE_HZ Hz (upper quartile; more than $FLICK_AGREEMENT % apart)"
pass
