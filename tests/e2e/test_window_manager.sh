#!/usr/bin/env bash
# The game on a desktop with a real window manager (openbox on a 1024 x 768 Xvfb), full screen
# (its frame shown 1.28 times its size; every point read or clicked goes through the frame's box):
# - heal: a window opened over part of the title, of the paused screen and of GAME OVER, then
#   closed: the game flips within 0.1 s and the screen is whole again within 1 s (the times
#   are printed);
# - pause: in play, the focus given to another window for 10 s: the game shows PAUSED, and
#   score, lives and the ball stay as they were; over 5 s of it, untouched, the game flips at
#   most once and its CPU time (all threads) is at most 6 % of a core and no more than a bare
#   AllegroGL program's waiting on the same desktop (measured first; the bounds of the waiting
#   screens' test); the focus given back through _NET_ACTIVE_WINDOW: the rally goes on;
# - the click on the window that gives the focus back neither serves nor leaves GAME OVER;
# - minimised during a rally (within the same bounds) and restored: the rally goes on from
#   where it stopped;
# - the window's close button, SIGTERM and SIGINT end a paused game at once.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
E2E_SCREEN="$((SCREEN_W + 224))x$((SCREEN_H + 168))x24" # the desktop (1024 x 768): the window and room
e2e_setup

HEAL_LIMIT=1            # seconds from closing the covering window to the screen whole again
FLIP_LIMIT_MS=100       # from closing the covering window to the game's flip
AWAY_SECONDS=10         # the focus elsewhere in play
END_LIMIT=3             # seconds from a close request to the end of a paused game

# ---------------------------------------------------------------------------------------------------
# The desktop: openbox, and a calculator at the right that takes the focus when asked. The game's
# window fills the screen; the calculator comes above it when it takes the focus.
stop_desktop_at_exit

sed 's|<applications>|<applications><application class="Kelvo"><position force="yes"><x>0</x><y>0</y></position></application>|' \
    /etc/xdg/openbox/rc.xml >"$WORK/openbox.xml"
desktop_window_manager --config-file "$WORK/openbox.xml"
note "window manager: $(wmctrl -m | awk -F': ' '/^Name/ { print $2 }')"

desktop_window XCalc 10 xcalc -geometry +860+40 ||
    fail "no calculator window"
OTHER=$DESKTOP_WINDOW

# window_of_game: the game's visible window, or nothing.
window_of_game() { xdotool search --onlyvisible --class '^Kelvo$' 2>/dev/null | head -n 1 || true; }

# focused: the window that holds the keyboard focus.
focused() { xdotool getwindowfocus 2>/dev/null || true; }

GAME_WIN=""
desktop_size

# window_fills_desktop: the game's window has the desktop's size.
window_fills_desktop() {
    [ "$(xwininfo -id "$GAME_WIN" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')" = "${DESKTOP_W}x$DESKTOP_H" ]
}

# start_windowed_game: starts the game, finds its window, waits until the window manager has made
# it full screen and learns the frame's box there (lib.sh maps captures and the pointer through it).
start_windowed_game() {
    # A covering window a failed case left behind.
    if [ -s "$WORK/.clock" ]; then kill "$(cat "$WORK/.clock")" 2>/dev/null || true; rm -f "$WORK/.clock"; fi
    with_game_env start_game_counting_swaps
    local i
    for i in $(seq 1 600); do
        GAME_WIN=$(window_of_game)
        [ -n "$GAME_WIN" ] && break
        game_running || fail "the game ended before its window came"
        sleep 0.1
    done
    [ -n "$GAME_WIN" ] || fail "no game window within 60 s"
    wait_until 20 window_fills_desktop || fail "the game's window did not fill the desktop: $(xwininfo -id "$GAME_WIN" | grep -E 'Width|Height' | tr -s ' \n' ' ')"
    learn_frame_box "$GAME_WIN"
    note "game window $GAME_WIN full screen, the frame at $FRAME_W x $FRAME_H + $FRAME_X + $FRAME_Y"
}

# ---------------------------------------------------------------------------------------------------
# Reading the game

