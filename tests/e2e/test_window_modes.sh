#!/usr/bin/env bash
# Full screen and a window, switched by the player, on a real X server (Xorg with the dummy video
# driver, 1920x1080, under openbox); the window as the desktop knows it.
# - F11, and Alt+Enter, on the title, in play and on GAME OVER: a window without
#   _NET_WM_STATE_FULLSCREEN, of the largest whole multiple of 800 x 600 that fits the work area
#   (800 x 600 where not even twice fits), showing the screen it was on; pressed again, full
#   screen with the state and the monitor's size. F11 held for 2 s switches once; after twenty
#   quick presses it is a whole window or whole full screen, still drawn and answering;
# - the window resized by the window manager (xdotool windowsize): the frame's box on the screen
#   matches the game's F12 screenshot as in full screen, the pointer at a point of the scaled
#   frame puts the paddle where the same point of the 800 x 600 frame does, and a click there
#   serves; resized to 100 x 80 and to 1 x 1, the game goes on drawing and answering;
# - xprop shows _NET_WM_NAME, _NET_WM_PID (the game's pid) and WM_CLIENT_MACHINE (this machine),
#   and _NET_WM_PING among WM_PROTOCOLS; a ping sent as a window manager sends it is answered
#   within 1 s on the title, in play, paused (the focus away) and on GAME OVER.
set -euo pipefail
export E2E_X_SERVER=xorg-dummy
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
[ -x "${KELVO_SEND_PING:-}" ] || fail "KELVO_SEND_PING is not the ping tool"
e2e_setup

PING_TIMEOUT_MS=1000 # a window manager's patience is some seconds; the game answers within this
SWITCH_TIMEOUT=10    # seconds for the window manager to carry out a switch
MAX_RMSE=0.08        # the screen's frame against the screenshot, as in the full-screen test
desktop_size

stop_desktop_at_exit
desktop_window_manager
desktop_window XClock 10 xclock -geometry 200x200+20+20 -xrm 'XClock.input: true' ||
    fail "no clock window"
OTHER=$DESKTOP_WINDOW

# The window's size that suits this desktop, worked out here from the work area openbox gives.
read -r AREA_W AREA_H < <(xprop -root _NET_WORKAREA | tr -d , | awk '{ print $5, $6 }')
TIMES=$((AREA_W / SCREEN_W < AREA_H / SCREEN_H ? AREA_W / SCREEN_W : AREA_H / SCREEN_H))
[ "$TIMES" -ge 1 ] || TIMES=1
WINDOW_W=$((SCREEN_W * TIMES)) WINDOW_H=$((SCREEN_H * TIMES))
note "desktop ${DESKTOP_W}x$DESKTOP_H, work area ${AREA_W}x$AREA_H: a window of ${WINDOW_W}x$WINDOW_H"

