#!/usr/bin/env bash
# The ball waiting on the paddle at the top or bottom edge is quiet: through a real ALSA output
# that writes into a file, the sound with the mouse held still in the top row, and then in the
# bottom row, is the paddle hum alone, as with the paddle still in the middle: no wall sounds
# (a buzz of them on every frame once), nothing near full scale.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

HOLD=3               # seconds the mouse is held still in each place
SETTLE=1.5           # seconds left out after a move: the hum swells with the movement and falls
                     # back in 0.28 s of game time; the stream, written in real time, shows it
                     # about 0.1 s later; the rest is room for the game's reaction on a busy machine
HUM_RMS_FACTOR=2     # at an edge, RMS at most this many times the hum's in the middle
MAX_PEAK=0.5         # full scale fraction; the hum stays far below, a wall sound comes near it
SPIKE_OVER_HUM=3     # a 50 ms window peaking this many times above the hum's peak is a spike

move_mouse "$MID_X" "$MID_Y"
with_game_env start_game
wait_for_window 60 >/dev/null || fail "no window"
leave_title

# mark_still X Y NAME: holds the mouse still at (X, Y) and marks the stream from SETTLE s after
# the move to HOLD s later, as NAME_FROM and NAME_TO.
mark_still() {
    move_mouse "$1" "$2"
    sleep "$SETTLE"
    printf -v "${3}_FROM" '%s' "$(stream_mark)"
    sleep "$HOLD"
    printf -v "${3}_TO" '%s' "$(stream_mark)"
    expect_alive "with the paddle at ($1, $2)"
}

mark_still "$MID_X" "$MID_Y" MIDDLE
mark_still "$MID_X" 0 TOP
capture "$WORK/top.png"
ball_in_flight "$WORK/top.png" && fail "the ball left the paddle at the top edge"
mark_still "$MID_X" $((SCREEN_H - 1)) BOTTOM
quit_with_escape 1 30

wav="$WORK/stream.wav"
capture_as_wav "$wav"
note "stream $(soxi -D "$wav") s; middle $MIDDLE_FROM-$MIDDLE_TO, top $TOP_FROM-$TOP_TO, bottom $BOTTOM_FROM-$BOTTOM_TO"

# level FROM TO FIELD: the larger of the two channels' figure over the window.
level() {
    local len l r
    len=$(awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }')
    l=$(sound_stat "$wav" 1 "$1" "$len" "$3")
    r=$(sound_stat "$wav" 2 "$1" "$len" "$3")
    awk -v l="$l" -v r="$r" 'BEGIN { print (l > r ? l : r) }'
}

# spikes FROM TO THRESHOLD: how many 50 ms windows peak above THRESHOLD (fraction of full scale)
# in either channel.
spikes() {
    local len
    len=$(awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }')
    sox "$wav" -t raw -e signed -b 16 -c 2 - trim "$1" "$len" 2>/dev/null | od -An -v -td2 -w4 |
        awk -v t="$3" -v per=$((CAPTURE_RATE / 20)) '
            { a = $1 < 0 ? -$1 : $1; b = $2 < 0 ? -$2 : $2; if (b > a) a = b
              if (a > m) m = a
              if (NR % per == 0) { n += m > t * 32768; m = 0 } }
            END { print n + 0 }'
}

hum_rms=$(level "$MIDDLE_FROM" "$MIDDLE_TO" "RMS amplitude")
hum_peak=$(level "$MIDDLE_FROM" "$MIDDLE_TO" "Maximum amplitude")
note "paddle still in the middle (the hum alone): RMS $hum_rms, peak $hum_peak"
awk -v r="$hum_rms" 'BEGIN { exit !(r > 0) }' || fail "no hum with the paddle in the middle"
spike_level=$(awk -v h="$hum_peak" -v k="$SPIKE_OVER_HUM" 'BEGIN { print h * k }')

for edge in TOP BOTTOM; do
    from_var=${edge}_FROM to_var=${edge}_TO
    rms=$(level "${!from_var}" "${!to_var}" "RMS amplitude")
    peak=$(level "${!from_var}" "${!to_var}" "Maximum amplitude")
    n=$(spikes "${!from_var}" "${!to_var}" "$spike_level")
    note "ball waiting at the ${edge,,} edge: RMS $rms, peak $peak, $n windows of 50 ms above $spike_level"
    awk -v r="$rms" -v h="$hum_rms" -v k="$HUM_RMS_FACTOR" 'BEGIN { exit !(r <= h * k) }' ||
        fail "buzz at the ${edge,,} edge: RMS $rms against $hum_rms for the hum alone"
    awk -v p="$peak" -v m="$MAX_PEAK" 'BEGIN { exit !(p <= m) }' ||
        fail "peaks of $peak of full scale at the ${edge,,} edge (at most $MAX_PEAK)"
    [ "$n" = 0 ] || fail "$n sounds above the hum at the ${edge,,} edge"
done
pass
