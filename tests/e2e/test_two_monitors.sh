#!/usr/bin/env bash
# The game on two monitors: Xorg with the dummy video driver, two outputs of 1920 x 1080, the second
# E2E_XORG_SECOND ("right", the default, or "below") of the first, under E2E_WM ("openbox", the
# default, "mutter", or "none": no window manager, where full screen is the window on the monitor's
# rectangle, with no state); the game started with the pointer on the second monitor.
# - at start, full screen covers the second monitor exactly (_NET_WM_STATE_FULLSCREEN and its
#   rectangle), the whole frame on it;
# - F11: a window without the state, wholly inside that monitor, centred on it, of the largest
#   whole multiple of 800 x 600 that fits it; F11 again: full screen on it again; and so on for
#   several presses, never on the other monitor;
# - in play, the second monitor switched off under the game (xrandr --output DUMMY1 --off): full
#   screen on the first, the whole frame on it. Under openbox only: mutter 43 moves the window
#   there full screen but shows its background instead until full screen is asked again (the
#   game of before the monitors were known meets the same).
set -euo pipefail
export E2E_X_SERVER=xorg-dummy
export E2E_XORG_SECOND=${E2E_XORG_SECOND:-right}
E2E_WM=${E2E_WM:-openbox}
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

SWITCH_TIMEOUT=15 # seconds for the window manager to carry out a switch
SWITCHES=6        # F11 presses in a row, each waited on

stop_desktop_at_exit
case $E2E_WM in
openbox) desktop_window_manager ;;
mutter)
    desktop_mutter
    # mutter lays the monitors out side by side as it starts: the layout asked is put back.
    if [ "$E2E_XORG_SECOND" = below ]; then
        xrandr --output DUMMY1 --below DUMMY0
        wait_until 10 eval 'xrandr --listmonitors | grep -q "+0+1080 "' ||
            fail "the second monitor is not below the first: $(xrandr --listmonitors)"
    fi
    ;;
none) ;;
*) fail "E2E_WM: no such window manager: $E2E_WM" ;;
esac

# monitor_rect N: "x y w h" of RandR's monitor N, from xrandr --listmonitors
# (" 1: +DUMMY1 1920/508x1080/286+1920+0  DUMMY1").
monitor_rect() {
    xrandr --listmonitors | awk -v n="$1:" '$1 == n { split($3, g, "[/x+]"); print g[5], g[6], g[1], g[3] }'
}
read -r M0_X M0_Y M0_W M0_H <<<"$(monitor_rect 0)"
read -r M1_X M1_Y M1_W M1_H <<<"$(monitor_rect 1)"
[ -n "$M1_H" ] || fail "no second monitor: $(xrandr --listmonitors)"
note "$E2E_WM, monitors ${M0_W}x$M0_H+$M0_X+$M0_Y and ${M1_W}x$M1_H+$M1_X+$M1_Y ($E2E_XORG_SECOND)"

