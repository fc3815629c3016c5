#!/usr/bin/env bash
# Full screen on a real X server (Xorg with the dummy video driver, under openbox), on the desktop
# E2E_XORG_DESKTOP (1920x1080 or 3840x2160 with no 800x600 mode, or 1920x1080 with one): the
# game's window fills the desktop, its frame shown in the centred 4:3 box with black bars, the
# video mode never touched and nothing grabbed.
# - in play, the ball waiting on a still paddle: the screen's centred 4:3 box brought to 800 x 600
#   matches the game's F12 screenshot (RMSE at most 0.08), beside it all is black; the mode
#   (xrandr --current and the VidMode line) is the same before, during and after; no grab is
#   held; the near face's top edge, read down the box's middle column, goes from black to full
#   red and back with at most one pixel between on each side (drawn at the screen's own pixels,
#   not stretched); another window activated through the window manager (wmctrl -a) takes the focus, is
#   shown above the game, and the game pauses; Escape ends it with status 1;
# - however it ends (Escape, SIGTERM, SIGKILL, a crash), within 3 s the process is gone, nothing
#   holds the keyboard or the pointer, and the mode is as before.
set -euo pipefail
export E2E_X_SERVER=xorg-dummy
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
[ -x "${KELVO_GRAB_PROBE:-}" ] || fail "KELVO_GRAB_PROBE is not the grab probe"
e2e_setup

END_TIMEOUT=3   # seconds from the ending to the game and its grabs gone
MAX_RMSE=0.08   # the screen's frame against the screenshot, normalised root mean square error
desktop_size

# The centred 4:3 box of the desktop, worked out here on its own (not by the game's rule).
if [ $((DESKTOP_W * SCREEN_H)) -gt $((DESKTOP_H * SCREEN_W)) ]; then
    BOX_H=$DESKTOP_H BOX_W=$((DESKTOP_H * SCREEN_W / SCREEN_H))
else
    BOX_W=$DESKTOP_W BOX_H=$((DESKTOP_W * SCREEN_H / SCREEN_W))
fi
BOX_X=$(((DESKTOP_W - BOX_W) / 2)) BOX_Y=$(((DESKTOP_H - BOX_H) / 2))

# mode_state: the desktop's mode as the server tells it: xrandr's current view and the VidMode line.
mode_state() { xrandr --current 2>&1; xvidtune -show 2>&1; }
DESKTOP_MODE=$(mode_state)
mode_unchanged() { [ "$(mode_state)" = "$DESKTOP_MODE" ]; }

# gone PID: no such process, or one that has ended and waits to be collected.
gone() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

grabs_free() { "$KELVO_GRAB_PROBE" >/dev/null; }

# The desktop: openbox, and a clock in the top-left corner to take the focus when asked.
stop_desktop_at_exit
desktop_window_manager
# The clock takes the focus when given.
desktop_window XClock 10 xclock -geometry 200x200+20+20 -xrm 'XClock.input: true' ||
    fail "no clock window"
OTHER=$DESKTOP_WINDOW

focused() { xdotool getwindowfocus 2>/dev/null || true; }
window_of_game() { xdotool search --onlyvisible --class '^Kelvo$' 2>/dev/null | head -n 1 || true; }
window_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# start_full_screen_game: starts the game, waits for its window to fill the desktop with the
# focus, and learns the frame's box (the pointer and the captures go through it).
GAME_WIN=""
start_full_screen_game() {
    with_game_env start_game
    wait_until 60 eval '[ -n "$(window_of_game)" ]' || fail "no game window within 60 s"
    GAME_WIN=$(window_of_game)
    wait_until 20 eval '[ "$(window_size "$GAME_WIN")" = "${DESKTOP_W}x$DESKTOP_H" ]' ||
        fail "the game's window is $(window_size "$GAME_WIN"), not the desktop's ${DESKTOP_W}x$DESKTOP_H"
    wait_until 10 eval '[ "$(focused)" = "$GAME_WIN" ]' || fail "the game's window has not the focus"
    learn_frame_box "$GAME_WIN"
    [ "$FRAME_X $FRAME_Y $FRAME_W $FRAME_H" = "$BOX_X $BOX_Y $BOX_W $BOX_H" ] ||
        fail "the game's box $FRAME_X $FRAME_Y $FRAME_W $FRAME_H is not the centred 4:3 one $BOX_X $BOX_Y $BOX_W $BOX_H"
    mode_unchanged || fail "the mode changed as the game started: $(mode_state)"
}

