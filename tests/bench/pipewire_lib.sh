# A private PipeWire for the sound benchmark: its own dbus session, pipewire with a null sink,
# wireplumber and PipeWire's PulseAudio server, all under WORK/pw with their own HOME,
# XDG_RUNTIME_DIR and XDG_CONFIG_HOME (nothing of the machine's session is read or touched).
# Source it after lib.sh; pw_start ROUTE starts it, and the game started by pw_start_game reaches
# it through ROUTE:
#   pipewire-alsa   PipeWire's ALSA plugin (ALSA's default is PipeWire, as with Debian's
#                   pipewire-alsa): ALSA's configuration the tests' own (pipewire_alsa_config),
#                   PipeWire's plugin from the unpacked pipewire-alsa package and nothing else
#   pipewire-pulse  ALSA's PulseAudio plugin, talking to PipeWire's PulseAudio server
# pipewire-alsa and pipewire-pulse are never installed (the one would turn the machine's ALSA
# default to PipeWire, the other replaces PulseAudio): scripts/install-deps.sh --test unpacks them
# for the tests, into the folder tests/harness/pipewire_lib.sh reads too (KELVO_PIPEWIRE_FILES,
# default /var/cache/kelvo-tests/pipewire); the server's modules come with pipewire itself.
#
# What pw_start gives, for the bench's recorder and marks (the same names as pulse_lib.sh's):
#   PULSE_SINK_NAME, PULSE_RATE (the sink's rate, PipeWire's graph rate), pulse_client COMMAND...

PW_SINK_NAME=kelvo_test
PW_GRAPH_RATE=48000 # PipeWire's default clock rate: the game's 44.1 kHz is resampled, as on a desktop
PW_PIDS=()
source "$KELVO_HARNESS/pipewire_lib.sh" # pipewire_alsa_config; PIPEWIRE_FILES, the unpacked packages
KELVO_PIPEWIRE_DIR=$PIPEWIRE_FILES

# PW_EXEC=exec puts the command in the shell's place (a background job's pid is then the
# command's own, which pw_stop ends).
pw_env() {
    ${PW_EXEC:-} env HOME="$PW_DIR/home" XDG_RUNTIME_DIR="$PW_DIR/runtime" XDG_CONFIG_HOME="$PW_DIR/config" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$PW_DIR/runtime/bus" PIPEWIRE_RUNTIME_DIR="$PW_DIR/runtime" \
        "$@"
}

PW_ALSA_LIB=usr/lib/x86_64-linux-gnu/alsa-lib
PW_PULSE_CONF=usr/share/pipewire/pipewire-pulse.conf
pw_unpack() {
    [ -f "$KELVO_PIPEWIRE_DIR/$PW_ALSA_LIB/libasound_module_pcm_pipewire.so" ] &&
        [ -f "$KELVO_PIPEWIRE_DIR/$PW_PULSE_CONF" ] ||
        fail "no pipewire-alsa and pipewire-pulse in $KELVO_PIPEWIRE_DIR: run scripts/install-deps.sh --test"
}

pw_background() {
    PW_EXEC=exec pw_env "$@" </dev/null >>"$PW_DIR/$(basename "$1").log" 2>&1 &
    PW_PIDS+=($!)
    echo "$!" >>"$WORK/.pids"
}

pw_start() {
    PW_ROUTE=$1
    PW_DIR="$WORK/pw"
    mkdir -p "$PW_DIR/home" "$PW_DIR/runtime" "$PW_DIR/config/pipewire/pipewire.conf.d" \
        "$PW_DIR/game-home"
    chmod 700 "$PW_DIR/runtime"
    pw_unpack
    E2E_CLEANUP_HOOKS+=(pw_stop)
    cat >"$PW_DIR/config/pipewire/pipewire.conf.d/kelvo-null-sink.conf" <<EOF2
context.objects = [
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = $PW_SINK_NAME
          node.description = "Kelvo test sink"
          media.class = Audio/Sink
          audio.position = [ FL FR ]
          object.linger = true
          priority.session = 2000
          priority.driver = 2000
      }
    }
]
EOF2
    pw_background dbus-daemon --session --nofork --address="unix:path=$PW_DIR/runtime/bus"
    local i
    for i in $(seq 1 50); do [ -S "$PW_DIR/runtime/bus" ] && break; sleep 0.1; done
    pw_background pipewire
    for i in $(seq 1 50); do [ -S "$PW_DIR/runtime/pipewire-0" ] && break; sleep 0.1; done
    [ -S "$PW_DIR/runtime/pipewire-0" ] || fail "PipeWire did not start: $(tail -n 5 "$PW_DIR/pipewire.log")"
    pw_background wireplumber
    pw_background pipewire -c "$KELVO_PIPEWIRE_DIR/$PW_PULSE_CONF"
    for i in $(seq 1 100); do
        [ -S "$PW_DIR/runtime/pulse/native" ] && pulse_client pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    pulse_client pactl info >/dev/null 2>&1 || fail "PipeWire's PulseAudio server did not answer"
    for i in $(seq 1 100); do
        pulse_client pactl list short sinks 2>/dev/null | grep -q "$PW_SINK_NAME" && break
        sleep 0.1
    done
    pulse_client pactl set-default-sink "$PW_SINK_NAME" >/dev/null 2>&1 || true
    case "$PW_ROUTE" in
        pipewire-pulse)
            cat >"$PW_DIR/game-home/.asoundrc" <<EOF2
pcm.!default { type pulse; server "unix:$PW_DIR/runtime/pulse/native" }
ctl.!default { type pulse; server "unix:$PW_DIR/runtime/pulse/native" }
EOF2
            ;;
        pipewire-alsa)
            pipewire_alsa_config "$PW_DIR/alsa.conf"
            ;;
        *) fail "unknown PipeWire route: $PW_ROUTE" ;;
    esac
    note "PipeWire ($PW_ROUTE) under $PW_DIR: $(pulse_client pactl info | grep 'Server Name')"
}

# pulse_client COMMAND...: a client of PipeWire's PulseAudio server (pactl, parec, paplay).
pulse_client() {
    PULSE_SERVER="unix:$PW_DIR/runtime/pulse/native" pw_env "$@"
}

# pw_start_game: the game started with ALSA's default at this PipeWire, by the route chosen.
pw_start_game() {
    move_mouse "$MID_X" "$MID_Y"
    if [ "$PW_ROUTE" = pipewire-alsa ]; then
        HOME="$PW_DIR/game-home" ALSA_CONFIG_PATH="$PW_DIR/alsa.conf" XDG_RUNTIME_DIR="$PW_DIR/runtime" \
            PIPEWIRE_RUNTIME_DIR="$PW_DIR/runtime" with_game_env start_game
    else
        HOME="$PW_DIR/game-home" with_game_env start_game
    fi
    wait_for_window 60 >/dev/null || fail "no window"
    leave_title
}

pw_stop() {
    local pid
    for ((i = ${#PW_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${PW_PIDS[$i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    PW_PIDS=()
    return 0
}
