# The X server taken away at a chosen moment of the game: each run starts an X server of its own
# (Xvfb, with openbox where the moment needs a window manager), drives a fresh game to the
# moment, ends the server with a signal and tells how the game ended. Source after lib.sh and
# faults_lib.sh, once e2e_setup has run (the script's own server stays up for nothing).
#
#   lost_display_run KILL MOMENT DELAY_MS   one run; prints one line; status 0 for a right end,
#     1 for a wrong one, 2 when the moment was not reached (nothing was measured then)
#     KILL    the server's signal: KILL (it dies at once) or TERM (a clean shutdown, as at logout)
#     MOMENT  one of LOST_MOMENTS; DELAY_MS counts from the moment's start:
#       title      the title picture seen
#       flight     in play, the ball seen in flight
#       point      the pause after a point, its message seen
#       focus      the focus pause: the focus given to another window, PAUSED seen (openbox)
#       game_over  GAME OVER seen
#       f11        in play, F11 pressed and released, the window switching (openbox)
#       shutdown   Escape pressed on the title: the game shutting down (it is gone some 35 ms
#                  later; a run whose game ended before the signal says so, and is right when
#                  that end was: status 1, nothing on standard error). Not in LOST_MOMENTS
#     In every moment but the title F5 has been held for a moment in play, so that the log
#     holds lines (the paddle-curve debug line).
#   A right end: the game ended within LOST_END_LIMIT_MS of the signal, with status 1, no core
#   file, standard error given exactly one line after the signal, the game's line naming the
#   server's display, program.log as it was just before the signal (and not empty, where F5
#   was held), and none of the run's processes left: the game, any child of it, the server.
#   The line tells the time to the end, and what spoke first on standard error when it was not
#   the game's line (Xlib's own handler, a fatal signal, a library's complaint).

LOST_MOMENTS="title flight point focus game_over f11"
LOST_END_LIMIT_MS=2000 # from the server's signal to the game's end
# Past that the game is taken for hung, its threads' waits told, and killed.
LOST_HANG_MS=${KELVO_LOST_HANG_MS:-10000}
LOST_LEFT_MS=3000      # how long the run's processes may take to be gone once the game ended

# lost_now_us: microseconds of the wall clock, without starting a process.
lost_now_us() {
    local t=${EPOCHREALTIME/[.,]/}
    echo "$t"
}

# lost_game_ended: the game has ended (a zombie, or gone); reads /proc without starting a process.
lost_game_ended() {
    local stat
    { read -r stat <"/proc/$GAME_PID/stat"; } 2>/dev/null || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}

# lost_pid_gone PID: the process is gone or a zombie.
lost_pid_gone() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}

# lost_expected_line: the line the game must write, for this run's display.
lost_expected_line() {
    printf 'kelvo: lost the connection to the X server of display %s, ending\n' "$DISPLAY"
}

lost_display_run() {
    local result=0
    rm -f "$WORK/lost.line"
    (lost_run_in_subshell "$@") >&2 || result=$?
    if [ -s "$WORK/lost.line" ]; then
        cat "$WORK/lost.line"
    else
        echo "$2: not reached (the run ended before the moment)"
        result=2
    fi
    return "$result"
}

# lost_say LINE STATUS: the run's line, and its end.
lost_say() {
    printf '%s\n' "$1" >"$WORK/lost.line"
    LOST_SAID=1
    exit "$2"
}

lost_run_cleanup() {
    local status=$?
    set +e
    if [ -z "${LOST_SAID:-}" ]; then
        printf '%s: not reached (%s)\n' "$LOST_MOMENT" "${LOST_STAGE:-starting}" >"$WORK/lost.line"
        status=2
    elif [ "$LOST_SAID" = measuring ]; then
        printf '%s: the harness failed after the signal (wrong)\n' "$LOST_MOMENT" >"$WORK/lost.line"
        status=1
    fi
    stop_game
    stop_desktop
    if [ -n "$E2E_XVFB_PID" ]; then
        kill -KILL "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    exit "$status"
}

