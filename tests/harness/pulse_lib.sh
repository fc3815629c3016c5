# A private PulseAudio sound server for the end-to-end tests: the game heard as on a desktop,
# where ALSA's default output is the sound server. Source it after lib.sh and faults_lib.sh:
#
#     source "$KELVO_HARNESS/lib.sh"
#     source "$KELVO_HARNESS/faults_lib.sh"
#     source "$KELVO_HARNESS/pulse_lib.sh"
#     e2e_setup
#     pulse_start
#     pulse_start_game
#
# The server has one sink, a null sink paced in real time (PULSE_SINK_NAME), and a socket in its
# own runtime folder; it reads no configuration of the machine's (-n: only the modules named
# here) and is stopped by its pid when the test ends. Nothing is exported: only the commands
# run through pulse_client and the game started with HOME=$PULSE_GAME_HOME reach it.
#
# What pulse_start gives:
#   PULSE_DIR         WORK/pulse: the server's HOME, runtime folder, socket and log
#   PULSE_LOG         the server's debug log, each line stamped with seconds since its start
#   PULSE_GAME_HOME   a HOME whose .asoundrc points ALSA's default output at this server
#   PULSE_SINK_NAME   the null sink; its monitor is PULSE_SINK_NAME.monitor

PULSE_SINK_NAME=kelvo_test
PULSE_RATE=$STREAM_RATE # Hz, the game's stream (lib.sh): no resampling in the server
PULSE_PID=""

pulse_start() {
    PULSE_DIR="$WORK/pulse"
    PULSE_LOG="$PULSE_DIR/server.log"
    PULSE_GAME_HOME="$PULSE_DIR/game-home"
    mkdir -p "$PULSE_DIR/home" "$PULSE_DIR/runtime" "$PULSE_GAME_HOME"
    chmod 700 "$PULSE_DIR/runtime"
    # No client may start a server of its own (with its own settings) when this one is away.
    printf 'autospawn = no\n' >"$PULSE_DIR/client.conf"
    local socket="$PULSE_DIR/runtime/native"
    # The user daemon, not --system (root is only warned about). Realtime scheduling and a
    # raised priority, as a desktop session's server has them (from rtkit): the server's own
    # timing stays out of what is measured of the game.
    env -i PATH="$PATH" HOME="$PULSE_DIR/home" XDG_RUNTIME_DIR="$PULSE_DIR/runtime" \
        PULSE_RUNTIME_PATH="$PULSE_DIR/runtime/pulse" PULSE_CLIENTCONFIG="$PULSE_DIR/client.conf" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
        --realtime=yes --high-priority=yes --disallow-exit \
        --log-target="file:$PULSE_LOG" --log-level=debug --log-time=1 \
        -L "module-null-sink sink_name=$PULSE_SINK_NAME rate=$PULSE_RATE" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
        </dev/null >"$PULSE_DIR/server.out" 2>&1 &
    PULSE_PID=$!
    echo "$PULSE_PID" >>"$WORK/.pids"
    E2E_CLEANUP_HOOKS+=(pulse_stop)
    local i
    for i in $(seq 1 100); do
        [ -S "$socket" ] && pulse_client pactl info >/dev/null 2>&1 && break
        kill -0 "$PULSE_PID" 2>/dev/null || fail "the sound server did not start: $(tail -n 5 "$PULSE_DIR/server.out" "$PULSE_LOG" 2>/dev/null)"
        sleep 0.1
    done
    pulse_client pactl info >/dev/null 2>&1 || fail "the sound server did not answer within 10 s"
    cat >"$PULSE_GAME_HOME/.asoundrc" <<EOF
pcm.!default { type pulse; server "unix:$socket" }
ctl.!default { type pulse; server "unix:$socket" }
EOF
    note "sound server pid $PULSE_PID, socket $socket"
}

# pulse_kill: kills the server outright (kill -9 by its pid), as a crash does; its socket file
# stays behind. pulse_start starts it again, on the same socket, for the same game home.
pulse_kill() {
    [ -n "$PULSE_PID" ] || fail "pulse_kill: no sound server runs"
    kill -9 "$PULSE_PID"
    wait "$PULSE_PID" 2>/dev/null || true
    PULSE_PID=""
}

