#!/usr/bin/env bash
# Full screen on a Wayland desktop, through Xwayland: weston with its x11 backend inside a 1280 x
# 720 Xvfb (which gives Xwayland a seat with a keyboard and a pointer), the game its only X
# client. The game's window appears with no other X program running (the harness reads weston's
# output from the outer Xvfb and sends input there, as a person at that desktop would); it fills
# the 16:9 output with its frame kept 4:3 (the title picture shown as it is, black bars beside
# it); it takes the keyboard: Escape ends the game with status 1.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
OUTPUT_W=1280 OUTPUT_H=720
E2E_SCREEN="${OUTPUT_W}x${OUTPUT_H}x24"
e2e_setup

command -v weston >/dev/null || fail "no weston (package weston)"
command -v Xwayland >/dev/null || fail "no Xwayland (package xwayland)"

# weston in a runtime folder of its own; it starts Xwayland when the first X client connects.
WESTON_PID=""
stop_weston() {
    [ -n "$WESTON_PID" ] || return 0
    kill "$WESTON_PID" 2>/dev/null
    wait "$WESTON_PID" 2>/dev/null
}
mkdir -m 700 "$WORK/wayland"
XDG_RUNTIME_DIR="$WORK/wayland" weston --backend=x11-backend.so --use-pixman --xwayland \
    --width="$OUTPUT_W" --height="$OUTPUT_H" --socket=kelvo-e2e --log="$WORK/weston.log" \
    >"$WORK/weston.out" 2>&1 &
WESTON_PID=$!
echo "$WESTON_PID" >>"$WORK/.pids"
E2E_CLEANUP_HOOKS+=(stop_weston)
wait_until 30 grep -q 'xserver listening on display' "$WORK/weston.log" ||
    fail "weston offered no X display: $(tail -n 5 "$WORK/weston.log" "$WORK/weston.out")"
XWAYLAND_DISPLAY=$(awk '/xserver listening on display/ { print $NF; exit }' "$WORK/weston.log")
wait_until 30 eval '[ -n "$(xdotool search --class "^Weston Compositor$" 2>/dev/null)" ]' ||
    fail "no weston window on the outer X server"
OUTPUT_WIN=$(xdotool search --class '^Weston Compositor$' | head -n 1)
note "weston's output on $DISPLAY, Xwayland on $XWAYLAND_DISPLAY"

# The frame's box: the game fills weston's output, which fills the outer screen.
learn_frame_box "$OUTPUT_WIN"
note "the frame's box on the output: $FRAME_W x $FRAME_H + $FRAME_X + $FRAME_Y"

# bars_black FILE: nothing lit beside the box (left and right of it on a 16:9 output).
bars_black() {
    [ "$(count_bright_in_region "$1" 0 0 "$FRAME_X" "$OUTPUT_H" 1)" = 0 ] &&
        [ "$(count_bright_in_region "$1" $((FRAME_X + FRAME_W)) 0 $((OUTPUT_W - FRAME_X - FRAME_W)) "$OUTPUT_H" 1)" = 0 ]
}

shown_whole() {
    title_shown "$1" && import -window root "$WORK/output.png" && bars_black "$WORK/output.png"
}

xwayland_game() {
    local outer=$DISPLAY
    export DISPLAY=$XWAYLAND_DISPLAY
    with_game_env start_game
    export DISPLAY=$outer
    # Read on the outer server only: no X client of the harness's on Xwayland.
    shot_until 60 shown_whole "$WORK/title.png" ||
        fail "the title did not appear in the 4:3 box with black bars on weston's output (see title.png, output.png)"
    note "the title shown in the 4:3 box, black beside it, with no other X program on Xwayland"
    move_mouse "$MID_X" "$MID_Y" # over weston's window: the outer server's keyboard goes to weston
    sleep 0.3
    key_down Escape
    wait_game_exit 10 || fail "Escape did not end the game within 10 s: the keyboard does not reach it"
    key_up Escape
    [ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape, expected 1"
    stderr_clean || fail "crash report in the game's standard error"
}

run_case "full screen under Xwayland" xwayland_game
finish_cases