# lost_reach MOMENT: drives the game to the moment's start, on the desktop it needs.
lost_reach() {
    LOST_STAGE="the game's window"
    if [ "$1" = focus ] || [ "$1" = f11 ]; then
        desktop_window_manager
    fi
    if [ "$1" = focus ]; then
        LOST_STAGE="the other window"
        # Below the PAUSED text and the arena's top edge, which the captures read.
        desktop_window XCalc 10 xcalc -geometry 120x150+5+445 || exit 1
        LOST_OTHER=$DESKTOP_WINDOW
    fi
    # The desktop's windows are not the game's.
    E2E_BASE_WINDOWS=$(xdotool search --onlyvisible --name '' 2>/dev/null | sort || true)
    with_game_env start_game
    wait_for_window 60 >/dev/null || exit 1
    LOST_STAGE="the title"
    shot_until 60 title_shown "$WORK/title.png" || exit 1
    [ "$1" != title ] || return 0
    if [ "$1" = shutdown ]; then
        key_down Escape
        return 0
    fi
    LOST_STAGE="play"
    leave_title 60
    press_key F5 # the debug line to the log while held
    case $1 in
    flight)
        LOST_STAGE="the ball in flight"
        serve_ball || exit 1
        ;;
    point)
        LOST_STAGE="the pause after a point"
        play_point 0 30 "$WORK/point.png" || exit 1
        ;;
    focus)
        LOST_STAGE="the focus pause"
        wmctrl -i -a "$LOST_OTHER"
        shot_until 10 lost_paused_shown "$WORK/paused.png" || exit 1
        ;;
    game_over)
        LOST_STAGE="GAME OVER"
        play_to_game_over
        ;;
    f11)
        LOST_STAGE="F11"
        press_key F11
        ;;
    *) fail "no such moment: $1" ;;
    esac
}

# lost_paused_shown FILE: the arena drawn, PAUSED above its middle (a line of white text at least
# 120 px wide, centred).
lost_paused_shown() {
    arena_shown "$1" || return 1
    text_centred "$(ink_box "$1" $((MID_X - 100)) $((MID_Y - 70)) 200 72)" 120 25
}

# lost_ended_before: the game left on Escape before the signal: right when that end was (status
# 1, no crash told).
lost_ended_before() {
    local status=0
    wait "$GAME_PID" 2>/dev/null || status=$?
    GAME_PID=""
    if [ "$status" -eq 1 ] && stderr_clean >/dev/null; then
        lost_say "SIG$LOST_KILL shutdown: ended before the signal, status 1" 0
    fi
    lost_say "SIG$LOST_KILL shutdown: ended before the signal, status $status (wrong: $(stderr_clean | head -n 2 | tr '\n' ' '))" 1
}

