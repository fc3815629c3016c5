#!/usr/bin/env bash
# The sound through a desktop's sound server, on the three ways a desktop's ALSA programs reach
# one: a private PulseAudio through ALSA's PulseAudio plugin, and a private PipeWire through
# pipewire-alsa and through PipeWire's PulseAudio server (each with a null sink paced in real
# time; see pulse_lib.sh and pipewire_lib.sh). In each: the game's stream is in the server's
# graph; a serve's strike is heard in a recording of the sink within a bound of its press (the
# recording, not the server's word: PipeWire reports no latency); half a minute of rallies beside
# two busy loops runs without an underrun, by the game's count and by the server's where it
# keeps one; the rallies' strikes are heard. PulseAudio also reports the stream's latency.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/pulse_lib.sh"
source "$KELVO_HARNESS/pipewire_lib.sh"
e2e_setup

# The servers, one a line: the server, and the road by which ALSA's default output reaches it.
SERVERS=(
    "pulseaudio pulse" # ALSA's PulseAudio plugin
    "pipewire alsa"    # pipewire-alsa
    "pipewire pulse"   # ALSA's PulseAudio plugin on PipeWire's PulseAudio server
)

# PulseAudio's word for the stream's buffer plus the sink's latency. The goal is 30 ms on an idle
# machine (docs/performance.md, Sound: about 26 ms); the limit leaves room for a queue grown a few
# steps on a busy one.
LATENCY_LIMIT_MS=45
LATENCY_READINGS=10
# A serve's press to its strike in the recording: the X input, a frame, the mixer's next chunk,
# the game's queue (23 ms at the start, 93 at the most), the server's buffers and graph, and up to
# 10 ms of the recorder. 29-50 ms here through each of the three (docs/performance.md); a queue
# at its ceiling, or a server that holds a buffer of its own choosing, passes the limit.
DELAY_LIMIT_MS=100
DELAY_SERVES=3    # serves timed, each from a game that waits for it
DELAY_WINDOW=0.5  # s after the press in which its strike is looked for
HUM_SETTLE=0.6    # s from the paddle's move to the press: the hum's swell has fallen by then
PLAY_SECONDS=30
BUSY_LOOPS=2
STRIKE_OVER_HUM=3 # a strike peaks at least this many times above the hum
MIN_STRIKES=3     # strike events heard over the rallies (each serve is one)
SETTLE=3          # s after the arena shows before anything is measured

export KELVO_SOUND_FIGURES=1 # the stream's figures at exit, read below

# Per server: its start and stop, its client (pactl and parec reach PipeWire through its
# PulseAudio server), its sink and rate.
server_start() { if [ "$1" = pulseaudio ]; then pulse_start; else pipewire_start && pipewire_top_start; fi; }
server_stop() { if [ "$1" = pulseaudio ]; then pulse_stop; else pipewire_stop; fi; }
server_record() {
    if [ "$1" = pulseaudio ]; then
        pulse_record "$2"
    else
        pulse_record "$2" pipewire_client "$PIPEWIRE_SINK_NAME" "$PIPEWIRE_RATE"
    fi
}

# waiting_for_serve FILE: the arena with the ball on the paddle: no message, no ball in flight.
waiting_for_serve() { arena_shown "$1" && no_message "$1" && ! ball_in_flight "$1"; }

# timed_serve N HUM: waits until the game waits for a serve, serves from the middle and prints the
# delay from the press to the first sound louder than STRIKE_OVER_HUM times HUM (a fraction of
# full scale) in the recording, in ms; then parks the paddle (park_paddle N) so that the point
# plays out. A press the game did not see (the ball still waits) is made again.
timed_serve() {
    local mark heard
    for _ in 1 2 3; do
        # Twice in a row, apart: a capture that caught the ball at a face shows none in flight.
        wait_until 20 eval 'capture "$WORK/wait.png" && waiting_for_serve "$WORK/wait.png" && sleep 0.25 &&
            capture "$WORK/wait.png" && waiting_for_serve "$WORK/wait.png"' ||
            fail "the game did not wait for a serve within 20 s"
        move_mouse "$MID_X" "$MID_Y"
        sleep "$HUM_SETTLE"
        mark=$(pulse_recorded)
        hold_click 1
        sleep "$DELAY_WINDOW"
        heard=$(pulse_first_loud "$mark" "$(awk -v h="$2" -v k="$STRIKE_OVER_HUM" 'BEGIN { print h * k }')" "$DELAY_WINDOW")
        if [ -n "$heard" ]; then
            park_paddle "$1"
            awk -v a="$mark" -v b="$heard" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
            return 0
        fi
        capture "$WORK/served.png"
        ! ball_in_flight "$WORK/served.png" || fail "no strike heard within $DELAY_WINDOW s of a serve"
    done
    fail "three presses served no ball"
}