# pulse_start_game: starts the game with ALSA's default output at this server (HOME is
# PULSE_GAME_HOME for it alone) and leaves the title for the arena.
pulse_start_game() {
    move_mouse "$MID_X" "$MID_Y"
    HOME="$PULSE_GAME_HOME" with_game_env start_game
    wait_for_window 60 >/dev/null || fail "no window"
    leave_title
}

# pulse_stop: stops the server started by pulse_start (by its pid).
pulse_stop() {
    [ -n "$PULSE_PID" ] || return 0
    kill "$PULSE_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 50); do
        kill -0 "$PULSE_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$PULSE_PID" 2>/dev/null || true
    wait "$PULSE_PID" 2>/dev/null || true
    PULSE_PID=""
    return 0
}

# pulse_client COMMAND...: runs a client (pactl, parec) against the private server only.
pulse_client() {
    PULSE_SERVER="unix:$PULSE_DIR/runtime/native" PULSE_CLIENTCONFIG="$PULSE_DIR/client.conf" \
        HOME="$PULSE_DIR/home" XDG_RUNTIME_DIR="$PULSE_DIR/runtime" "$@"
}

# pulse_mark NAME: a mark in the server's log (a client named NAME connects and leaves), for
# pulse_underruns.
pulse_mark() { pulse_client pactl --client-name="$1" info >/dev/null; }

# pulse_underruns FROM TO: how many times a playing stream ran dry between the marks FROM and TO.
# PulseAudio 16 logs no line when a stream runs dry, only when data comes again after it did
# ("Requesting rewind due to end of underrun."), so each of those is one underrun.
pulse_underruns() {
    awk -v a="\"$1\"" -v b="\"$2\"" '
        /client\.c: Freed [0-9]+ / && index($0, a) { on = 1 }
        /client\.c: Freed [0-9]+ / && index($0, b) { on = 0 }
        on && /Requesting rewind due to end of underrun/ { n++ }
        END { print n + 0 }' "$PULSE_LOG"
}

# pulse_stream_latency PID: the latency the server reports for the stream of process PID, in ms:
# the stream's buffer plus the sink's latency. Prints nothing when that process has no stream.
pulse_stream_latency() {
    pulse_client pactl list sink-inputs | awk -v pid="\"$1\"" '
        /^Sink Input #/ { buffer = ""; sink = "" }
        /^[ \t]*Buffer Latency:/ { buffer = $3 }
        /^[ \t]*Sink Latency:/ { sink = $3 }
        /application\.process\.id = / && $3 == pid && buffer != "" { printf "%.1f\n", (buffer + sink) / 1000; exit }'
}

# pulse_latency_readings N: N readings of pulse_stream_latency for the game, 0.3 s apart, one a
# line. Fails when the server has no stream of the game.
pulse_latency_readings() {
    local i r
    for i in $(seq 1 "$1"); do
        r=$(pulse_stream_latency "$GAME_PID")
        [ -n "$r" ] || fail "the server has no stream of the game (pid $GAME_PID)"
        echo "$r"
        sleep 0.3
    done
}

# rallies SECONDS: for SECONDS, serves from the middle and parks the paddle in a corner
# (park_paddle) so that the point plays out, with no screen capture in between (a capture loads
# the machine as no player's desktop does). Sets RALLY_SERVES to the serves made.
rallies() {
    local end=$((SECONDS + $1))
    RALLY_SERVES=0
    while [ "$SECONDS" -lt "$end" ]; do
        move_mouse "$MID_X" "$MID_Y"
        sleep 0.3
        hold_click 1
        park_paddle "$RALLY_SERVES"
        RALLY_SERVES=$((RALLY_SERVES + 1))
        sleep 2.5
    done
}

# pulse_rallies SECONDS FROM TO: rallies, with the marks FROM and TO in the server's log
# (pulse_mark) before and after.
pulse_rallies() {
    pulse_mark "$2"
    rallies "$1"
    pulse_mark "$3"
}