lost_run_in_subshell() {
    local kill=$1 moment=$2 delay=$3
    set -euo pipefail
    LOST_MOMENT=$moment LOST_KILL=$kill LOST_SAID="" LOST_STAGE=""
    GAME_PID="" DESKTOP_PIDS=() E2E_HELD_KEYS=() E2E_HELD_BUTTONS=()
    trap lost_run_cleanup EXIT
    rm -f "$WORK/game"/core* "$WORK/game/program.log"
    e2e_start_x_server
    lost_reach "$moment"
    LOST_STAGE="the moment's delay"
    sleep "$(awk -v d="$delay" 'BEGIN { printf "%.3f", d / 1000 }')"
    if ! game_running; then
        [ "$moment" = shutdown ] || exit 1
        lost_ended_before
    fi

    # Just before the signal: what the log holds, how much standard error holds, the children.
    local log_before="$WORK/log.before" err_size children pid
    cp "$WORK/game/program.log" "$log_before" 2>/dev/null || : >"$log_before"
    err_size=$(stat -c %s "$WORK/game.err")
    children=$(cat /proc/"$GAME_PID"/task/*/children 2>/dev/null || true)
    local start now ms="" waits=""
    start=$(lost_now_us)
    kill -"$kill" "$E2E_XVFB_PID"
    LOST_SAID=measuring
    while :; do
        now=$(lost_now_us)
        if lost_game_ended; then
            ms=$(((now - start) / 1000))
            break
        fi
        [ $(((now - start) / 1000)) -lt "$LOST_HANG_MS" ] || break
        sleep 0.005
    done
    if [ -z "$ms" ]; then
        waits=$(for t in /proc/"$GAME_PID"/task/*; do
            printf '%s:%s ' "$(cat "$t/comm" 2>/dev/null)" "$(cat "$t/wchan" 2>/dev/null)"
        done)
        kill -KILL "$GAME_PID" 2>/dev/null || true
    fi
    local status=0
    wait "$GAME_PID" 2>/dev/null || status=$?
    GAME_PID=""

    local wrong=() line first="" kept
    if [ -z "$ms" ]; then
        wrong+=("hang: not ended in $((LOST_HANG_MS / 1000)) s, threads waiting in $waits")
    elif [ "$ms" -gt "$LOST_END_LIMIT_MS" ]; then
        wrong+=("ended after $ms ms (at most $LOST_END_LIMIT_MS)")
    fi
    if [ -n "$ms" ] && [ "$status" -ne 1 ]; then
        if [ "$status" -gt 128 ]; then
            wrong+=("killed by signal $((status - 128))")
        else
            wrong+=("status $status")
        fi
    fi
    tail -c +$((err_size + 1)) "$WORK/game.err" >"$WORK/err.after"
    lost_expected_line >"$WORK/err.expected"
    # Shutting down already, the game may be past its last X call: its own end, silent, is right.
    if [ "$moment" = shutdown ] && ! [ -s "$WORK/err.after" ]; then
        cp "$WORK/err.expected" "$WORK/err.after"
    fi
    if ! cmp -s "$WORK/err.after" "$WORK/err.expected"; then
        first=$(grep -v -m 1 -F -x -f "$WORK/err.expected" "$WORK/err.after" || true)
        local told
        told=$(grep -c -F -x -f "$WORK/err.expected" "$WORK/err.after" || true)
        if [ "$told" -eq 0 ]; then
            wrong+=("not the game's line on standard error")
        elif [ -n "$first" ]; then
            wrong+=("more than the game's line on standard error")
        else
            wrong+=("the game's line told $told times")
        fi
        if grep -q -E '^X connection to .* broken|^XIO: ' "$WORK/err.after"; then
            wrong+=("Xlib's own handler spoke")
        fi
    fi
    if ls "$WORK/game"/core* >/dev/null 2>&1; then
        wrong+=("a core file was written")
    fi
    kept=$(wc -l <"$log_before" | tr -d ' ')
    if ! cmp -s "$log_before" "$WORK/game/program.log"; then
        wrong+=("program.log changed after the signal")
    fi
    if [ "$moment" != title ] && [ "$moment" != shutdown ] && [ "$kept" -eq 0 ]; then
        wrong+=("program.log empty though F5 was held: its lines were not in the file")
    fi
    # The run's processes: the game's children and the server, gone by their ids.
    local deadline left=()
    deadline=$(($(lost_now_us) + LOST_LEFT_MS * 1000))
    for pid in $children $E2E_XVFB_PID; do
        while ! lost_pid_gone "$pid" && [ "$(lost_now_us)" -lt "$deadline" ]; do sleep 0.05; done
        lost_pid_gone "$pid" || left+=("$pid ($(cat "/proc/$pid/comm" 2>/dev/null))")
    done
    wait "$E2E_XVFB_PID" 2>/dev/null || true
    E2E_XVFB_PID=""
    [ "${#left[@]}" -eq 0 ] || wrong+=("left running: ${left[*]}")

    line="SIG$kill $moment +${delay} ms: "
    if [ -n "$ms" ]; then line+="ended in $ms ms, status $status"; else line+="hung"; fi
    line+=", log $kept lines kept"
    [ -z "$first" ] || line+=", first on standard error: \"$first\""
    if [ "${#wrong[@]}" -eq 0 ]; then
        lost_say "$line" 0
    fi
    local IFS=';'
    lost_say "$line (wrong: ${wrong[*]})" 1
}

# lost_display_moments KILL MOMENT COUNT SPAN_MS: COUNT runs at delays spread evenly over
# 0..SPAN_MS; prints each wrong or unreached run's line, then a tally "SIGKILL title: R right of
# N (U not reached, E ended before the signal; H hung, X Xlib's handler first, F something else first; end median M ms,
# at most W ms)"; status 1 when any run was wrong.
lost_display_moments() {
    local kill=$1 moment=$2 count=$3 span=$4 i delay line rc right=0 bad=0 unreached=0
    local hung=0 xlib=0 other=0 before=0
    : >"$WORK/lost.times"
    for ((i = 0; i < count; i++)); do
        delay=$((count > 1 ? span * i / (count - 1) : 0))
        rc=0
        line=$(lost_display_run "$kill" "$moment" "$delay") || rc=$?
        case $rc in
        0) right=$((right + 1)) ;;
        2) unreached=$((unreached + 1)) ;;
        *) bad=$((bad + 1)) ;;
        esac
        [ "$rc" -eq 0 ] || echo "  $line"
        case $line in
        *hung*) hung=$((hung + 1)) ;;
        *"Xlib's own handler"*) xlib=$((xlib + 1)) ;;
        *"first on standard error"*) other=$((other + 1)) ;;
        *"ended before the signal"*) before=$((before + 1)) ;;
        esac
        sed -n 's/.*ended in \([0-9]*\) ms.*/\1/p' <<<"$line" >>"$WORK/lost.times"
    done
    echo "SIG$kill $moment: $right right of $count ($unreached not reached, $before ended before the signal; $hung hung, $xlib Xlib's handler first, $other something else first; end median $(median "$WORK/lost.times") ms, at most $(sort -n "$WORK/lost.times" | tail -n 1) ms)"
    [ "$bad" -eq 0 ]
}