window_of_game() { xdotool search --onlyvisible --class '^Kelvo$' 2>/dev/null | head -n 1 || true; }
full_state() { xprop -id "$GAME_WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
# geometry: the game's window on the screen, "x y w h" (its root position, whatever frame the
# window manager put around it).
geometry() {
    xwininfo -id "$GAME_WIN" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
# settled: the window's place and size the same over 0.3 s.
settled() {
    local before
    before=$(geometry)
    sleep 0.3
    [ "$(geometry)" = "$before" ]
}

# covers X Y W H: full screen on exactly that rectangle (with no window manager, no state to show).
covers() { { [ "$E2E_WM" = none ] || full_state; } && [ "$(geometry)" = "$*" ]; }

# borders: the window manager's borders around the game's window (_NET_FRAME_EXTENTS), "left right
# top bottom"; none where it tells of none.
borders() {
    xprop -id "$GAME_WIN" _NET_FRAME_EXTENTS | awk -F ' = ' 'NF == 2 { gsub(",", "", $2); print $2; exit } END { if (NF != 2) print "0 0 0 0" }'
}

# window_on X Y W H: no full-screen state, and the window with its borders wholly inside that
# monitor and centred on it (within a pixel each way), the window of the largest whole multiple of
# the frame that fits the monitor less the borders.
window_on() {
    local mx=$1 my=$2 mw=$3 mh=$4 x y w h l r t b times
    ! full_state || return 1
    read -r x y w h <<<"$(geometry)"
    read -r l r t b <<<"$(borders)"
    times=$(((mw - l - r) / SCREEN_W < (mh - t - b) / SCREEN_H ? (mw - l - r) / SCREEN_W : (mh - t - b) / SCREEN_H))
    [ "$w" -eq $((SCREEN_W * times)) ] && [ "$h" -eq $((SCREEN_H * times)) ] || return 1
    x=$((x - l)) y=$((y - t)) w=$((w + l + r)) h=$((h + t + b)) # the window with its borders
    [ "$x" -ge "$mx" ] && [ "$y" -ge "$my" ] && [ $((x + w)) -le $((mx + mw)) ] && [ $((y + h)) -le $((my + mh)) ] || return 1
    local dx=$((2 * x + w - 2 * mx - mw)) dy=$((2 * y + h - 2 * my - mh))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}

# expect WHAT CHECK ARGS...: waits until CHECK holds and the window stays put; then the frame's
# box is learnt, and the capture through it must show the screen the game is on (SHOWN).
expect() {
    local what=$1
    shift
    wait_until "$SWITCH_TIMEOUT" "$@" ||
        fail "$what: not $*: the window at $(geometry), $(xprop -id "$GAME_WIN" _NET_WM_STATE)"
    wait_until 5 settled || fail "$what: the window does not stay in one place"
    "$@" || fail "$what: it moved on: $(geometry)"
    learn_frame_box "$GAME_WIN"
    shot_until 10 "$SHOWN" "$WORK/shown.png" || fail "$what: the whole frame is not shown"
}

# frame_within X Y W H: the frame's box lies wholly in that rectangle.
frame_within() {
    [ "$FRAME_X" -ge "$1" ] && [ "$FRAME_Y" -ge "$2" ] && [ $((FRAME_X + FRAME_W)) -le $(($1 + $3)) ] &&
        [ $((FRAME_Y + FRAME_H)) -le $(($2 + $4)) ]
}

GAME_WIN=""
SHOWN=title_shown
start_on_second_monitor() {
    xdotool mousemove $((M1_X + M1_W / 2)) $((M1_Y + M1_H / 2))
    with_game_env start_game
    wait_until 60 eval '[ -n "$(window_of_game)" ]' || fail "no game window within 60 s"
    GAME_WIN=$(window_of_game)
    SHOWN=title_shown
    expect "at start" covers "$M1_X" "$M1_Y" "$M1_W" "$M1_H"
    frame_within "$M1_X" "$M1_Y" "$M1_W" "$M1_H" || fail "at start the frame lies off the second monitor"
}

switches_stay_on_the_monitor() {
    start_on_second_monitor
    local i
    for i in $(seq 1 "$SWITCHES"); do
        press_key F11
        if [ $((i % 2)) -eq 1 ]; then
            expect "F11 $i" window_on "$M1_X" "$M1_Y" "$M1_W" "$M1_H"
        else
            expect "F11 $i" covers "$M1_X" "$M1_Y" "$M1_W" "$M1_H"
        fi
        frame_within "$M1_X" "$M1_Y" "$M1_W" "$M1_H" || fail "F11 $i: the frame lies off the second monitor"
        note "F11 $i: $(geometry), borders $(borders)"
    done
    escape_until_ended 10 || fail "the game did not end after Escape"
}

second_monitor_off() {
    start_on_second_monitor
    leave_title 60
    SHOWN=arena_shown
    xrandr --output DUMMY1 --off
    expect "the second monitor off" covers "$M0_X" "$M0_Y" "$M0_W" "$M0_H"
    frame_within "$M0_X" "$M0_Y" "$M0_W" "$M0_H" || fail "the frame lies off the remaining monitor"
    note "on the first monitor: $(geometry)"
    escape_until_ended 10 || fail "the game did not end after Escape"
}

run_case "full screen and the window, switched, on the pointer's monitor" switches_stay_on_the_monitor
[ "$E2E_WM" = mutter ] || run_case "the game's monitor switched off" second_monitor_off
finish_cases