window_of_game() { xdotool search --onlyvisible --class '^Kelvo$' 2>/dev/null | head -n 1 || true; }
window_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
full_state() { xprop -id "$GAME_WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
focused() { xdotool getwindowfocus 2>/dev/null || true; }

# settled: the window's place and size the same over 0.3 s (the window manager puts back the old
# place first, then carries out the game's own request).
geometry() { xwininfo -id "$GAME_WIN" | awk '/Absolute upper-left|Width:|Height:/ { printf "%s ", $NF }'; }
settled() {
    local before
    before=$(geometry)
    sleep 0.3
    [ "$(geometry)" = "$before" ]
}

is_full_screen() { full_state && [ "$(window_size "$GAME_WIN")" = "${DESKTOP_W}x$DESKTOP_H" ]; }
is_window() { ! full_state && [ "$(window_size "$GAME_WIN")" = "${WINDOW_W}x$WINDOW_H" ]; }

expect_full_screen() {
    wait_until "$SWITCH_TIMEOUT" is_full_screen ||
        fail "$1: not full screen: $(window_size "$GAME_WIN"), $(xprop -id "$GAME_WIN" _NET_WM_STATE)"
    wait_until 5 settled || fail "$1: the window does not stay in one place"
    learn_frame_box "$GAME_WIN"
}
expect_window() {
    wait_until "$SWITCH_TIMEOUT" is_window ||
        fail "$1: not a ${WINDOW_W}x$WINDOW_H window: $(window_size "$GAME_WIN"), $(xprop -id "$GAME_WIN" _NET_WM_STATE)"
    wait_until 5 settled || fail "$1: the window does not stay in one place"
    learn_frame_box "$GAME_WIN"
}

# switch_by KEYS: F11, or alt+Return (Alt held around Enter), as a person presses them.
switch_by() {
    if [ "$1" = F11 ]; then
        press_key F11
    else
        key_down Alt_L
        sleep 0.05
        press_key Return
        sleep 0.05
        key_up Alt_L
    fi
}

ping_answered() {
    local ms
    ms=$("$KELVO_SEND_PING" "$GAME_WIN" "$PING_TIMEOUT_MS") || fail "$1: the ping was not answered: $ms"
    note "$1: ping answered in $ms ms"
}

start_full_screen_game() {
    with_game_env start_game
    wait_until 60 eval '[ -n "$(window_of_game)" ]' || fail "no game window within 60 s"
    GAME_WIN=$(window_of_game)
    expect_full_screen "at start"
    wait_until 10 eval '[ "$(focused)" = "$GAME_WIN" ]' || fail "the game's window has not the focus"
}

# both_ways WHERE CHECK: with each of the two keys, to a window and back to full screen, CHECK
# (a test of a capture) holding in each.
both_ways() {
    local where=$1 check=$2 keys
    for keys in F11 alt+Return; do
        switch_by "$keys"
        expect_window "$where, $keys"
        shot_until 10 "$check" "$WORK/windowed.png" || fail "$where, $keys: the window does not show the screen"
        switch_by "$keys"
        expect_full_screen "$where, $keys again"
        shot_until 10 "$check" "$WORK/full.png" || fail "$where, $keys again: full screen does not show the screen"
    done
}

# The window as the desktop knows it, and the pings on the title, in play and paused; the held
# key and the quick presses.
title_play_paused() {
    start_full_screen_game
    local props
    props=$(xprop -id "$GAME_WIN" _NET_WM_NAME _NET_WM_PID WM_CLIENT_MACHINE WM_PROTOCOLS)
    note "$(echo "$props" | tr '\n' ';')"
    grep -qx '_NET_WM_NAME(UTF8_STRING) = "Kelvo"' <<<"$props" || fail "no _NET_WM_NAME: $props"
    grep -qx "_NET_WM_PID(CARDINAL) = $GAME_PID" <<<"$props" || fail "_NET_WM_PID is not $GAME_PID: $props"
    grep -qx "WM_CLIENT_MACHINE(STRING) = \"$(hostname)\"" <<<"$props" ||
        fail "WM_CLIENT_MACHINE is not $(hostname): $props"
    grep -q '^WM_PROTOCOLS(ATOM).*_NET_WM_PING' <<<"$props" || fail "no _NET_WM_PING in WM_PROTOCOLS: $props"

    shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
    ping_answered "on the title"
    both_ways "on the title" title_shown

    click_until 30 arena_shown "$WORK/arena.png" || fail "the arena did not appear after a left click"
    ping_answered "in play"
    both_ways "in play" arena_shown

    note "F11 held for 2 s: one switch"
    key_down F11
    sleep 2
    key_up F11
    expect_window "F11 held"
    sleep 1
    is_window || fail "F11 held: the window did not stay a window"

    note "twenty quick presses of F11"
    local i
    for i in $(seq 1 20); do
        key_down F11
        sleep 0.06
        key_up F11
        sleep 0.06
    done
    # Each press switches once; on a busy machine one may pass unseen (a key down and up between
    # two looks), so the burst may end either way, but in one whole state.
    wait_until "$SWITCH_TIMEOUT" eval 'is_window || is_full_screen' ||
        fail "after twenty presses: neither a window nor full screen: $(window_size "$GAME_WIN"), $(xprop -id "$GAME_WIN" _NET_WM_STATE)"
    wait_until 5 settled || fail "after twenty presses the window does not stay in one place"
    if is_window; then
        note "twenty presses left a window"
        switch_by F11
    fi
    expect_full_screen "after twenty presses"
    shot_until 10 arena_shown "$WORK/arena.png" || fail "after the quick presses the arena is not drawn"
    ping_answered "after the quick presses"

    note "paused: another window takes the focus"
    wmctrl -i -a "$OTHER"
    wait_until 5 eval '[ "$(focused)" = "$OTHER" ]' || fail "the clock did not take the focus"
    sleep 1
    ping_answered "paused"
    switch_by F11 # the focus pause reads no key, and the keys go to the clock
    sleep 1
    is_full_screen || fail "F11 while the clock has the focus switched the game"
    wmctrl -i -a "$GAME_WIN"
    wait_until 5 eval '[ "$(focused)" = "$GAME_WIN" ]' || fail "the game's window did not get the focus back"
    escape_until_ended 10 || fail "the game did not end after Escape"
}

game_over_screen() {
    start_full_screen_game
    leave_title 60
    play_to_game_over
    ping_answered "on GAME OVER"
    both_ways "on GAME OVER" game_over_shown
    escape_until_ended 10 || fail "the game did not end after Escape"
}

# rmse A B: the normalised root mean square error between two pictures of one size.
rmse() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | awk -F "[()]" "{ print \$2 }"; }

