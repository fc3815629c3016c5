#!/usr/bin/env bash
# The sound server killed under the game (kill -9 by its pid, as a crash or an update's restart
# does) and started again: the game plays on and answers Escape; while the server is away its
# CPU stays what it is in play (it tries again at a gentle pace, no busy loop); within a few
# seconds of the server's return the game's stream is on it, the hum is heard again, nothing
# played while it was away comes late, and a serve's strike is heard in a recording of the sink.
# Standard error says once that the sound was lost and once that it is back.
#
# And the game itself stopped for a moment (SIGSTOP) on PulseAudio, long enough for its stream
# to run dry, with the plugin's word of that underrun not reaching it (as when it comes after
# the game's next write): the hum is heard again after, by the game's own clock alone.
#
# One row per kind of server: its name, then the functions that start it (before the game;
# afterwards pulse_client reaches it over the PulseAudio protocol, PULSE_SINK_NAME is its sink
# and PULSE_RATE the rate its recordings are made at), start the game on it, kill it outright,
# and start it again.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/pulse_lib.sh"
source "$KELVO_HARNESS/pipewire_lib.sh"
e2e_setup

# PipeWire as the rows use it: pactl and parec reach it through its PulseAudio server, and the
# sink is recorded at the graph's rate. A row runs in a subshell of its own, so the next row
# finds pulse_client as it was.
pipewire_row_start() {
    pipewire_start
    pulse_client() { pipewire_client "$@"; }
    PULSE_SINK_NAME=$PIPEWIRE_SINK_NAME
    PULSE_RATE=$PIPEWIRE_RATE
}
pipewire_start_game_pulse() { pipewire_start_game pulse; }
pipewire_kill_pulse() { pipewire_kill pulse; }
pipewire_restart_pulse() { pipewire_restart pulse; }
# PipeWire's ALSA plugin: the game's stream is a node of the graph whose client is the game (its
# PulseAudio server lists the stream without the game's pid), linked to the sink. The whole
# graph goes: PipeWire killed (wireplumber ends with it) and its PulseAudio server with it.
pipewire_row_start_alsa() {
    pipewire_row_start
    game_stream_on_server() {
        local node
        node=$(pipewire_node_of "$GAME_PID")
        [ -n "$node" ] && pipewire_linked "$node" "$(pipewire_sink_node)"
    }
}
pipewire_start_game_alsa() { pipewire_start_game alsa; }
pipewire_kill_graph() {
    pipewire_kill pipewire
    pipewire_kill pulse
}
pipewire_restart_graph() { pipewire_restart; }

# Whether the game's stream is on the server now (a row may say otherwise in its start).
game_stream_on_server() { [ -n "$(pulse_stream_latency "$GAME_PID")" ]; }

SERVERS=(
    "pulseaudio pulse_start pulse_start_game pulse_kill pulse_start"
    # ALSA's PulseAudio plugin on PipeWire's PulseAudio server, that server killed
    "pipewire-pulse pipewire_row_start pipewire_start_game_pulse pipewire_kill_pulse pipewire_restart_pulse"
    # PipeWire's ALSA plugin, the whole graph killed
    "pipewire-alsa pipewire_row_start_alsa pipewire_start_game_alsa pipewire_kill_graph pipewire_restart_graph"
)

SETTLE=3            # s after the arena shows before anything is measured
CPU_SECONDS=4       # each CPU measurement, in play and with the server away
AWAY_MAX_RATIO=1.5  # the game's CPU with the server away, at most this times that in play ...
AWAY_MAX_OVER=0.20  # ... plus this (s over CPU_SECONDS)
# A thread that was quiet in play (under QUIET_SHARE of a core; the sound stream's is), or new,
# does not become busy (BUSY_SHARE of a core or more) with the server away: a busy retry would
# take a core, and on two cores the process as a whole could not show it. The gap between the
# two keeps a renderer thread that sits near the first share from tipping over it by chance.
QUIET_SHARE=0.10
BUSY_SHARE=0.50
POINT_PAUSE=2.5     # s after a point's message until the ball rests again and its sounds ended
BACK_WITHIN=3       # s from the server's return to the game's stream on it
HUM_SECONDS=1       # the hum alone, recorded before the kill and again before the serve after
HUM_TRIES=3         # recordings of the hum before the kill, while none holds it
STREAM_PLAYS=2      # s from the stream's return until it surely plays (a new stream settles)
HUM_FALLS=0.5       # s for the hum to fall back to its floor after the paddle moved
STRIKE_SECONDS=0.6  # the serve's strike is heard within this after the click
STRIKE_OVER_HUM=3   # a strike peaks at least this many times above the hum
HUM_BACK_SHARE=0.5  # the hum after the return peaks at least this share of the hum before
STALL_SECONDS=0.3   # the game stopped this long: many times its queue, which runs dry

