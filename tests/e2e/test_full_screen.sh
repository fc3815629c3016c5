#!/usr/bin/env bash
# Full screen on a real X server (Xorg with the dummy video driver, a 1280x1024 desktop): the game
# switches the display to 800x600 and grabs keyboard and pointer. However it ends (Escape,
# SIGTERM, SIGKILL, a crash), within 3 s the process is gone, so is its guard (the small
# process that puts the desktop's mode back), nothing holds the keyboard or the pointer, and the
# desktop is back at 1280x1024.
set -euo pipefail
export E2E_X_SERVER=xorg-dummy
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
[ -x "${KELVO_GRAB_PROBE:-}" ] || fail "KELVO_GRAB_PROBE is not the grab probe"
e2e_setup

END_TIMEOUT=3 # seconds from the ending to the game, its guard, its grabs and its mode all gone
DESKTOP_MODE=1280x1024
GAME_MODE=${SCREEN_W}x${SCREEN_H}

# mode_in_use: the video mode the server shows now, as "WIDTHxHEIGHT" (xvidtune -show's name).
mode_in_use() { xvidtune -show 2>/dev/null | awk 'NR == 1 { gsub(/"/, "", $1); print $1 }'; }
mode_is() { [ "$(mode_in_use)" = "$1" ]; }

# guard_pid: the game's child process (the guard), if any.
guard_pid() { { ps -o pid= --ppid "$GAME_PID" 2>/dev/null || true; } | awk 'NR == 1 { print $1 }'; }

# gone PID: no such process, or one that has ended and waits to be collected.
gone() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

grabs_free() { "$KELVO_GRAB_PROBE" >/dev/null; }
grabs_held() { "$KELVO_GRAB_PROBE" >/dev/null && return 1 || [ $? -eq 1 ]; }

# full_screen_ending HOW: HOW is escape, or a signal name (TERM, KILL, SEGV).
full_screen_ending() {
    local how=$1 guard started want_status
    ulimit -c 0 # a crash writes no core file (and takes no time writing one)
    mode_is "$DESKTOP_MODE" || fail "the desktop is at $(mode_in_use) before the game, not $DESKTOP_MODE"
    with_game_env start_game
    wait_until 60 mode_is "$GAME_MODE" || fail "full screen not taken: the mode is $(mode_in_use), not $GAME_MODE"
    wait_until 10 eval '[ -n "$(guard_pid)" ]' || fail "no guard process beside the full-screen game"
    guard=$(guard_pid)
    wait_until 10 grabs_held || fail "the full-screen game holds no grab (or the probe sees none)"
    leave_title 60
    note "in play, full screen at $GAME_MODE; game $GAME_PID, guard $guard; ending: $how"

    started=$(date +%s.%N)
    case $how in
    escape)
        want_status=1
        key_down Escape # held until the game has gone: a slow frame cannot miss it
        ;;
    *)
        want_status=$((128 + $(kill -l "$how")))
        [ "$how" = TERM ] && want_status=1 # a close request: the normal end
        kill -s "$how" "$GAME_PID"
        ;;
    esac
    wait_game_exit "$END_TIMEOUT" || fail "the game still runs $END_TIMEOUT s after the ending ($how)"
    [ "$how" = escape ] && key_up Escape
    wait_until "$END_TIMEOUT" gone "$guard" || fail "the guard $guard still runs after the game ended"
    wait_until "$END_TIMEOUT" grabs_free || fail "after the game: $("$KELVO_GRAB_PROBE" | tr '\n' ' ')"
    wait_until "$END_TIMEOUT" mode_is "$DESKTOP_MODE" ||
        fail "the desktop stays at $(mode_in_use) after the game ended ($how)"
    note "game, guard, grabs and $GAME_MODE gone $(awk -v s="$started" -v e="$(date +%s.%N)" \
        'BEGIN { printf "%.2f", e - s }') s after the ending"

    [ "$GAME_STATUS" = "$want_status" ] || fail "exit status $GAME_STATUS, expected $want_status"
    if [ "$how" = SEGV ]; then
        grep -q '^kelvo: fatal signal SIGSEGV' "$WORK/game.err" ||
            fail "no line about the fatal signal on standard error"
    else
        stderr_clean || fail "crash report in the game's standard error"
    fi
}

note "desktop at $(mode_in_use); the probe sees: $("$KELVO_GRAB_PROBE" | tr '\n' ' ')"
mode_is "$DESKTOP_MODE" || fail "the X server did not start at $DESKTOP_MODE"
grabs_free || fail "something holds a grab before any game ran"

run_case "Escape" full_screen_ending escape
run_case "SIGTERM" full_screen_ending TERM
run_case "SIGKILL" full_screen_ending KILL
run_case "SIGSEGV" full_screen_ending SEGV
finish_cases
