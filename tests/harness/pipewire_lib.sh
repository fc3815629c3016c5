# A private PipeWire for the end-to-end tests: the sound server that most desktops run now, with
# the two roads by which a desktop's ALSA programs reach it. Source it after lib.sh, faults_lib.sh
# and pulse_lib.sh (its PulseAudio clients, pactl and parec, talk to PipeWire's PulseAudio server):
#
#     source "$KELVO_HARNESS/lib.sh"
#     source "$KELVO_HARNESS/faults_lib.sh"
#     source "$KELVO_HARNESS/pulse_lib.sh"
#     source "$KELVO_HARNESS/pipewire_lib.sh"
#     e2e_setup
#     pipewire_start
#     pipewire_start_game alsa    # or: pulse
#
# Four processes, each with the same private HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME (nothing
# of the machine's or the caller's session is read or reached, and nothing is exported):
#   dbus         a session bus of its own (wireplumber wants one)
#   pipewire     the graph: one null sink (PIPEWIRE_SINK_NAME) paced in real time, at a quantum
#                pinned to PIPEWIRE_QUANTUM frames at PIPEWIRE_RATE (a drop-in of its own)
#   wireplumber  the session manager that links a new stream to the sink; the machine's sound
#                cards, cameras and bluetooth are left alone
#   pulse        PipeWire's PulseAudio server (pipewire -c pipewire-pulse.conf)
# Each can be stopped and started again under a running game (pipewire_kill, pipewire_restart),
# as a desktop's service manager does.
#
# pipewire, wireplumber and dbus-daemon are the machine's (Debian's packages install beside
# PulseAudio); pipewire-pulse and pipewire-alsa would change the machine's sound (the one
# replaces PulseAudio as the user's server, the other makes PipeWire ALSA's default for every
# program), so scripts/install-deps.sh --test unpacks them into PIPEWIRE_FILES instead, and only
# the processes started here read them.
#
# The game reaches the server one of two ways (pipewire_start_game):
#   alsa   through pipewire-alsa: ALSA's configuration is our own (ALSA_CONFIG_PATH,
#          pipewire_alsa_config): pipewire-alsa's two files, making PipeWire ALSA's default, and
#          none of the machine's, so not PulseAudio's hook (99-pulse.conf, which takes the
#          default whenever a PulseAudio server answers, as PipeWire's does): a desktop with
#          pipewire-alsa installed, which removes PulseAudio
#   pulse  through ALSA's PulseAudio plugin on PipeWire's PulseAudio server, as pulse_lib.sh
#          reaches PulseAudio: a desktop that runs pipewire-pulse without pipewire-alsa
#
# What pipewire_start gives:
#   PIPEWIRE_DIR      WORK/pipewire: the servers' HOME, runtime folder, configuration and logs
#   PIPEWIRE_RUNTIME  the runtime folder: PipeWire's socket (pipewire-0), pulse/native, the bus
#   PIPEWIRE_SINK_NAME  the null sink; its monitor is PIPEWIRE_SINK_NAME.monitor

# Where scripts/install-deps.sh --test unpacks pipewire-pulse and pipewire-alsa, beside a file
# "version" naming the packages' version (that of the machine's pipewire).
PIPEWIRE_FILES=${KELVO_PIPEWIRE_FILES:-/var/cache/kelvo-tests/pipewire}
PIPEWIRE_SINK_NAME=kelvo_test
PIPEWIRE_RATE=48000  # Hz, the graph's: the game's 44.1 kHz stream is resampled, as on a desktop
PIPEWIRE_QUANTUM=256 # frames a cycle (5.3 ms), min and max alike: not the machine's default
PIPEWIRE_SERVERS=(dbus pipewire wireplumber pulse) # in the order they start
declare -A PIPEWIRE_PID=()
PIPEWIRE_ENV=()
PIPEWIRE_TOP_SOCKET=""

