#!/usr/bin/env bash
# A close request ends the game as Escape does (status 1, no crash report), whatever screen is up:
# the window manager's close button (WM_DELETE_WINDOW) on the title, in play and on GAME OVER, and
# SIGTERM, SIGINT and SIGHUP (a closed terminal) in play. Closed on the title, no game starts:
# nothing is heard.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

CLOSE_TIMEOUT=20 # seconds from the request to the end of the process

start_in_play() {
    rm -f "$WORK/capture.wav"
    with_game_env start_game
    wait_for_window 60 >/dev/null || fail "no window"
    leave_title
}

close_on_title() {
    rm -f "$WORK/capture.wav"
    with_game_env start_game
    wait_for_window 60 >/dev/null || fail "no window"
    shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
    sleep 1
    request_close
    expect_clean_exit 1 "$CLOSE_TIMEOUT"
    if [ -s "$WORK/capture.wav" ]; then
        capture_as_wav "$WORK/title_close.wav"
        [ -z "$(first_sound "$WORK/title_close.wav" 0 0.0002)" ] ||
            fail "sound after a close on the title: a game was started"
    fi
}

close_in_play() {
    start_in_play
    serve_ball || fail "the ball did not leave the paddle"
    request_close
    expect_clean_exit 1 "$CLOSE_TIMEOUT"
}

# signal_in_play SIGNAL: with the ball in flight.
signal_in_play() {
    start_in_play
    serve_ball || fail "the ball did not leave the paddle"
    kill -s "$1" "$GAME_PID"
    expect_clean_exit 1 "$CLOSE_TIMEOUT"
}

close_on_game_over() {
    start_in_play
    play_to_game_over
    sleep 1
    request_close
    expect_clean_exit 1 "$CLOSE_TIMEOUT"
}

run_case "close button on the title" close_on_title
run_case "close button in play" close_in_play
run_case "SIGTERM in play" signal_in_play TERM
run_case "SIGINT in play" signal_in_play INT
run_case "SIGHUP in play" signal_in_play HUP
run_case "close button on GAME OVER" close_on_game_over
finish_cases