# paused_shown FILE: the arena is drawn and PAUSED stands above (400, 300): a line of white text
# at least 120 px wide centred on x = 400 (the ball, at most 55 px across, never passes for it).
paused_shown() {
    arena_shown "$1" || return 1
    text_centred "$(ink_box "$1" $((MID_X - 100)) $((MID_Y - 70)) 200 72)" 120 25
}
not_paused() { arena_shown "$1" && ! paused_shown "$1"; }
# looks_waiting FILE: in play, no message, no depth frame between the faces.
looks_waiting() { arena_shown "$1" && no_message "$1" && ! ball_in_flight "$1"; }
# ball_waiting FILE: the ball on the paddle. In a rally the ball's depth frame goes unseen too
# while it lies close to a face's own edge, so one capture that looks waiting proves nothing:
# two more, 0.4 s apart, must look so too (FILE keeps the first).
ball_waiting() {
    local i
    looks_waiting "$1" || return 1
    for i in 1 2; do
        sleep 0.4
        capture "$WORK/.still.png"
        looks_waiting "$WORK/.still.png" || return 1
    done
}

# same_as REFERENCE FILE: FILE shows what REFERENCE shows (at most 20 pixels off by more than 5 %).
same_as() { [ "$(compare_images "$1" "$2" 5)" -le 20 ]; }
# covered REFERENCE: the screen no longer shows what REFERENCE shows.
covered() { capture "$WORK/covered.png" && ! same_as "$1" "$WORK/covered.png"; }

# give_focus_away: the calculator takes the focus through the window manager
# (_NET_ACTIVE_WINDOW, as a task bar or Alt+Tab would ask).
give_focus_away() {
    wmctrl -i -a "$OTHER"
    wait_until 5 eval '[ "$(focused)" = "$OTHER" ]' || fail "the calculator did not take the focus"
}

# give_focus_back: the game's window is activated through _NET_ACTIVE_WINDOW.
give_focus_back() {
    wmctrl -i -a "$GAME_WIN"
    wait_until 5 eval '[ "$(focused)" = "$GAME_WIN" ]' || fail "the game's window did not get the focus back"
}

# expect_heal WHAT REFERENCE X Y W H: a clock window is opened over the game at (X, Y), W x H
# (frame pixels); once it shows, it is closed, and the screen must look like REFERENCE again
# within HEAL_LIMIT seconds, with a flip of the game within FLIP_LIMIT_MS. The screen is read
# with xwd (one request to the X server) as fast
# as it goes for 3 x HEAL_LIMIT seconds, each reading timed; the readings are looked at
# afterwards. The time printed runs from the close to the end of the first whole reading.
expect_heal() {
    local what=$1 ref=$2 clock start n=0 i elapsed="" x y w h focus
    read -r x y w h <<<"$(frame_to_screen_rect "$3" "$4" "$5" "$6")"
    focus=$(focused)
    # Override-redirect: the window manager keeps the focused full-screen game above any window
    # it manages, so the cover is one it does not manage (and Xt gives it no name to find it by:
    # it is seen on the screen).
    xclock -geometry "${w}x${h}+$x+$y" -xrm 'XClock.overrideRedirect: true' >>"$WORK/desktop.log" 2>&1 &
    clock=$!
    echo "$clock" >>"$WORK/.pids"
    echo "$clock" >"$WORK/.clock"
    wait_until 10 covered "$ref" || fail "the covering window does not show over $what"
    sleep 1
    capture "$WORK/covered.png"
    same_as "$ref" "$WORK/covered.png" && fail "the covering window does not show over $what"
    [ "$(focused)" = "$focus" ] || fail "the covering window took the focus"
    rm -rf "$WORK/heal" && mkdir "$WORK/heal"
    close_clock() {
        kill "$clock"
        wait "$clock" 2>/dev/null || true
        rm -f "$WORK/.clock"
        start=$(date +%s%N)
    }
    expect_flip_within "$FLIP_LIMIT_MS" "the window over $what closed" close_clock
    while [ $(($(date +%s%N) - start)) -lt $((HEAL_LIMIT * 3 * 1000000000)) ]; do
        xwd -root -silent >"$WORK/heal/$n.xwd"
        echo $(($(date +%s%N) - start)) >"$WORK/heal/$n.time"
        n=$((n + 1))
    done
    for i in $(seq 0 $((n - 1))); do
        frame_of "$WORK/heal/$i.xwd" "$WORK/heal.png"
        if same_as "$ref" "$WORK/heal.png"; then
            elapsed=$(awk -v d="$(cat "$WORK/heal/$i.time")" 'BEGIN { printf "%.3f", d / 1e9 }')
            break
        fi
    done
    [ -n "$elapsed" ] || fail "$what still broken 3 s after the covering window closed (see heal.png)"
    note "$what whole again $elapsed s after the covering window closed (reading $((i + 1)) of $n)"
    awk -v e="$elapsed" -v m="$HEAL_LIMIT" 'BEGIN { exit !(e <= m) }' ||
        fail "$what took $elapsed s to heal (at most $HEAL_LIMIT s)"
    rm -rf "$WORK/heal"
}