# play_through SERVER ROAD: one line of SERVERS, run as a case (run_case) with that server
# running: one game, measured as the top says.
play_through() {
    local server=$1 road=$2 node="" sink="" readings median
    trap 'status=$?; set +e; stop_busy_loops; pulse_record_stop; (exit "$status"); case_cleanup' EXIT
    if [ "$server" = pulseaudio ]; then pulse_start_game; else pipewire_start_game "$road"; fi
    sleep "$SETTLE"

    note "the game's stream in the server's graph"
    if [ "$server" = pulseaudio ]; then
        [ -n "$(pulse_stream_latency "$GAME_PID")" ] || fail "the server has no stream of the game (pid $GAME_PID)"
        readings=$(pulse_latency_readings "$LATENCY_READINGS")
        median=$(median <<<"$readings")
        note "latency readings (ms): $(tr '\n' ' ' <<<"$readings"); median $median (the goal 30, the limit $LATENCY_LIMIT_MS)"
        awk -v m="$median" -v l="$LATENCY_LIMIT_MS" 'BEGIN { exit !(m <= l) }' ||
            fail "the server reports $median ms for the game's stream (at most $LATENCY_LIMIT_MS)"
    else
        sink=$(pipewire_sink_node)
        node=$(pipewire_node_of "$GAME_PID")
        [ -n "$node" ] || fail "the graph has no stream of the game (pid $GAME_PID): $(pipewire_nodes | tr '\n' ';')"
        pipewire_linked "$node" "$sink" || fail "the game's stream (node $node) is not linked to the sink (node $sink)"
        local quantum
        quantum=$(pipewire_quantum "$sink")
        note "the game's stream is node $node, linked to the sink, node $sink, at a quantum of $quantum"
        [ "$quantum" = "$PIPEWIRE_QUANTUM" ] || fail "the graph runs at a quantum of $quantum, not the $PIPEWIRE_QUANTUM pinned"
    fi

    server_record "$server" "$WORK/monitor.raw"
    sleep 1
    local hum
    hum=$(sox -t raw -r "$PULSE_RECORD_RATE" -e signed -b 16 -c 2 "$WORK/monitor.raw" -n trim 0 0.9 stat 2>&1 |
        awk -F: '$1 ~ /^Maximum amplitude/ { gsub(/ /, "", $2); print $2 + 0 }')
    awk -v h="$hum" 'BEGIN { exit !(h > 0) }' || fail "the recording is silent before play (no hum)"

    note "$DELAY_SERVES serves, each from a waiting game: the press to the strike heard (hum peak $hum)"
    local delays=() delay i slowest
    for i in $(seq 1 "$DELAY_SERVES"); do
        delay=$(timed_serve "$i" "$hum")
        delays+=("$delay")
    done
    slowest=$(printf '%s\n' "${delays[@]}" | sort -g | tail -n 1)
    note "press to strike heard (ms): ${delays[*]}; the slowest $slowest (at most $DELAY_LIMIT_MS)"
    awk -v s="$slowest" -v l="$DELAY_LIMIT_MS" 'BEGIN { exit !(s <= l) }' ||
        fail "a serve's strike was heard $slowest ms after its press (at most $DELAY_LIMIT_MS)"

    # No screen capture during the rallies: the serves are checked by ear instead, in the recording.
    note "$PLAY_SECONDS s of rallies beside $BUSY_LOOPS busy loops"
    local mark_play sink_errors game_errors underruns told
    mark_play=$(pulse_recorded)
    start_busy_loops "$BUSY_LOOPS"
    if [ "$server" = pulseaudio ]; then
        pulse_rallies "$PLAY_SECONDS" kelvo-play-start kelvo-play-end
        underruns=$(pulse_underruns kelvo-play-start kelvo-play-end)
        told="$underruns in the server's log"
    else
        sink_errors=$(pipewire_errors "$sink")
        game_errors=$(pipewire_errors "$node")
        rallies "$PLAY_SECONDS"
        sleep 1.2 # pw-top shows its figures anew every second
        sink_errors=$(($(pipewire_errors "$sink") - sink_errors))
        game_errors=$(($(pipewire_errors "$node") - game_errors))
        underruns=$((sink_errors + game_errors))
        told="pw-top's ERR up by $sink_errors at the sink, $game_errors at the game's stream"
    fi
    stop_busy_loops
    expect_alive "after the rallies"
    note "$RALLY_SERVES serves; underruns in play by the server's count: $told"

    # The game's own count too, before either count fails the case.
    quit_with_escape 1 30
    pulse_record_stop
    local report after
    report=$(grep '^kelvo: sound stream: ' "$WORK/game.err") || fail "no line from the sound stream at exit"
    note "${report#kelvo: }"
    after=$(sed -nE 's/.*; ([0-9]+) underruns after it settled.*/\1/p' <<<"$report")
    [ -n "$after" ] || fail "no underrun count in: $report"
    [ "$underruns" -eq 0 ] ||
        fail "underruns in $PLAY_SECONDS s of play beside $BUSY_LOOPS busy loops by the server's count: $told"
    [ "$after" -eq 0 ] || fail "the game's stream ran dry $after times after it settled"

    note "the rallies' strikes are heard in the sink's recording"
    local level events
    level=$(awk -v h="$hum" -v k="$STRIKE_OVER_HUM" 'BEGIN { print h * k }')
    sox -t raw -r "$PULSE_RECORD_RATE" -e signed -b 16 -c 2 "$WORK/monitor.raw" "$WORK/monitor.wav"
    events=$(pulse_loud_events "$WORK/monitor.wav" "$mark_play" "$level")
    note "$events strike events above $level"
    [ "$events" -ge "$MIN_STRIKES" ] || fail "heard $events strikes over $RALLY_SERVES serves (at least $MIN_STRIKES)"
}

current=""
for line in "${SERVERS[@]}"; do
    read -r server road <<<"$line"
    if [ "$server" != "$current" ]; then
        [ -z "$current" ] || server_stop "$current"
        server_start "$server"
        current=$server
    fi
    run_case "$server through $road" play_through "$server" "$road"
done
server_stop "$current"
finish_cases