# paused_shown FILE: PAUSED stands above (400, 300), a line of white text at least 120 px wide.
paused_shown() { text_centred "$(ink_box "$1" $((MID_X - 100)) $((MID_Y - 70)) 200 72)" 120 25; }

# rmse A B: the normalised root mean square error between two pictures of one size.
rmse() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | awk -F "[()]" "{ print \$2 }"; }

in_play() {
    start_full_screen_game
    leave_title 60
    move_mouse "$MID_X" "$MID_Y"
    sleep 2 # the computer's paddle comes to rest behind the waiting ball

    note "the screen's box against the game's screenshot"
    rm -f "$WORK/game/screenshot.png"
    press_key F12
    wait_until 10 is_whole_png "$WORK/game/screenshot.png" || fail "no screenshot after F12"
    sleep 0.5
    import -window root "$WORK/root.png"
    convert "$WORK/root.png" -crop "${BOX_W}x${BOX_H}+$BOX_X+$BOX_Y" +repage -resize "${SCREEN_W}x${SCREEN_H}!" "$WORK/box.png"
    local error
    error=$(rmse "$WORK/box.png" "$WORK/game/screenshot.png")
    note "RMSE $error (at most $MAX_RMSE), box ${BOX_W}x$BOX_H+$BOX_X+$BOX_Y on ${DESKTOP_W}x$DESKTOP_H"
    awk -v e="$error" -v m="$MAX_RMSE" 'BEGIN { exit !(e != "" && e <= m) }' ||
        fail "the screen's box differs from the screenshot: RMSE $error"
    local lit=0
    if [ "$BOX_X" -gt 0 ]; then
        lit=$(($(count_bright_in_region "$WORK/root.png" 0 0 "$BOX_X" "$DESKTOP_H" 1) +
            $(count_bright_in_region "$WORK/root.png" $((BOX_X + BOX_W)) 0 $((DESKTOP_W - BOX_X - BOX_W)) "$DESKTOP_H" 1)))
    fi
    if [ "$BOX_Y" -gt 0 ]; then
        lit=$((lit + $(count_bright_in_region "$WORK/root.png" 0 0 "$DESKTOP_W" "$BOX_Y" 1) +
            $(count_bright_in_region "$WORK/root.png" 0 $((BOX_Y + BOX_H)) "$DESKTOP_W" $((DESKTOP_H - BOX_Y - BOX_H)) 1)))
    fi
    [ "$lit" -eq 0 ] || fail "$lit pixels beside the box are not black"

    note "the near face's top edge down the middle column"
    local edge
    edge=$(region_pixels "$WORK/root.png" $((BOX_X + BOX_W / 2)) "$BOX_Y" 1 $((BOX_H / 4)) | awk '
        { v = $3 } # the first level'"'"'s red
        state == 0 && v == 0 { next }
        state == 0 { state = 1 }
        state == 1 && v > 0 && v < 255 { before++; next }
        state == 1 && v == 255 { state = 2 }
        state == 2 && v == 255 { full++; next }
        state == 2 { state = 3 }
        state == 3 && v > 0 && v < 255 { after++; next }
        state == 3 { state = 4 } # the rest is read, not looked at
        END { print before + 0, full + 0, after + 0, state }')
    note "partly covered above, full red, partly covered below, and where the reading stopped: $edge"
    read -r before full after state <<<"$edge"
    [ "$state" = 4 ] && [ "$before" -le 1 ] && [ "$after" -le 1 ] && [ "$full" -ge 3 ] ||
        fail "the near face's top edge is not crisp: $edge"

    mode_unchanged || fail "the mode changed in play: $(mode_state)"
    grabs_free || fail "in play: $("$KELVO_GRAB_PROBE" | tr '\n' ' ')"

    note "another window activated through the window manager"
    wmctrl -i -a "$OTHER"
    wait_until 5 eval '[ "$(focused)" = "$OTHER" ]' || fail "the clock did not take the focus"
    wait_until 5 eval 'xprop -root _NET_CLIENT_LIST_STACKING | tr -d , | awk -v g="$(printf 0x%x "$GAME_WIN")" -v o="$(printf 0x%x "$OTHER")" \
        "{ for (i = 5; i <= NF; i++) { if (\$i == g) gi = i; if (\$i == o) oi = i } } END { exit !(gi && oi > gi) }"' ||
        fail "the clock is not stacked above the game: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    # Shown, not only stacked: the clock's white face where the game is black.
    import -window root "$WORK/above.png"
    [ "$(count_white_in_region "$WORK/above.png" 40 40 160 160 200)" -ge 5000 ] ||
        fail "the clock is not shown above the game"
    shot_until 10 paused_shown "$WORK/paused.png" || fail "the game did not pause when the clock took the focus"
    mode_unchanged || fail "the mode changed with the focus away: $(mode_state)"

    wmctrl -i -a "$GAME_WIN"
    wait_until 5 eval '[ "$(focused)" = "$GAME_WIN" ]' || fail "the game's window did not get the focus back"
    key_down Escape
    wait_game_exit "$END_TIMEOUT" || fail "the game still runs $END_TIMEOUT s after Escape"
    key_up Escape
    [ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape, expected 1"
    stderr_clean || fail "crash report in the game's standard error"
    wait_until "$END_TIMEOUT" grabs_free || fail "after the game: $("$KELVO_GRAB_PROBE" | tr '\n' ' ')"
    mode_unchanged || fail "the mode changed after the game: $(mode_state)"
}

# full_screen_ending HOW: HOW is escape, or a signal name (TERM, KILL, SEGV).
full_screen_ending() {
    local how=$1 started want_status
    ulimit -c 0 # a crash writes no core file (and takes no time writing one)
    start_full_screen_game
    leave_title 60
    grabs_free || fail "in play: $("$KELVO_GRAB_PROBE" | tr '\n' ' ')"
    note "in play, full screen; game $GAME_PID; ending: $how"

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
    local pid=$GAME_PID
    wait_game_exit "$END_TIMEOUT" || fail "the game still runs $END_TIMEOUT s after the ending ($how)"
    [ "$how" = escape ] && key_up Escape
    gone "$pid" || fail "the game's process $pid is still there"
    [ -z "$(ps -o pid= --ppid "$pid" 2>/dev/null || true)" ] || fail "a process of the game's is left"
    wait_until "$END_TIMEOUT" grabs_free || fail "after the game: $("$KELVO_GRAB_PROBE" | tr '\n' ' ')"
    mode_unchanged || fail "the mode changed after the game ended ($how): $(mode_state)"
    note "game and grabs gone, the mode as before, $(awk -v s="$started" -v e="$(date +%s.%N)" \
        'BEGIN { printf "%.2f", e - s }') s after the ending"

    [ "$GAME_STATUS" = "$want_status" ] || fail "exit status $GAME_STATUS, expected $want_status"
    if [ "$how" = SEGV ]; then
        grep -q '^kelvo: fatal signal SIGSEGV' "$WORK/game.err" ||
            fail "no line about the fatal signal on standard error"
    else
        stderr_clean || fail "crash report in the game's standard error"
    fi
}

note "desktop ${DESKTOP_W}x$DESKTOP_H, modes: $(xrandr --current | awk 'NR > 1 { printf "%s ", $1 }'); $(xvidtune -show 2>&1)"
grabs_free || fail "something holds a grab before any game ran"

run_case "in play: the frame, the mode, no grab, the focus" in_play
run_case "Escape" full_screen_ending escape
run_case "SIGTERM" full_screen_ending TERM
run_case "SIGKILL" full_screen_ending KILL
run_case "SIGSEGV" full_screen_ending SEGV
finish_cases
