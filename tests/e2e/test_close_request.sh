#!/usr/bin/env bash
# A close request ends the game as Escape does (status 1, no crash report), whatever screen is up:
# the window manager's close button (WM_DELETE_WINDOW) on the title, in play and on GAME OVER,
# SIGTERM, SIGINT and SIGHUP (a closed terminal) in play, and Escape held on the title and on
# GAME OVER. Closed on the title by the close button, no game starts: nothing is heard.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

CLOSE_TIMEOUT=20 # seconds from the request to the end of the process

# where | how: the screen up when the game is asked to end, and how it is asked (the close
# button, a signal, or Escape held down, which ends the game as a close request does).
CASES=(
    "title|close button"
    "title|Escape"
    "play|close button"
    "play|TERM"
    "play|INT"
    "play|HUP"
    "GAME OVER|close button"
    "GAME OVER|Escape"
)

one_case() {
    local where=$1 how=$2
    rm -f "$WORK/capture.wav"
    with_game_env start_game
    wait_for_window 60 >/dev/null || fail "no window"
    case $where in
    title)
        shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
        sleep 1
        ;;
    play)
        leave_title
        serve_ball || fail "the ball did not leave the paddle" # the ball in flight
        ;;
    "GAME OVER")
        leave_title
        play_to_game_over
        sleep 1
        ;;
    esac
    case $how in
    "close button") request_close ;;
    Escape) key_down Escape ;;
    *) kill -s "$how" "$GAME_PID" ;;
    esac
    expect_clean_exit 1 "$CLOSE_TIMEOUT"
    [ "$how" != Escape ] || key_up Escape
    # Escape leaves the title for a game (its first frame ends it); a close request starts none.
    if [ "$where" = title ] && [ "$how" != Escape ] && [ -s "$WORK/capture.wav" ]; then
        capture_as_wav "$WORK/title_close.wav"
        [ -z "$(first_sound "$WORK/title_close.wav" 0 0.0002)" ] ||
            fail "sound after a close on the title: a game was started"
    fi
}

for entry in "${CASES[@]}"; do
    IFS='|' read -r where how <<<"$entry"
    case $how in TERM | INT | HUP) name="SIG$how" ;; *) name=$how ;; esac
    case $where in play) name="$name in play" ;; title) name="$name on the title" ;; *) name="$name on $where" ;; esac
    run_case "$name" one_case "$where" "$how"
done
finish_cases
