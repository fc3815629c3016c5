#!/usr/bin/env bash
# The sound through a desktop's sound server (a private PulseAudio with a null sink, paced in real
# time, reached through ALSA's PulseAudio plugin as a desktop's ALSA programs reach it): the server
# reports the game's stream within the latency its short queue is chosen for; half a minute of
# rallies beside two busy loops runs without an underrun, by the game's count and by the server's;
# the strikes are heard in a recording of the sink.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/pulse_lib.sh"
e2e_setup
pulse_start

# The stream's buffer plus the sink's latency, as the server reports them. The goal is 30 ms on
# an idle machine (docs/performance.md, Sound: about 26 ms); the limit leaves room for a queue
# grown a few steps on a busy one.
LATENCY_LIMIT_MS=45
LATENCY_READINGS=10
PLAY_SECONDS=30
BUSY_LOOPS=2
STRIKE_OVER_HUM=3 # a strike peaks at least this many times above the hum
MIN_STRIKES=3     # strike events heard over the rallies (each serve is one)
SETTLE=3          # s after the arena shows before anything is measured

export KELVO_SOUND_FIGURES=1 # the stream's figures at exit, read below
pulse_start_game
sleep "$SETTLE"

note "the server's latency for the game's stream, $LATENCY_READINGS readings"
readings=$(pulse_latency_readings "$LATENCY_READINGS")
median=$(median <<<"$readings")
note "latency readings (ms): $(tr '\n' ' ' <<<"$readings"); median $median (the goal 30, the limit $LATENCY_LIMIT_MS)"
awk -v m="$median" -v l="$LATENCY_LIMIT_MS" 'BEGIN { exit !(m <= l) }' ||
    fail "the server reports $median ms for the game's stream (at most $LATENCY_LIMIT_MS)"

# No screen capture during the rallies: the serves are checked by ear instead, in the recording.
note "$PLAY_SECONDS s of rallies beside $BUSY_LOOPS busy loops"
pulse_record "$WORK/monitor.raw"
sleep 1
start_busy_loops "$BUSY_LOOPS"
MARK_PLAY=$(pulse_recorded)
pulse_rallies "$PLAY_SECONDS" kelvo-play-start kelvo-play-end
stop_busy_loops
expect_alive "after the rallies"
underruns=$(pulse_underruns kelvo-play-start kelvo-play-end)
note "$RALLY_SERVES serves; underruns in play by the server's log: $underruns"
[ "$underruns" -eq 0 ] || fail "$underruns underruns in $PLAY_SECONDS s of play beside $BUSY_LOOPS busy loops"

quit_with_escape 1 30
pulse_record_stop

note "the game's own count: no underrun once its stream had settled"
report=$(grep '^kelvo: sound stream: ' "$WORK/game.err") || fail "no line from the sound stream at exit"
note "${report#kelvo: }"
after=$(sed -nE 's/.*; ([0-9]+) underruns after it settled.*/\1/p' <<<"$report")
[ -n "$after" ] || fail "no underrun count in: $report"
[ "$after" -eq 0 ] || fail "the game's stream ran dry $after times after it settled"

note "the strikes are heard in the sink's recording"
wav="$WORK/monitor.wav"
sox -t raw -r "$PULSE_RATE" -e signed -b 16 -c 2 "$WORK/monitor.raw" "$wav"
hum_peak=$(sound_stat "$wav" 1 0 "$MARK_PLAY" "Maximum amplitude")
strike_level=$(awk -v h="$hum_peak" -v k="$STRIKE_OVER_HUM" 'BEGIN { print h * k }')
events=$(pulse_loud_events "$wav" "$MARK_PLAY" "$strike_level")
note "hum peak $hum_peak before play; $events strike events above $strike_level"
awk -v h="$hum_peak" 'BEGIN { exit !(h > 0) }' || fail "the recording is silent before play (no hum)"
[ "$events" -ge "$MIN_STRIKES" ] || fail "heard $events strikes over $RALLY_SERVES serves (at least $MIN_STRIKES)"
pass