# paddle_centre FILE: the centre of the pure blue (the paddles' outline) in a frame, leaving out
# the far face, where the computer's paddle is: the player's paddle, "x y".
paddle_centre() {
    convert "$1" -depth 8 txt:- | awk -F '[,:() ]+' -v l="$FAR_LEFT" -v r="$FAR_RIGHT" -v t="$FAR_TOP" -v b="$FAR_BOTTOM" '
        NR > 1 && $5 > 180 && $3 < 80 && $4 < 80 && !($1 >= l && $1 <= r && $2 >= t && $2 <= b) { sx += $1; sy += $2; n++ }
        END { if (n) printf "%d %d\n", sx / n, sy / n }'
}

# screenshot_into FILE: the game's own frame (F12), in FILE.
screenshot_into() {
    rm -f "$WORK/game/screenshot.png"
    press_key F12
    wait_until 10 is_whole_png "$WORK/game/screenshot.png" || fail "no screenshot after F12"
    sleep 0.3
    cp "$WORK/game/screenshot.png" "$1"
}

resized_window() {
    start_full_screen_game
    leave_title 60
    switch_by F11
    expect_window "to a window"
    local px=100 py=80 # a point of the frame near its top-left corner, clear of the far face

    move_mouse "$px" "$py"
    sleep 1
    screenshot_into "$WORK/unscaled.png"
    local want
    want=$(paddle_centre "$WORK/unscaled.png")
    [ -n "$want" ] || fail "no paddle in the screenshot at ${WINDOW_W}x$WINDOW_H"

    note "the window manager resizes the window to 1000x500"
    xdotool windowsize "$GAME_WIN" 1000 500
    wait_until 10 eval '[ "$(window_size "$GAME_WIN")" = 1000x500 ]' || fail "the window is $(window_size "$GAME_WIN"), not 1000x500"
    wait_until 5 settled || fail "the resized window does not stay in one place"
    learn_frame_box "$GAME_WIN"
    note "frame box $FRAME_X $FRAME_Y $FRAME_W $FRAME_H"
    move_mouse "$MID_X" "$MID_Y"
    sleep 0.5
    move_mouse "$px" "$py"
    sleep 1
    screenshot_into "$WORK/scaled.png"
    local got
    got=$(paddle_centre "$WORK/scaled.png")
    note "paddle at $got, at $want in the ${WINDOW_W}x$WINDOW_H window"
    awk -v a="$got" -v b="$want" 'BEGIN { split(a, p); split(b, q); d = p[1] - q[1]; e = p[2] - q[2];
        exit !(a != "" && d * d <= 4 && e * e <= 4) }' || fail "the paddle is at $got, not at $want"

    import -window root "$WORK/root.png"
    convert "$WORK/root.png" -crop "${FRAME_W}x${FRAME_H}+$FRAME_X+$FRAME_Y" +repage \
        -resize "${SCREEN_W}x${SCREEN_H}!" "$WORK/box.png"
    local error
    error=$(rmse "$WORK/box.png" "$WORK/scaled.png")
    note "RMSE $error (at most $MAX_RMSE)"
    awk -v e="$error" -v m="$MAX_RMSE" 'BEGIN { exit !(e != "" && e <= m) }' ||
        fail "the window's box differs from the screenshot: RMSE $error"

    note "a click at the point serves"
    click_until 12 ball_in_flight "$WORK/.serve.png" || fail "the click in the resized window did not serve"

    local size
    for size in "100 80" "1 1"; do
        xdotool windowsize "$GAME_WIN" $size
        sleep 1
        game_running || fail "the game ended at $size"
        ping_answered "at ${size/ /x}"
    done
    xdotool windowsize "$GAME_WIN" "$WINDOW_W" "$WINDOW_H"
    wait_until 10 eval '[ "$(window_size "$GAME_WIN")" = "${WINDOW_W}x$WINDOW_H" ]' || fail "the window did not grow back"
    learn_frame_box "$GAME_WIN"
    shot_until 10 arena_shown "$WORK/arena.png" || fail "after 1 x 1 the arena is not drawn"
    switch_by F11
    expect_full_screen "back from the resized window"
    escape_until_ended 10 || fail "the game did not end after Escape"
}

run_case "the title, play, paused: the keys, the window's names, the pings" title_play_paused
run_case "resized by the window manager" resized_window
run_case "GAME OVER" game_over_screen
finish_cases
