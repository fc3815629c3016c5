# A close signal (SIGTERM, SIGINT, SIGHUP) at a chosen moment of the game's start or end, through
# the harness's launcher (KELVO_SIGNAL_LAUNCHER, tests/harness/signal_launcher.c), which starts
# the game with every signal at its default and core dumps allowed. Source after lib.sh and
# faults_lib.sh, once e2e_setup has run.
#
#   signal_run SIGNAL MOMENT DELAY_US   one run; prints the launcher's line, status 0 for a right end
#     MOMENT "exec": DELAY_US after the exec;
#            "escape": DELAY_US after Escape is pressed on the title (the game then ends: the
#            signal comes while it shuts down, or after)
#   signal_moments SIGNAL MOMENT COUNT SPAN_US   COUNT runs at delays spread evenly over 0..SPAN_US;
#     prints each wrong run's line, then a tally "SIGNAL MOMENT: R right of COUNT (H held, D at
#     its default, E ended before it)"; status 1 when any run was wrong

# Seconds from the signal to the game's end. A signal held at start ends the game once it has
# started, and on a machine at load 30 the software renderer's first set-up (Mesa's llvmpipe,
# inside the OpenGL context's creation) alone took 20-60 s now and then.
SIGNAL_END_TIMEOUT=90

signal_run() {
    local signal=$1 moment=$2 delay=$3 go_fd="" line status=0 launcher_moment=exec
    [ -x "${KELVO_SIGNAL_LAUNCHER:-}" ] || fail "KELVO_SIGNAL_LAUNCHER does not name the launcher"
    rm -f "$WORK/game"/core* "$WORK/launcher.out"
    : >"$WORK/game.out"
    : >"$WORK/game.err"
    if [ "$moment" = escape ]; then
        launcher_moment=go
        rm -f "$WORK/go"
        mkfifo "$WORK/go"
        exec {go_fd}<>"$WORK/go" # read and write: opening it does not wait for the other end
    fi
    local input=/dev/null
    [ -z "$go_fd" ] || input=/dev/fd/$go_fd
    # The launcher reads the go from its standard input; the script's own end stays here.
    (cd "$WORK/game" && { [ -z "$go_fd" ] || eval "exec $go_fd>&-"; } &&
        exec "$KELVO_SIGNAL_LAUNCHER" "$signal" "$launcher_moment" "$delay" \
            "$SIGNAL_END_TIMEOUT" "$WORK/game.out" "$WORK/game.err" -- ./kelvo) \
        <"$input" >"$WORK/launcher.out" &
    local launcher=$!
    echo "$launcher" >>"$WORK/.pids"
    # The game's id, for the harness's clean-up and its helpers (game_running and the like).
    wait_until 10 grep -qs '^pid ' "$WORK/launcher.out" || true
    GAME_PID=$(sed -n 's/^pid \([0-9]*\),.*/\1/p' "$WORK/launcher.out")
    [ -z "$GAME_PID" ] || echo "$GAME_PID" >>"$WORK/.pids"
    if [ "$moment" = escape ]; then
        if wait_for_window 60 >/dev/null && shot_until 30 title_shown "$WORK/title.png"; then
            key_down Escape
            echo go >&"$go_fd"
            sleep "$HOLD_TIME"
            key_up Escape
        else
            echo go >&"$go_fd" # ended or stuck before its title: the launcher tells which
        fi
    fi
    wait "$launcher" || status=$?
    [ -z "$go_fd" ] || exec {go_fd}>&-
    GAME_PID=""
    line=$(sed 's/^pid [0-9]*, //' "$WORK/launcher.out")
    if ! stderr_clean >/dev/null; then
        line="$line; a crash report on standard error: $(stderr_clean | head -n 3 | tr '\n' ' ')"
        status=1
    fi
    if ls "$WORK/game"/core* >/dev/null 2>&1; then
        line="$line; a core file was written"
        status=1
        rm -f "$WORK/game"/core*
    fi
    echo "$line"
    return "$status"
}

signal_moments() {
    local signal=$1 moment=$2 count=$3 span=$4 i delay line right=0 held=0 dflt=0 ended=0 wrong=0
    for ((i = 0; i < count; i++)); do
        delay=$((count > 1 ? span * i / (count - 1) : 0))
        if line=$(signal_run "$signal" "$moment" "$delay"); then
            right=$((right + 1))
        else
            wrong=$((wrong + 1))
            echo "  wrong: $line"
        fi
        case $line in
        *"signal held"*) held=$((held + 1)) ;;
        *"at its default"*) dflt=$((dflt + 1)) ;;
        *"ended before it"*) ended=$((ended + 1)) ;;
        esac
    done
    echo "SIG$signal after $moment: $right right of $count ($held held, $dflt at its default, $ended ended before it)"
    [ "$wrong" -eq 0 ]
}