export KELVO_SOUND_FIGURES=1

now_s() { awk -v n="$(date +%s%N)" 'BEGIN { printf "%.2f", n / 1e9 }'; }

# record_hum KIND NAME WHEN: the hum in play, the ball waiting on the still paddle, recorded from
# the sink into WORK/KIND-NAME.wav; sets HUM_PEAK to its peak. Recorded until the recording
# holds what is measured and a little more (a recorder slow to connect holds less than the time
# it ran); and again, up to HUM_TRIES recordings, while it holds no hum: a stream new on a busy
# machine may not be heard yet when the game's arena has been shown SETTLE s. Fails when none
# holds any (WHEN says when it was recorded).
record_hum() {
    local kind=$1 file="$WORK/$1-$2" try waited
    HUM_PEAK=""
    for ((try = 1; try <= HUM_TRIES; try++)); do
        pulse_record "$file.raw"
        waited=0
        while awk -v r="$(pulse_recorded)" -v h="$HUM_SECONDS" 'BEGIN { exit !(r < h + 0.5) }'; do
            [ "$waited" -lt 100 ] || fail "$kind: the recording of the sink holds $(pulse_recorded) s after 10 s"
            sleep 0.1
            waited=$((waited + 1))
        done
        pulse_record_stop
        sox -t raw -r "$PULSE_RATE" -e signed -b 16 -c 2 "$file.raw" "$file.wav"
        HUM_PEAK=$(sound_stat "$file.wav" 1 0.3 "$HUM_SECONDS" "Maximum amplitude")
        awk -v h="$HUM_PEAK" 'BEGIN { exit !(h > 0) }' && return 0
        note "$kind: no hum yet in recording $try of the sink ($(sox --i -D "$file.wav" 2>&1) s)"
    done
    fail "$kind: no hum in play $3 in $HUM_TRIES recordings"
}