# pipewire_alsa_config FILE: ALSA's whole configuration for the pipewire-alsa road, written to
# FILE (for ALSA_CONFIG_PATH): PipeWire's plugin and its two files from PIPEWIRE_FILES, the plugin
# as the default, and nothing of the machine's (PulseAudio's hook would take the default).
pipewire_alsa_config() {
    local lib="$PIPEWIRE_FILES/usr/lib/x86_64-linux-gnu/alsa-lib"
    local conf="$PIPEWIRE_FILES/usr/share/alsa/alsa.conf.d"
    cat >"$1" <<EOF
pcm_type.pipewire { lib "$lib/libasound_module_pcm_pipewire.so" }
ctl_type.pipewire { lib "$lib/libasound_module_ctl_pipewire.so" }
<$conf/50-pipewire.conf>
<$conf/99-pipewire-default.conf>
EOF
}

# pipewire_start: sets up the private folders and configuration, starts the four servers and
# waits until each answers. Fails the test when one does not.
pipewire_start() {
    local f missing=()
    for f in pipewire wireplumber dbus-daemon pw-cli pw-top pw-metadata pactl parec tmux; do
        command -v "$f" >/dev/null || missing+=("$f")
    done
    [ ${#missing[@]} -eq 0 ] || fail "missing for PipeWire: ${missing[*]} (scripts/install-deps.sh --test)"
    local installed
    installed=$(dpkg-query -W -f '${Version}' pipewire 2>/dev/null) || installed=""
    [ "$(cat "$PIPEWIRE_FILES/version" 2>/dev/null)" = "$installed" ] ||
        fail "no pipewire-pulse and pipewire-alsa $installed unpacked in $PIPEWIRE_FILES (scripts/install-deps.sh --test)"

    PIPEWIRE_DIR="$WORK/pipewire"
    PIPEWIRE_RUNTIME="$PIPEWIRE_DIR/runtime"
    mkdir -p "$PIPEWIRE_DIR/home" "$PIPEWIRE_RUNTIME" "$PIPEWIRE_DIR/logs"
    chmod 700 "$PIPEWIRE_RUNTIME"
    local config="$PIPEWIRE_DIR/config"
    mkdir -p "$config/pipewire/pipewire.conf.d" "$config/wireplumber/main.lua.d" \
        "$config/wireplumber/bluetooth.lua.d"
    # The quantum pinned: on a virtual machine PipeWire's own default raises its least quantum
    # to 1024 (vm.overrides), and a stream may ask for another; here every cycle is the same.
    cat >"$config/pipewire/pipewire.conf.d/50-kelvo-test.conf" <<EOF
context.properties = {
    default.clock.rate = $PIPEWIRE_RATE
    default.clock.allowed-rates = [ $PIPEWIRE_RATE ]
    default.clock.quantum = $PIPEWIRE_QUANTUM
    default.clock.min-quantum = $PIPEWIRE_QUANTUM
    default.clock.max-quantum = $PIPEWIRE_QUANTUM
    vm.overrides = { default.clock.min-quantum = $PIPEWIRE_QUANTUM }
}
context.objects = [
    { factory = adapter
        args = {
            factory.name = support.null-audio-sink
            node.name = $PIPEWIRE_SINK_NAME
            node.description = "Kelvo test sink"
            media.class = Audio/Sink
            audio.position = [ FL FR ]
            audio.rate = $PIPEWIRE_RATE
            monitor.channel-volumes = true
            object.linger = true
        }
    }
]
EOF
    printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' \
        'libcamera_monitor.enabled = false' >"$config/wireplumber/main.lua.d/51-kelvo-test.lua"
    printf '%s\n' 'bluez_monitor.enabled = false' >"$config/wireplumber/bluetooth.lua.d/51-kelvo-test.lua"
    printf 'autospawn = no\n' >"$PIPEWIRE_DIR/client.conf"

    PIPEWIRE_ALSA_CONFIG="$PIPEWIRE_DIR/alsa.conf"
    pipewire_alsa_config "$PIPEWIRE_ALSA_CONFIG"
    # The game's HOMEs: none with an .asoundrc of its own for pipewire-alsa; for the PulseAudio
    # plugin one that names PipeWire's PulseAudio server.
    PIPEWIRE_ALSA_HOME="$PIPEWIRE_DIR/game-home-alsa"
    PIPEWIRE_PULSE_HOME="$PIPEWIRE_DIR/game-home-pulse"
    mkdir -p "$PIPEWIRE_ALSA_HOME" "$PIPEWIRE_PULSE_HOME"
    cat >"$PIPEWIRE_PULSE_HOME/.asoundrc" <<EOF
pcm.!default { type pulse; server "unix:$PIPEWIRE_RUNTIME/pulse/native" }
ctl.!default { type pulse; server "unix:$PIPEWIRE_RUNTIME/pulse/native" }
EOF

    PIPEWIRE_ENV=(PATH="$PATH" HOME="$PIPEWIRE_DIR/home" XDG_RUNTIME_DIR="$PIPEWIRE_RUNTIME"
        XDG_CONFIG_HOME="$PIPEWIRE_DIR/config" DBUS_SESSION_BUS_ADDRESS="unix:path=$PIPEWIRE_RUNTIME/bus"
        PULSE_SERVER="unix:$PIPEWIRE_RUNTIME/pulse/native" PULSE_CLIENTCONFIG="$PIPEWIRE_DIR/client.conf")

    E2E_CLEANUP_HOOKS+=(pipewire_stop)
    local name
    for name in "${PIPEWIRE_SERVERS[@]}"; do pipewire_start_server "$name"; done
    note "PipeWire $(pipewire --version | sed -n 's/.*libpipewire //p' | head -n 1): $(for name in "${PIPEWIRE_SERVERS[@]}"; do printf '%s %s ' "$name" "${PIPEWIRE_PID[$name]}"; done)(pids), quantum $PIPEWIRE_QUANTUM at $PIPEWIRE_RATE Hz"
}

# pipewire_env COMMAND...: runs COMMAND with the servers' private environment and nothing else.
pipewire_env() { env -i "${PIPEWIRE_ENV[@]}" "$@"; }

# pipewire_client COMMAND...: a client (pw-cli, pw-dump, pactl, parec) of these servers only.
pipewire_client() { pipewire_env "$@"; }

# pipewire_running NAME: true while that server (see PIPEWIRE_SERVERS) runs.
pipewire_running() {
    local pid=${PIPEWIRE_PID[$1]:-} state
    [ -n "$pid" ] || return 1
    state=$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# pipewire_ready NAME: true once that server answers.
pipewire_ready() {
    case $1 in
    dbus) [ -S "$PIPEWIRE_RUNTIME/bus" ] ;;
    pipewire)
        [ -S "$PIPEWIRE_RUNTIME/pipewire-0" ] &&
            pipewire_client pw-cli ls Node 2>/dev/null | grep -q "node.name = \"$PIPEWIRE_SINK_NAME\""
        ;;
    # The session manager is at work once it has chosen the sink as the default.
    wireplumber) pipewire_client pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q "\"$PIPEWIRE_SINK_NAME\"" ;;
    pulse) [ -S "$PIPEWIRE_RUNTIME/pulse/native" ] && pipewire_client pactl info >/dev/null 2>&1 ;;
    esac
}

