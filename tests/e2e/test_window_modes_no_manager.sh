#!/usr/bin/env bash
# Full screen and a window with no window manager (a bare 1920 x 1080 Xvfb): F11 makes the
# full-screen window (the screen's size at its top-left corner) a window of the size that suits
# the screen, centred, showing the arena with the paddle under the pointer; F11 again, the screen's
# size at the corner again. Held for 2 s, F11 switches once. The keyboard follows the pointer
# there, which stays over the middle of the frame.
set -euo pipefail
E2E_SCREEN=1920x1080x24
source "$KELVO_HARNESS/lib.sh"
e2e_setup

SCREEN_PX_W=1920 SCREEN_PX_H=1080
TIMES=$((SCREEN_PX_W / SCREEN_W < SCREEN_PX_H / SCREEN_H ? SCREEN_PX_W / SCREEN_W : SCREEN_PX_H / SCREEN_H))
[ "$TIMES" -ge 1 ] || TIMES=1
WINDOW_W=$((SCREEN_W * TIMES)) WINDOW_H=$((SCREEN_H * TIMES))
WANT_WINDOW="$(((SCREEN_PX_W - WINDOW_W) / 2)) $(((SCREEN_PX_H - WINDOW_H) / 2)) $WINDOW_W $WINDOW_H"
WANT_FULL="0 0 $SCREEN_PX_W $SCREEN_PX_H"

geometry() { xwininfo -id "$GAME_WIN" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'; }
WANT=""
at_wanted() { [ "$(geometry)" = "$WANT" ]; }
expect_geometry() {
    WANT=$1
    wait_until 10 at_wanted || fail "$2: the window is at $(geometry), not $1"
    learn_frame_box "$GAME_WIN"
}

start_game_with_window
GAME_WIN=$(xdotool search --onlyvisible --class '^Kelvo$' | head -n 1)
expect_geometry "$WANT_FULL" "at start"
leave_title 60
# With no window manager the keyboard goes to the window under the pointer: the pointer over the
# middle of the frame stays over the game when its window shrinks around it.
move_mouse "$MID_X" "$MID_Y"

note "F11: a window of ${WINDOW_W}x$WINDOW_H, centred"
press_key F11
expect_geometry "$WANT_WINDOW" "after F11"
move_mouse 100 80
shot_until 10 arena_shown "$WORK/window.png" || fail "the window does not show the arena"

note "F11 again: the screen's size"
press_key F11
expect_geometry "$WANT_FULL" "after F11 again"
shot_until 10 arena_shown "$WORK/full.png" || fail "full screen does not show the arena"

note "F11 held for 2 s: one switch"
key_down F11
sleep 2
key_up F11
expect_geometry "$WANT_WINDOW" "F11 held"
sleep 1
[ "$(geometry)" = "$WANT_WINDOW" ] || fail "F11 held: the window did not stay a window: $(geometry)"

press_key Escape
wait_game_exit 20 || fail "the game did not end after Escape"
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape, expected 1"
pass