# serve_and_leave HOW: serves with a held click and at once leaves the game (HOW: focus, the focus
# to the calculator; minimise, the window minimised), so that the game pauses with the ball in
# flight. With the focus given away, PAUSED must show within 10 s (WORK/paused.png); tries
# again (the game back, the point played out) when the serve was not seen or the point ended
# first. A minimised game cannot be seen: the caller looks when it is back.
serve_and_leave() {
    local try
    for try in 1 2 3 4; do
        shot_until 30 ball_waiting "$WORK/before_serve.png" || fail "the ball did not wait for a serve within 30 s"
        move_mouse "$MID_X" "$MID_Y"
        sleep 0.3
        hold_click 1
        park_paddle "$try"
        if [ "$1" = minimise ]; then
            xdotool windowminimize "$GAME_WIN"
            wait_until 5 eval '[ "$(focused)" != "$GAME_WIN" ]' || fail "the minimised window kept the focus"
            return 0
        fi
        give_focus_away
        shot_until 10 paused_shown "$WORK/paused.png" || fail "no PAUSED within 10 s of leaving"
        if ball_in_flight "$WORK/paused.png" && no_message "$WORK/paused.png"; then
            return 0
        fi
        note "try $try: paused with the ball not in flight; once more"
        give_focus_back
        sleep 4
    done
    fail "never paused with the ball in flight"
}

# ---------------------------------------------------------------------------------------------------
# One game through every screen

