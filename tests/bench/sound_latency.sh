#!/usr/bin/env bash
# Prints how late the game is heard through a desktop's sound server (a private PulseAudio with a
# null sink, paced in real time): the stream as the server took it, the latency the server
# reports for the game's stream, underruns in half a minute of play beside two busy loops (by the
# server's log and by the game's own count, with its queue at start and after growth), and the
# delay from a serve's click to the strike's sound in a recording of the sink. A measurement,
# not a test.
#   KELVO_GAME_DIR=build/test/game KELVO_HARNESS=tests/harness tests/bench/sound_latency.sh
# KELVO_BENCH_SERVES (default 6) serves are timed; KELVO_BENCH_BUSY_LOOPS (default 2) spin
# during the underrun count.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/pulse_lib.sh"
e2e_setup
pulse_start

SERVES=${KELVO_BENCH_SERVES:-6}
BUSY_LOOPS=${KELVO_BENCH_BUSY_LOOPS:-2}
PLAY_SECONDS=30
READINGS=10
STRIKE_OVER_HUM=3 # the strike peaks at least this many times above the hum
STRIKE_WINDOW=1.4 # s after the click in which the serve's strike is looked for
SETTLE=3          # s after a screen capture before a reading or a timed serve (see below)

range() { sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s-%s", a, b }'; }

export KELVO_SOUND_FIGURES=1 # the stream's figures at exit, read below
pulse_start_game
sleep "$SETTLE"

echo "the game's stream as the server took it:"
grep -E 'Requested tlength|mode enabled' "$PULSE_LOG" | sed 's/^.*: /    /' | tail -n 2

readings=$(pulse_latency_readings "$READINGS")
printf 'server-reported latency (stream buffer + sink), %d readings: median %s ms, range %s ms\n' \
    "$READINGS" "$(median <<<"$readings")" "$(range <<<"$readings")"

# Click to strike. The recording's size when the button goes down marks the click (the recorder
# hands over data every 10 ms, so the mark may be up to that early). Screen captures, which tell
# that the game waits for a serve, load the machine; the serve is timed SETTLE s after the last.
pulse_record "$WORK/monitor.raw"
sleep 1
delays=()
dropped=0
for i in $(seq 1 "$SERVES"); do
    pulse_mark "kelvo-serve-$i"
    shot_until 30 no_message "$WORK/wait.png" || fail "a message stayed for 30 s"
    if ball_in_flight "$WORK/wait.png"; then
        sleep 1
        continue
    fi
    move_mouse "$MID_X" "$MID_Y"
    sleep "$SETTLE"
    mark=$(pulse_recorded)
    hold_click 1
    sleep "$STRIKE_WINDOW"
    park_paddle "$i"
    sleep 0.5
    pulse_mark "kelvo-served-$i"
    # An underrun since the last capture: the serve would time the driver's recovery.
    if [ "$(pulse_underruns "kelvo-serve-$i" "kelvo-served-$i")" -gt 0 ]; then
        dropped=$((dropped + 1))
        sleep 3
        continue
    fi
    capture_as="$WORK/monitor-$i.wav"
    sox -t raw -r "$PULSE_RATE" -e signed -b 16 -c 2 "$WORK/monitor.raw" "$capture_as"
    hum=$(sound_stat "$capture_as" 1 "$(awk -v m="$mark" 'BEGIN { print m - 1 }')" 1 "Maximum amplitude")
    level=$(awk -v h="$hum" -v k="$STRIKE_OVER_HUM" 'BEGIN { print h * k }')
    strike=$(first_sound "$capture_as" "$mark" "$level")
    # Only a strike before the paddle moves away counts (the hum swells with the move): none
    # there, the click was not seen. One sounding at the click already times nothing.
    if [ -n "$strike" ] && awk -v s="$strike" -v m="$mark" -v w="$STRIKE_WINDOW" 'BEGIN { exit !(s > m && s < m + w) }'; then
        delays+=("$(awk -v s="$strike" -v m="$mark" 'BEGIN { printf "%.1f", (s - m) * 1000 }')")
    fi
    rm -f "$capture_as"
    # Let the point end (the paddle waits in a corner) before the next serve.
    sleep 3
done
printf 'click to strike heard, %d serves timed of %d (%d left out for an underrun): median %s ms, range %s ms (%s)\n' \
    "${#delays[@]}" "$SERVES" "$dropped" "$(printf '%s\n' "${delays[@]}" | median)" \
    "$(printf '%s\n' "${delays[@]}" | range)" "${delays[*]}"

# Underruns in play on a busy machine, counted in the server's log between two marks.
start_busy_loops "$BUSY_LOOPS"
pulse_rallies "$PLAY_SECONDS" kelvo-bench-start kelvo-bench-end
stop_busy_loops
printf 'underruns in %d s of play beside %d busy loops: %s (load average then %s)\n' \
    "$PLAY_SECONDS" "$BUSY_LOOPS" "$(pulse_underruns kelvo-bench-start kelvo-bench-end)" \
    "$(cut -d ' ' -f 1-3 /proc/loadavg)"
quit_with_escape 1 30
echo "the game's own account: $(grep -h 'sound stream:' "$WORK/game.err" | sed 's/^kelvo: //')"