# A row's server and recorder stop with it (the hooks its functions added), after its game;
# the game's standard error is kept as WORK/KIND-game.err.
row_cleanup() {
    local status=$? i
    set +e
    stop_game
    cp "$WORK/game.err" "$WORK/$2-game.err" 2>/dev/null
    for ((i = ${#E2E_CLEANUP_HOOKS[@]} - 1; i >= $1; i--)); do "${E2E_CLEANUP_HOOKS[i]}"; done
    (exit "$status")
    case_cleanup
}

server_row() {
    local kind=$1 start=$2 start_game=$3 kill=$4 restart=$5
    # shellcheck disable=SC2064
    trap "row_cleanup ${#E2E_CLEANUP_HOOKS[@]} $kind" EXIT
    "$start"
    "$start_game"
    sleep "$SETTLE"
    game_stream_on_server || fail "$kind: no stream of the game on the server"

    # The hum in play, the ball waiting on the still paddle: the level everything after the
    # return is measured against.
    record_hum "$kind" before "before the kill"
    local hum_before=$HUM_PEAK

    # The ball waits on the still paddle in both measurements: the hum, the frames, the stream.
    process_cpu "$GAME_PID" "$CPU_SECONDS"
    local play_cpu=$CPU_USED play_threads=$CPU_THREADS
    note "$kind: CPU in play $play_cpu s over $CPU_SECONDS s (ticks by thread:$play_threads; $(machine_state))"

    "$kill"
    note "$kind: the server killed"
    sleep 0.5
    expect_alive "$kind: the server killed"
    process_cpu "$GAME_PID" "$CPU_SECONDS"
    local away_cpu=$CPU_USED max
    max=$(awk -v p="$play_cpu" -v r="$AWAY_MAX_RATIO" -v o="$AWAY_MAX_OVER" 'BEGIN { printf "%.2f", p * r + o }')
    note "$kind: CPU with the server away $away_cpu s (at most $max; ticks by thread:$CPU_THREADS; $(machine_state))"
    local woken
    woken=$(awk -v play="$play_threads" -v away="$CPU_THREADS" \
        -v quiet="$(awk -v q="$QUIET_SHARE" -v s="$CPU_SECONDS" -v hz="$(getconf CLK_TCK)" 'BEGIN { print q * s * hz }')" \
        -v busy="$(awk -v q="$BUSY_SHARE" -v s="$CPU_SECONDS" -v hz="$(getconf CLK_TCK)" 'BEGIN { print q * s * hz }')" '
        BEGIN {
            n = split(play, p, " "); for (i = 1; i <= n; i++) { split(p[i], f, ":"); was[f[1]] = f[2] }
            n = split(away, a, " ")
            for (i = 1; i <= n; i++) { split(a[i], f, ":"); if (was[f[1]] + 0 < quiet && f[2] >= busy) printf " %s (%d ticks, %d in play)", f[1], f[2], was[f[1]] }
        }')
    [ -z "$woken" ] || fail "$kind: threads quiet in play busy with the server away:$woken"
    awk -v a="$away_cpu" -v m="$max" 'BEGIN { exit !(a <= m) }' ||
        fail "$kind: the game used $away_cpu s of CPU in $CPU_SECONDS s with the server away, $play_cpu s in play (at most $max)"

    # A point played while the server is away: its strike, bounces and end are over before it
    # returns, and must not be heard after. The paddle stays parked until the serve after.
    play_point 0 30 "$WORK/$kind-point.png" || fail "$kind: no point ended with the server away"
    sleep "$POINT_PAUSE"
    expect_alive "$kind: a point played with the server away"

    "$restart"
    local back_at found_after
    back_at=$(now_s)
    pulse_record "$WORK/$kind.raw"
    while ! game_stream_on_server; do
        found_after=$(awk -v b="$back_at" -v n="$(now_s)" 'BEGIN { printf "%.2f", n - b }')
        awk -v f="$found_after" -v w="$BACK_WITHIN" 'BEGIN { exit !(f <= w) }' ||
            fail "$kind: no stream of the game on the server $found_after s after its return (at most $BACK_WITHIN)"
        sleep 0.1
    done
    found_after=$(awk -v b="$back_at" -v n="$(now_s)" 'BEGIN { printf "%.2f", n - b }')
    local mark_back mark_move mark_serve
    mark_back=$(pulse_recorded)
    note "$kind: the game's stream on the server again $found_after s after its return (at most $BACK_WITHIN)"
    sleep "$STREAM_PLAYS"
    # The serve from the middle with the paddle still, the hum at its floor: what is loud just
    # after the click is the strike.
    mark_move=$(pulse_recorded)
    move_mouse "$MID_X" "$MID_Y"
    sleep "$(awk -v f="$HUM_FALLS" -v h="$HUM_SECONDS" 'BEGIN { print f + h }')"
    mark_serve=$(pulse_recorded)
    hold_click 1
    sleep 1
    expect_alive "$kind: after the return"
    quit_with_escape 1 30
    pulse_record_stop

    local wav="$WORK/$kind.wav" hum_after before_peak strike_level events
    sox -t raw -r "$PULSE_RATE" -e signed -b 16 -c 2 "$WORK/$kind.raw" "$wav"
    hum_after=$(sound_stat "$wav" 1 "$(awk -v s="$mark_serve" -v h="$HUM_SECONDS" 'BEGIN { print s - h }')" "$HUM_SECONDS" "Maximum amplitude")
    strike_level=$(awk -v h="$hum_before" -v k="$STRIKE_OVER_HUM" 'BEGIN { print h * k }')
    before_peak=$(sound_stat "$wav" 1 "$mark_back" "$(awk -v a="$mark_back" -v m="$mark_move" 'BEGIN { print m - a }')" "Maximum amplitude")
    events=$(pulse_loud_events "$wav" "$mark_serve" "$strike_level" "$STRIKE_SECONDS")
    note "$kind: hum peak $hum_before in play before the kill, $hum_after before the serve after the return; peak $before_peak from the return until the paddle moved; $events strike events above $strike_level in $STRIKE_SECONDS s after the click"
    awk -v a="$hum_after" -v b="$hum_before" -v s="$HUM_BACK_SHARE" 'BEGIN { exit !(a >= b * s) }' ||
        fail "$kind: the hum peaks at $hum_after after the server's return, $hum_before before the kill"
    awk -v p="$before_peak" -v l="$strike_level" 'BEGIN { exit !(p < l) }' ||
        fail "$kind: a sound as loud as a strike ($before_peak) after the return, the paddle still: one played while the server was away, heard late?"
    [ "$events" -ge 1 ] || fail "$kind: the serve's strike is not heard after the server's return"

    local lost back report others
    lost=$(grep -c '^kelvo: sound lost: ' "$WORK/game.err" || true)
    back=$(grep -c '^kelvo: sound back: ' "$WORK/game.err" || true)
    report=$(grep '^kelvo: sound stream: ' "$WORK/game.err") || fail "$kind: no figures line at exit"
    others=$(grep -v -e '^kelvo: sound lost: ' -e '^kelvo: sound back: ' -e '^kelvo: sound stream: ' "$WORK/game.err" || true)
    note "$kind: ${report#kelvo: }"
    if [ "$lost" -ne 1 ] || [ "$back" -ne 1 ]; then
        fail "$kind: $lost lines of the sound lost and $back of it back on standard error (one each): $(head -n 5 "$WORK/game.err")"
    fi
    [ -z "$others" ] || fail "$kind: more on standard error: $(head -n 5 <<<"$others")"
    grep -q ', the device failed 1 times and was opened again 1$' <<<"$report" ||
        fail "$kind: the figures line does not count one loss and one return: $report"
}

# The game stopped and let go on again, its stream run dry meanwhile: the plugin's word of the
# underrun is turned off (the game then has its own clock's word only, as when the plugin's
# comes after its next write). The server must then wait for what the game writes after, not
# play on ahead of it: a stream that plays on has everything written after land behind its
# place, dropped, and the hum is never heard again.
stalled_game() {
    local kind=pulseaudio-stalled
    # shellcheck disable=SC2064
    trap "row_cleanup ${#E2E_CLEANUP_HOOKS[@]} $kind" EXIT
    pulse_start
    sed -i 's/type pulse;/type pulse; handle_underrun false;/' "$PULSE_GAME_HOME/.asoundrc"
    grep -q 'handle_underrun false;' "$PULSE_GAME_HOME/.asoundrc" || fail "$kind: no pulse device in $PULSE_GAME_HOME/.asoundrc"
    pulse_start_game
    sleep "$SETTLE"
    game_stream_on_server || fail "$kind: no stream of the game on the server"
    record_hum "$kind" before "before the stop"
    local hum_before=$HUM_PEAK
    kill -STOP "$GAME_PID"
    sleep "$STALL_SECONDS"
    kill -CONT "$GAME_PID"
    note "$kind: the game stopped for $STALL_SECONDS s"
    sleep "$STREAM_PLAYS"
    expect_alive "$kind: stopped and let go on"
    record_hum "$kind" after "after the stop"
    note "$kind: hum peak $hum_before before the stop, $HUM_PEAK after"
    awk -v a="$HUM_PEAK" -v b="$hum_before" -v s="$HUM_BACK_SHARE" 'BEGIN { exit !(a >= b * s) }' ||
        fail "$kind: the hum peaks at $HUM_PEAK after the stop, $hum_before before"
    quit_with_escape 1 30
    local report
    report=$(grep '^kelvo: sound stream: ' "$WORK/game.err") || fail "$kind: no figures line at exit"
    note "$kind: ${report#kelvo: }"
}

for row in "${SERVERS[@]}"; do
    read -r kind start start_game kill restart <<<"$row"
    run_case "$kind killed and started again" server_row "$kind" "$start" "$start_game" "$kill" "$restart"
done
run_case "pulseaudio: the game stopped a moment, no word of its underrun" stalled_game
finish_cases
