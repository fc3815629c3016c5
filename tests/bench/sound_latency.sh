#!/usr/bin/env bash
# Prints how late the game is heard through a desktop's sound server: from a serve's press to its
# strike heard in the server's sink, on one clock (the press sent through XTest at a noted moment,
# press_timer; the sink recorded in blocks of about a millisecond, each stamped as it arrives,
# sink_clock), so that neither xdotool's start nor the recorder's blocks are in the figure; and
# underruns in half a minute of rallies beside busy loops, by the game's own count and the
# server's. A measurement, not a test.
#   KELVO_GAME_DIR=build/test/game KELVO_HARNESS=tests/harness tests/bench/sound_latency.sh
# (KELVO_PRESS_TIMER and KELVO_SINK_CLOCK name the two harness programs, by default beside the
# game's build: build/test/tests/press_timer, sink_clock.)
# KELVO_BENCH_ROUTE: pulseaudio (default; a private PulseAudio through ALSA's PulseAudio plugin),
#   pipewire-alsa or pipewire-pulse (a private PipeWire, pipewire_lib.sh).
# KELVO_BENCH_SERVES (default 10) serves are timed; KELVO_BENCH_BUSY_LOOPS (default 2) spin during
# the underrun count (KELVO_BENCH_PLAY_SECONDS, default 30; 0 leaves it out).
# KELVO_BENCH_CHECK_CLOCK=1 first times a click file played by paplay at a noted moment, with and
#   without 50 ms of silence before the click: the measurement shown on a known delay.
# KELVO_BENCH_DEMOTE=1 puts the game's sound thread back to normal scheduling (the figures without
#   its raised priority).
# KELVO_E2E_PACED=1 plays at 60 frames a second (the frame pacer) instead of uncapped.
# Run it under `taskset -c 0,1` for two cores: everything it starts inherits them.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
ROUTE=${KELVO_BENCH_ROUTE:-pulseaudio}
case "$ROUTE" in
    pulseaudio) source "$KELVO_HARNESS/pulse_lib.sh" ;;
    pipewire-alsa | pipewire-pulse) source "$(dirname "$0")/pipewire_lib.sh" ;;
    *) echo "unknown KELVO_BENCH_ROUTE: $ROUTE" >&2; exit 2 ;;
esac
# The two harness programs, beside the game's build by default (as game_figures).
PRESS_TIMER=${KELVO_PRESS_TIMER:-${KELVO_GAME_DIR:-.}/../tests/press_timer}
SINK_CLOCK=${KELVO_SINK_CLOCK:-${KELVO_GAME_DIR:-.}/../tests/sink_clock}
[ -x "$PRESS_TIMER" ] && [ -x "$SINK_CLOCK" ] || { echo "no press_timer or sink_clock: build the tests" >&2; exit 2; }
e2e_setup

SERVES=${KELVO_BENCH_SERVES:-10}
ATTEMPTS=$((SERVES * 2)) # a serve may find the game showing a point's message or game over
BUSY_LOOPS=${KELVO_BENCH_BUSY_LOOPS:-2}
PLAY_SECONDS=${KELVO_BENCH_PLAY_SECONDS:-30}
STRIKE_OVER_HUM=3 # the strike is at least this many times louder than the second before
STRIKE_FLOOR=0.02 # and above this share of full scale
STRIKE_WINDOW_MS=300 # a strike later than this after the press is no strike of that serve
SETTLE=1             # s after a screen capture before a serve
RECORD_BLOCK_MS=1 # the recorder's block (parec's --latency-msec)

range() { sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s-%s", a, b }'; }
load() { cut -d ' ' -f 1-3 /proc/loadavg; }

if [ "$ROUTE" = pulseaudio ]; then
    pulse_start
    REC_RATE=$PULSE_RATE
    start_the_game() { pulse_start_game; }
else
    pw_start "$ROUTE"
    PULSE_SINK_NAME=$PW_SINK_NAME
    REC_RATE=$PW_GRAPH_RATE
    start_the_game() { pw_start_game; }
fi

pw_top_errors() {
    tmux -L "kelvo-bench-$$" capture-pane -p -t top 2>/dev/null |
        awk '$NF ~ /kelvo|alsa|ALSA|Kelvo/ && $2 ~ /^[0-9]+$/ { e += $9 } END { print e + 0 }'
}
pw_top_stop() { tmux -L "kelvo-bench-$$" kill-server 2>/dev/null || true; }
pw_top_start() {
    tmux -L "kelvo-bench-$$" new-session -d -s top -x 220 -y 60 \
        "env HOME=$PW_DIR/home XDG_RUNTIME_DIR=$PW_DIR/runtime pw-top"
    E2E_CLEANUP_HOOKS+=(pw_top_stop)
    sleep 2
}

# The sink's monitor recorded, each block stamped on the monotonic clock as it arrives.
REC_PIDS=()
record_start() {
    REC_RAW="$WORK/sink.raw" REC_STAMPS="$WORK/sink.stamps"
    mkfifo "$WORK/sink.fifo"
    "$SINK_CLOCK" record "$REC_RAW" "$REC_STAMPS" <"$WORK/sink.fifo" &
    REC_PIDS+=($!)
    pulse_client parec --device="$PULSE_SINK_NAME.monitor" --rate="$REC_RATE" --channels=2 \
        --format=s16le --raw --latency-msec="$RECORD_BLOCK_MS" >"$WORK/sink.fifo" 2>"$WORK/parec.err" &
    REC_PIDS+=($!)
    printf '%s\n' "${REC_PIDS[@]}" >>"$WORK/.pids"
    E2E_CLEANUP_HOOKS+=(record_stop)
    sleep 1
}
record_stop() {
    local pid
    for pid in "${REC_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    REC_PIDS=()
    return 0
}
# heard_after NS: ms from NS to the first loud frame in the recording after it, or nothing.
heard_after() {
    local at
    at=$("$SINK_CLOCK" after "$REC_RAW" "$REC_STAMPS" "$REC_RATE" "$1" "$STRIKE_WINDOW_MS" \
        "$STRIKE_OVER_HUM" "$STRIKE_FLOOR" | cut -d ' ' -f 1)
    [ -z "$at" ] || awk -v a="$at" -v t="$1" 'BEGIN { printf "%.1f\n", (a - t) / 1e6 }'
}

echo "route $ROUTE, $(paced && echo "60 Hz (frame pacer)" || echo uncapped), cores $(taskset -pc $$ | sed 's/.*: //'), load before: $(load)"
record_start

if [ -n "${KELVO_BENCH_CHECK_CLOCK:-}" ]; then
    # A click played by paplay at a noted moment: the delay is paplay's own start and the
    # server's; 50 ms of silence before the click must add 50 ms, within the measure's 2 ms.
    for lead in 0 50; do
        sox -n -r "$REC_RATE" -c 2 -b 16 "$WORK/click-$lead.wav" synth 0.005 square 1000 vol 0.5 \
            pad "$(awk -v l="$lead" 'BEGIN { print l / 1000 }')" 0.2 2>/dev/null
        ds=()
        for i in 1 2 3 4 5 6; do
            t=$("$SINK_CLOCK" now)
            pulse_client paplay --latency-msec=5 "$WORK/click-$lead.wav"
            sleep 0.3
            d=$(heard_after "$t")
            [ -z "$d" ] || ds+=("$d")
        done
        printf 'paplay click, %d ms of silence first: heard %s ms after the noted moment (median; %s)\n' \
            "$lead" "$(printf '%s\n' "${ds[@]}" | median)" "${ds[*]}"
    done
    echo "recorder blocks (ms): $("$SINK_CLOCK" blocks "$REC_STAMPS" "$REC_RATE")"
fi

# KELVO_BENCH_DEMOTE=1: the game's real-time threads (the sound thread) put back to normal
# scheduling, for the figures without the raised priority.
demote_sound_thread() {
    local tid
    for tid in $(ps -L -o tid=,cls= -p "$GAME_PID" | awk '$2 == "FF" || $2 == "RR" { print $1 }'); do
        chrt -o -p 0 "$tid"
    done
}
export KELVO_SOUND_FIGURES=1 # the stream's figures at exit, read below
start_the_game
[ -z "${KELVO_BENCH_DEMOTE:-}" ] || demote_sound_thread
sleep 3
if [ "$ROUTE" != pulseaudio ]; then
    pw_top_start
    echo "PipeWire's graph with the game playing (pw-top):"
    tmux -L "kelvo-bench-$$" capture-pane -p -t top | grep -v '^ *$' | head -n 8 | sed 's/^/    /'
fi
if [ "$ROUTE" = pulseaudio ]; then
    readings=$(pulse_latency_readings 10)
    printf 'server-reported latency (stream buffer + sink), 10 readings: median %s ms, range %s ms\n' \
        "$(median <<<"$readings")" "$(range <<<"$readings")"
fi

# Serves from the middle, each press sent at a noted moment once a capture shows the ball
# waiting (a press during a point would time a wall's or a paddle's sound); the paddle is then
# parked in a corner so that the point plays out.
delays=()
attempts=0
while [ "${#delays[@]}" -lt "$SERVES" ] && [ "$attempts" -lt "$ATTEMPTS" ]; do
    attempts=$((attempts + 1))
    shot_until 30 no_message "$WORK/wait.png" || fail "a message stayed for 30 s"
    if ball_in_flight "$WORK/wait.png"; then
        sleep 1
        continue
    fi
    move_mouse "$MID_X" "$MID_Y"
    sleep "$SETTLE" # the capture's load gone, the paddle's hum faded
    [ -z "${KELVO_BENCH_DEMOTE:-}" ] || demote_sound_thread
    t=$("$PRESS_TIMER" 1 150 | cut -d ' ' -f 1)
    sleep 0.5
    park_paddle "$attempts"
    d=$(heard_after "$t")
    [ -z "$d" ] || delays+=("$d")
    note "serve $attempts: ${d:-no strike} ms"
    sleep 2.5
done
printf 'press to strike heard, %d serves timed of %d tried: median %s ms, range %s ms (%s); load %s\n' \
    "${#delays[@]}" "$attempts" "$(printf '%s\n' "${delays[@]}" | median)" \
    "$(printf '%s\n' "${delays[@]}" | range)" "${delays[*]}" "$(load)"
echo "recorder blocks (ms): $("$SINK_CLOCK" blocks "$REC_STAMPS" "$REC_RATE")"

# Underruns in rallies on a busy machine: the server's count where it keeps one (PulseAudio's
# log between two marks; PipeWire's pw-top ERR for the game's node, before and after).
if [ "$PLAY_SECONDS" -gt 0 ]; then
    if [ "$ROUTE" != pulseaudio ]; then
        errors_before=$(pw_top_errors)
    fi
    start_busy_loops "$BUSY_LOOPS"
    [ -z "${KELVO_BENCH_DEMOTE:-}" ] || demote_sound_thread
    if [ "$ROUTE" = pulseaudio ]; then
        pulse_rallies "$PLAY_SECONDS" kelvo-bench-start kelvo-bench-end
        server="$(pulse_underruns kelvo-bench-start kelvo-bench-end) by the server's log"
    else
        end=$((SECONDS + PLAY_SECONDS))
        i=0
        while [ "$SECONDS" -lt "$end" ]; do
            move_mouse "$MID_X" "$MID_Y"
            sleep 0.3
            hold_click 1
            park_paddle "$i"
            i=$((i + 1))
            sleep 2.5
        done
        sleep 1
        server="$(($(pw_top_errors) - errors_before)) by pw-top's ERR"
    fi
    busy_load=$(load)
    stop_busy_loops
    printf 'underruns in %d s of rallies beside %d busy loops: %s (load %s)\n' \
        "$PLAY_SECONDS" "$BUSY_LOOPS" "$server" "$busy_load"
fi
quit_with_escape 1 30
echo "the game's own account: $(grep -h 'sound stream:' "$WORK/game.err" | sed 's/^kelvo: //')"