# pipewire_start_server NAME: starts that server (its output appended to PIPEWIRE_DIR/logs/NAME.log)
# and waits up to 10 s until it answers. Fails the test when it does not.
pipewire_start_server() {
    local name=$1 log="$PIPEWIRE_DIR/logs/$1.log"
    pipewire_running "$name" && fail "pipewire_start_server: $name runs already (pid ${PIPEWIRE_PID[$name]})"
    printf -- '--- started %s\n' "$(date +%T.%N)" >>"$log"
    # env itself in the background, never a function: $! is then the server's own pid.
    local command=()
    case $name in
    dbus)
        rm -f "$PIPEWIRE_RUNTIME/bus"
        command=(dbus-daemon --session --nofork --nopidfile --address="unix:path=$PIPEWIRE_RUNTIME/bus")
        ;;
    pipewire) command=(pipewire) ;;
    wireplumber) command=(wireplumber) ;;
    pulse) command=(pipewire -c "$PIPEWIRE_FILES/usr/share/pipewire/pipewire-pulse.conf") ;;
    *) fail "pipewire_start_server: no server $name (one of ${PIPEWIRE_SERVERS[*]})" ;;
    esac
    env -i "${PIPEWIRE_ENV[@]}" "${command[@]}" </dev/null >>"$log" 2>&1 &
    PIPEWIRE_PID[$name]=$!
    echo "$!" >>"$WORK/.pids"
    local i
    for i in $(seq 1 100); do
        pipewire_ready "$name" && return 0
        pipewire_running "$name" || fail "PipeWire's $name ended at start: $(tail -n 5 "$log")"
        sleep 0.1
    done
    fail "PipeWire's $name did not answer within 10 s: $(tail -n 5 "$log")"
}