play_through() {
    measure_idle_reference
    start_windowed_game
    [ "$(focused)" = "$GAME_WIN" ] || fail "the new game's window does not have the focus"

    shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
    sleep 0.5
    capture "$WORK/title.png"
    expect_heal "the title" "$WORK/title.png" $((MID_X - 150)) $((MID_Y - 100)) 300 200
    title_shown "$WORK/heal.png" || fail "the title is not the title after healing"

    leave_title
    note "in play: the focus to another window for $AWAY_SECONDS s"
    serve_and_leave focus
    local left_at=$SECONDS depth lives
    depth=$(depth_frame_top "$WORK/paused.png")
    lives=$(life_slots "$WORK/paused.png")
    note "paused with the ball's depth frame at y = $depth, $lives lives"
    sleep 0.5
    capture "$WORK/paused.png"
    expect_waiting_cpu "while paused"
    expect_heal "the paused screen" "$WORK/paused.png" $((MID_X - 200)) $((MID_Y - 150)) 400 250
    while [ $((SECONDS - left_at)) -lt "$AWAY_SECONDS" ]; do sleep 0.5; done
    capture "$WORK/paused_late.png"
    same_as "$WORK/paused.png" "$WORK/paused_late.png" ||
        fail "the paused screen changed over $AWAY_SECONDS s: $(compare_images "$WORK/paused.png" "$WORK/paused_late.png" 5) pixels"
    note "after $((SECONDS - left_at)) s away: the same screen (ball, lives, score)"

    note "the focus back through _NET_ACTIVE_WINDOW: the rally goes on"
    give_focus_back
    shot_until 5 not_paused "$WORK/back.png" || fail "still PAUSED 5 s after the focus came back"
    # The ball stood still for 10 s; now its depth frame moves on (or goes, at a face or when
    # the point has ended).
    local start=$SECONDS now_depth
    now_depth=$(depth_frame_top "$WORK/back.png")
    while [ "$now_depth" = "$depth" ]; do
        [ $((SECONDS - start)) -lt 10 ] || fail "the ball did not move on after the focus came back"
        capture "$WORK/back.png"
        now_depth=$(depth_frame_top "$WORK/back.png")
    done
    note "the rally went on: the ball's depth frame at ${now_depth:+y = }${now_depth:-a face}"

    note "waiting for the serve: the click that gives the focus back does not serve"
    shot_until 30 ball_waiting "$WORK/waiting.png" || fail "the ball did not wait for a serve within 30 s"
    move_mouse "$MID_X" "$MID_Y"
    give_focus_away
    shot_until 10 paused_shown "$WORK/paused2.png" || fail "no PAUSED within 10 s of leaving"
    hold_click 1 # on the game's window, where the paddle is: the window manager gives it the focus
    wait_until 5 eval '[ "$(focused)" = "$GAME_WIN" ]' || fail "a click on the window did not give it the focus"
    shot_until 5 not_paused "$WORK/back2.png" || fail "still PAUSED 5 s after the click"
    local shots=0 start=$SECONDS
    while [ $((SECONDS - start)) -lt 2 ]; do
        capture "$WORK/back2.png"
        shots=$((shots + 1))
        ball_in_flight "$WORK/back2.png" && fail "the click that gave the focus back served"
    done
    note "no serve in $shots captures over 2 s; a fresh click serves"
    serve_ball || fail "a fresh click did not serve"

    note "minimised during a rally for 5 s, then restored: the rally goes on"
    local restored=0
    for try in 1 2 3; do
        shot_until 30 ball_waiting "$WORK/before_minimise.png" || fail "the ball did not wait for a serve within 30 s"
        lives=$(life_slots "$WORK/before_minimise.png")
        serve_and_leave minimise
        sleep 0.5
        expect_waiting_cpu "while minimised"
        give_focus_back
        shot_until 5 arena_shown "$WORK/restored.png" || fail "nothing shown 5 s after the restore"
        [ "$(life_slots "$WORK/restored.png")" = "$lives" ] ||
            fail "a life was lost while minimised (the point takes under 4 s): the game played on"
        if ball_in_flight "$WORK/restored.png"; then restored=1 && break; fi
        note "try $try: restored with the ball not in flight (the serve not seen?); once more"
    done
    [ "$restored" = 1 ] || fail "never restored with the ball in flight"
    note "restored with the ball in flight and $lives lives"
    shot_until 10 no_message "$WORK/after_restore.png" || true

    note "playing until GAME OVER"
    play_to_game_over
    sleep 0.5
    capture "$WORK/game_over.png"
    game_over_shown "$WORK/game_over.png" || fail "GAME OVER went away"
    expect_heal "GAME OVER" "$WORK/game_over.png" $((MID_X - 200)) $((MID_Y - 100)) 400 150
    note "GAME OVER: the click that gives the focus back does not start a new game"
    give_focus_away
    sleep 0.5
    hold_click 1
    wait_until 5 eval '[ "$(focused)" = "$GAME_WIN" ]' || fail "a click on the window did not give it the focus"
    sleep 2
    capture "$WORK/game_over_back.png"
    game_over_shown "$WORK/game_over_back.png" || fail "the click that gave the focus back left GAME OVER"
    click_until 20 arena_shown "$WORK/new_game.png" || fail "no new game after a fresh click"
    quit_with_escape 1 30
}

# end_paused_game HOW: in play, paused; then HOW (close, TERM or INT) ends the game within
# END_LIMIT seconds with the status of a normal end.
end_paused_game() {
    start_windowed_game
    leave_title
    give_focus_away
    shot_until 10 paused_shown "$WORK/paused_end.png" || fail "no PAUSED within 10 s of leaving"
    sleep 1
    local start
    start=$(date +%s%N)
    case $1 in
    close) wmctrl -i -c "$GAME_WIN" ;; # the window manager's close button
    *) kill -s "$1" "$GAME_PID" ;;
    esac
    expect_clean_exit 1 "$END_LIMIT"
    note "ended $(awk -v d=$(($(date +%s%N) - start)) 'BEGIN { printf "%.2f", d / 1e9 }') s after the request"
}

run_case "heal, pause, returning clicks, minimise" play_through
run_case "close button while paused" end_paused_game close
run_case "SIGTERM while paused" end_paused_game TERM
run_case "SIGINT while paused" end_paused_game INT
finish_cases
