#!/usr/bin/env bash
# The sound through a desktop's sound server (a private PulseAudio with a null sink, paced in real
# time): the server reports the game's stream within the latency the game's queue is chosen for;
# half a minute of rallies beside two busy loops runs without an underrun; the strikes are heard
# in a recording of the sink; the player's own Allegro configuration file is left as it was.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/pulse_lib.sh"
e2e_setup
pulse_start

# The stream's buffer plus the sink's latency, as the server reports them: the game's queue of
# 4 periods of 1,024 frames (92.9 ms) read medians of 69-80 ms; Allegro's default of 5 periods
# read 91-100 ms (README, Performance).
LATENCY_LIMIT_MS=85
LATENCY_READINGS=10
PLAY_SECONDS=30
BUSY_LOOPS=2
STRIKE_OVER_HUM=3 # a strike peaks at least this many times above the hum
MIN_STRIKES=3     # strike events heard over the rallies (each serve is one)
SETTLE=3          # s without screen captures before the latency is read

# A player's own configuration, with a queue of its own: the game's queue takes precedence, and
# the file is neither rewritten nor joined by another.
cat >"$PULSE_GAME_HOME/.allegrorc" <<'EOF'
[sound]
alsa_fragsize = 4096
alsa_numfrags = 8
EOF
cp "$PULSE_GAME_HOME/.allegrorc" "$WORK/allegrorc.before"

move_mouse 400 300
HOME="$PULSE_GAME_HOME" with_game_env start_game
wait_for_window 60 >/dev/null || fail "no window"
leave_title
# The captures that found the title and the arena stall the sound (see below), and the stream
# may have run dry meanwhile; after an underrun the server's figure for the new stream starts
# high and takes about two seconds to come down.
sleep "$SETTLE"

note "the server's latency for the game's stream, $LATENCY_READINGS readings"
readings=()
for i in $(seq 1 "$LATENCY_READINGS"); do
    r=$(pulse_stream_latency "$GAME_PID")
    [ -n "$r" ] || fail "the server has no stream of the game (pid $GAME_PID)"
    readings+=("$r")
    sleep 0.3
done
median=$(printf '%s\n' "${readings[@]}" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.1f", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }')
note "latency readings (ms): ${readings[*]}; median $median"
awk -v m="$median" -v l="$LATENCY_LIMIT_MS" 'BEGIN { exit !(m <= l) }' ||
    fail "the server reports $median ms for the game's stream (at most $LATENCY_LIMIT_MS)"

# Rallies with no screen capture in between: Allegro reads the X input and feeds the sound from
# one background thread, and while import takes a capture that thread stalls (100-190 ms
# measured), as no player's desktop makes it. The serves are checked by ear instead, in the
# recording.
note "$PLAY_SECONDS s of rallies beside $BUSY_LOOPS busy loops"
pulse_record "$WORK/monitor.raw"
sleep 1
start_busy_loops "$BUSY_LOOPS"
pulse_mark kelvo-play-start
MARK_PLAY=$(awk -v s="$(stat -c %s "$WORK/monitor.raw")" -v r="$PULSE_RATE" 'BEGIN { printf "%.4f", s / 4 / r }')
end=$((SECONDS + PLAY_SECONDS))
serve=0
while [ "$SECONDS" -lt "$end" ]; do
    move_mouse 400 300
    sleep 0.3
    hold_click 1
    park_paddle "$serve"
    serve=$((serve + 1))
    sleep 2.5
done
pulse_mark kelvo-play-end
stop_busy_loops
expect_alive "after the rallies"
underruns=$(pulse_underruns kelvo-play-start kelvo-play-end)
note "$serve serves; underruns in play: $underruns"
[ "$underruns" -eq 0 ] || fail "$underruns underruns in $PLAY_SECONDS s of play beside $BUSY_LOOPS busy loops"

quit_with_escape 1 30
pulse_record_stop

note "the strikes are heard in the sink's recording"
wav="$WORK/monitor.wav"
sox -t raw -r "$PULSE_RATE" -e signed -b 16 -c 2 "$WORK/monitor.raw" "$wav"
hum_peak=$(sound_stat "$wav" 1 0 "$MARK_PLAY" "Maximum amplitude")
strike_level=$(awk -v h="$hum_peak" -v k="$STRIKE_OVER_HUM" 'BEGIN { print h * k }')
events=$(sox "$wav" -t raw -e signed -b 16 -c 2 - trim "$MARK_PLAY" 2>/dev/null | od -An -v -td2 -w4 |
    awk -v t="$strike_level" -v per=$((PULSE_RATE / 20)) '
        { a = $1 < 0 ? -$1 : $1; b = $2 < 0 ? -$2 : $2; if (b > a) a = b; if (a > m) m = a
          if (NR % per == 0) { loud = m > t * 32768; n += loud && !prev; prev = loud; m = 0 } }
        END { print n + 0 }')
note "hum peak $hum_peak before play; $events strike events above $strike_level"
awk -v h="$hum_peak" 'BEGIN { exit !(h > 0) }' || fail "the recording is silent before play (no hum)"
[ "$events" -ge "$MIN_STRIKES" ] || fail "heard $events strikes over $serve serves (at least $MIN_STRIKES)"

note "the player's Allegro configuration is left as it was"
cmp -s "$WORK/allegrorc.before" "$PULSE_GAME_HOME/.allegrorc" ||
    fail "the game rewrote the player's .allegrorc: $(cat "$PULSE_GAME_HOME/.allegrorc")"
[ ! -e "$WORK/game/allegro.cfg" ] || fail "the game wrote allegro.cfg beside itself"
pass