# pipewire_kill NAME [SIGNAL]: sends that server SIGNAL (default KILL, as a crash ends it) and
# waits until it has ended. The others go on, or end by themselves if they cannot without it:
# wireplumber ends with pipewire; PipeWire's PulseAudio server (0.3.65) does not, and stays cut
# off from the new graph until it too is killed and started again.
pipewire_kill() {
    local name=$1 pid=${PIPEWIRE_PID[$1]:-}
    [ -n "$pid" ] || return 0
    kill -"${2:-KILL}" "$pid" 2>/dev/null || true
    local i
    for i in $(seq 1 50); do
        pipewire_running "$name" || break
        sleep 0.1
    done
    pipewire_running "$name" && kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    PIPEWIRE_PID[$name]=""
    return 0
}

# pipewire_restart [NAME...]: starts again each named server that is not running (all of them,
# in their order, when none is named), as a service manager does after a crash; a server that
# ended by itself when another went away is collected first.
pipewire_restart() {
    local names=("$@") name
    [ ${#names[@]} -gt 0 ] || names=("${PIPEWIRE_SERVERS[@]}")
    for name in "${names[@]}"; do
        pipewire_running "$name" && continue
        pipewire_kill "$name"
        pipewire_start_server "$name"
    done
}

# pipewire_stop: stops pw-top and every server, the last started first (by their pids).
pipewire_stop() {
    pipewire_top_stop
    local i
    for ((i = ${#PIPEWIRE_SERVERS[@]} - 1; i >= 0; i--)); do pipewire_kill "${PIPEWIRE_SERVERS[i]}" TERM; done
    return 0
}

# pipewire_start_game alsa|pulse: starts the game on the chosen road to the server (see the top)
# and leaves the title for the arena.
pipewire_start_game() {
    move_mouse "$MID_X" "$MID_Y"
    case $1 in
    alsa)
        HOME="$PIPEWIRE_ALSA_HOME" XDG_RUNTIME_DIR="$PIPEWIRE_RUNTIME" ALSA_CONFIG_PATH="$PIPEWIRE_ALSA_CONFIG" \
            with_game_env start_game
        ;;
    pulse) HOME="$PIPEWIRE_PULSE_HOME" with_game_env start_game ;;
    *) fail "pipewire_start_game: no road $1 (alsa or pulse)" ;;
    esac
    wait_for_window 60 >/dev/null || fail "no window"
    leave_title
}

# pipewire_objects: the graph's clients, nodes and links (from pw-dump), one a line, the fields
# apart by tabs: KIND (Client, Node, Link), ID, and the properties CLIENT (a node's client),
# PROCESS (a client's application.process.id), CLASS (media.class), FROM and TO (a link's
# output and input nodes) and NAME (node.name); a dash for what an object lacks.
pipewire_objects() {
    pipewire_client pw-dump 2>/dev/null | awk -v OFS='\t' '
        function flush() { if (id != "" && kind ~ /^(Client|Node|Link)$/) print kind, id, p["client.id"], p["application.process.id"], p["media.class"], p["link.output.node"], p["link.input.node"], p["node.name"] }
        function value(line) { sub(/^[^:]*: /, "", line); sub(/,$/, "", line); gsub(/"/, "", line); return line }
        /^    "id": [0-9]+,/ { flush(); id = value($0); kind = ""
                              split("client.id application.process.id media.class link.output.node link.input.node node.name", k, " ")
                              for (i in k) p[k[i]] = "-" }
        /^    "type": / { kind = value($0); sub(/^PipeWire:Interface:/, "", kind) }
        /^        "(client\.id|application\.process\.id|media\.class|link\.output\.node|link\.input\.node|node\.name)": / {
            key = $1; gsub(/[":]/, "", key); p[key] = value($0) }
        END { flush() }'
}

# pipewire_node_of PROCESS_ID: the id of the playing stream (Stream/Output/Audio) of a client of
# that process, nothing when it has none.
pipewire_node_of() {
    pipewire_objects | awk -F '\t' -v pid="$1" '
        $1 == "Client" && $4 == pid { mine[$2] = 1 }
        $1 == "Node" && $5 == "Stream/Output/Audio" { client[$2] = $3 }
        END { for (n in client) if (client[n] in mine) { print n; exit } }'
}

# pipewire_sink_node: the null sink's id.
pipewire_sink_node() { pipewire_objects | awk -F '\t' -v n="$PIPEWIRE_SINK_NAME" '$1 == "Node" && $8 == n { print $2; exit }'; }

# pipewire_linked FROM TO: a link leads from node FROM to node TO.
pipewire_linked() {
    pipewire_objects | awk -F '\t' -v a="$1" -v b="$2" '$1 == "Link" && $6 == a && $7 == b { found = 1 } END { exit !found }'
}

# pipewire_top_start: runs pw-top (which has no batch mode in this version) in a tmux of its own,
# whose screen pipewire_errors and pipewire_quantum read. pw-top ends when pipewire does: after
# pipewire_restart, call it again.
pipewire_top_start() {
    if [ -n "$PIPEWIRE_TOP_SOCKET" ] && tmux -S "$PIPEWIRE_TOP_SOCKET" has-session 2>/dev/null; then return 0; fi
    PIPEWIRE_TOP_SOCKET="$PIPEWIRE_DIR/tmux.sock"
    tmux -S "$PIPEWIRE_TOP_SOCKET" -f /dev/null new-session -d -x 200 -y 60 \
        "exec $(printf '%q ' env -i "${PIPEWIRE_ENV[@]}" TERM=screen pw-top)" 2>>"$PIPEWIRE_DIR/logs/pw-top.log" ||
        fail "tmux did not start pw-top"
    tmux -S "$PIPEWIRE_TOP_SOCKET" display-message -p '#{pid}' >>"$WORK/.pids" 2>/dev/null || true
    wait_until 10 eval 'tmux -S "$PIPEWIRE_TOP_SOCKET" capture-pane -p 2>/dev/null | grep -q "$PIPEWIRE_SINK_NAME"' ||
        fail "pw-top shows no sink: $(tmux -S "$PIPEWIRE_TOP_SOCKET" capture-pane -p 2>&1 | head -n 5)"
}

pipewire_top_stop() {
    [ -n "$PIPEWIRE_TOP_SOCKET" ] || return 0
    tmux -S "$PIPEWIRE_TOP_SOCKET" kill-server 2>/dev/null || true
    PIPEWIRE_TOP_SOCKET=""
    return 0
}

# pipewire_quantum ID: the quantum (frames) at which pw-top shows that node running now.
pipewire_quantum() { tmux -S "$PIPEWIRE_TOP_SOCKET" capture-pane -p -J | awk -v id="$1" '$2 == id { print $3; exit }'; }

# pipewire_errors ID...: the sum of pw-top's ERR column (the xruns the server counted) over the
# nodes with those ids, as pw-top shows them now (it refreshes every second). Fails the test when
# one of them is not shown.
pipewire_errors() {
    local screen id n sum=0
    screen=$(tmux -S "$PIPEWIRE_TOP_SOCKET" capture-pane -p -J)
    for id in "$@"; do
        n=$(awk -v id="$id" '$2 == id && $9 ~ /^[0-9]+$/ { print $9; exit }' <<<"$screen")
        [ -n "$n" ] || fail "pw-top shows no node $id: $(head -n 8 <<<"$screen")"
        sum=$((sum + n))
    done
    echo "$sum"
}