# pulse_record OUT [CLIENT SINK RATE]: records the sink's monitor (what the game plays, in real
# time) into OUT as raw signed 16-bit stereo at RATE, in the background, through CLIENT (a
# function that runs a command as a client of the server: pulse_client, the default, with
# PULSE_SINK_NAME at PULSE_RATE; or another server's, pipewire_client); sets PULSE_RECORD_PID,
# PULSE_RECORD_FILE and PULSE_RECORD_RATE. Its size marks how far the recording has come
# (pulse_recorded).
PULSE_RECORD_PID=""
PULSE_RECORD_FILE=""
PULSE_RECORD_RATE=""
pulse_record() {
    PULSE_RECORD_FILE=$1
    PULSE_RECORD_RATE=${4:-$PULSE_RATE}
    "${2:-pulse_client}" parec --device="${3:-$PULSE_SINK_NAME}.monitor" --rate="$PULSE_RECORD_RATE" \
        --channels=2 --format=s16le --raw --latency-msec=10 >"$1" 2>"$1.err" &
    PULSE_RECORD_PID=$!
    echo "$PULSE_RECORD_PID" >>"$WORK/.pids"
    E2E_CLEANUP_HOOKS+=(pulse_record_stop)
}

# pulse_recorded: seconds of sound in the recording so far (pulse_record's file).
pulse_recorded() {
    awk -v s="$(stat -c %s "$PULSE_RECORD_FILE")" -v r="$PULSE_RECORD_RATE" 'BEGIN { printf "%.4f", s / 4 / r }'
}

pulse_record_stop() {
    [ -n "$PULSE_RECORD_PID" ] || return 0
    kill "$PULSE_RECORD_PID" 2>/dev/null || true
    wait "$PULSE_RECORD_PID" 2>/dev/null || true
    PULSE_RECORD_PID=""
    return 0
}

# pulse_loud_events WAV FROM LEVEL [LENGTH]: how many times the sound of WAV (at its own rate)
# after FROM (s; for LENGTH s, or to the end) rises above LEVEL (a fraction of full scale, either
# channel), looked at in windows of 50 ms: a run of loud windows is one event (a strike, say).
pulse_loud_events() {
    sox "$1" -t raw -e signed -b 16 -c 2 - trim "$2" ${4:+"$4"} 2>/dev/null | od -An -v -td2 -w4 |
        awk -v t="$3" -v per=$(($(soxi -r "$1") / 20)) '
            { a = $1 < 0 ? -$1 : $1; b = $2 < 0 ? -$2 : $2; if (b > a) a = b; if (a > m) m = a
              if (NR % per == 0) { loud = m > t * 32768; n += loud && !prev; prev = loud; m = 0 } }
            END { print n + 0 }'
}

# pulse_first_loud FROM LEVEL WITHIN: the time in the recording (s, as pulse_recorded counts) of
# the first sample after FROM whose size is above LEVEL (a fraction of full scale) in either
# channel, looking no further than WITHIN s; nothing when there is none. Reads the raw recording
# as it stands, while it goes on.
pulse_first_loud() {
    local first
    first=$(awk -v f="$1" -v r="$PULSE_RECORD_RATE" 'BEGIN { printf "%d", f * r }')
    # awk stops at the first loud sample, which cuts the pipe short: that is no error.
    { tail -c +$((first * 4 + 1)) "$PULSE_RECORD_FILE" | head -c "$(awk -v w="$3" -v r="$PULSE_RECORD_RATE" 'BEGIN { printf "%d", w * r * 4 }')" |
        od -An -v -td2 -w4 |
        awk -v t="$2" -v first="$first" -v r="$PULSE_RECORD_RATE" '
            { a = $1 < 0 ? -$1 : $1; b = $2 < 0 ? -$2 : $2
              if (a > t * 32768 || b > t * 32768) { printf "%.4f\n", (first + NR - 1) / r; exit } }'; } || true
}
