# Kelvo end-to-end harness: start the real game on a private X server and drive it as a person would.
#
# Source it from a test script, then call e2e_setup first:
#
#     set -euo pipefail
#     source "$KELVO_HARNESS/lib.sh"
#     e2e_setup
#     start_game
#     wait_for_window || fail "no window"
#
# Environment read:
#   KELVO_GAME_DIR   folder with the built game (kelvo) and its fonts/ images/ sounds/ (required)
#   E2E_XVFB_ARGS    further options for the X server, e.g. "-extension GLX" for a server without OpenGL
#   E2E_SCREEN       the X server's screen, WIDTHxHEIGHTxDEPTH (default the game's, 800x600x24, which its
#                    window covers: the screen-reading helpers below take screen pixels as its pixels)
#   KELVO_SEND_CLOSE the harness tool that sends a window manager's close request (request_close)
#   KELVO_E2E_KEEP   if set, a folder where every run copies its work folder (captures, logs, messages)
#                    on exit, as KELVO_E2E_KEEP/<script name>/; handy for looking at the captures
#   KELVO_E2E_PACED  if set, the game runs at 60 frames per second, as on a display with vertical
#                    sync, instead of uncapped: the frame pacer KELVO_FRAME_PACER (a library) is
#                    preloaded into it. Not for the sanitized game (its runtime must come first).
#   KELVO_SWEEP_POINTER  the harness tool that sweeps the pointer at a steady speed (sweep_pointer)
#   E2E_XVFB_RESETS  if set, Xvfb resets whenever its last client leaves, as a plain Xvfb (and an X
#                    server's default) does; start such a game with start_game_alone
#   E2E_X_SERVER     "xorg-dummy" for a real X server: Xorg with the dummy video driver (needs root;
#                    the test fails when it cannot start), its desktop chosen by E2E_XORG_DESKTOP,
#                    with a second monitor where E2E_XORG_SECOND says (see e2e_start_xorg_dummy).
#                    Otherwise Xvfb.
#   KELVO_FRAME_BOX  the harness tool that tells where the game's frame lies on the screen (frame_box)
#   KELVO_GAME_FIGURES  the harness tool that prints the game's own figures (game_figures; default
#                    KELVO_GAME_DIR/../tests/game_figures, where a build puts it)
#
# What e2e_setup gives (all removed again at exit, whatever the outcome):
#   WORK             private temp folder
#   WORK/game        a copy of KELVO_GAME_DIR: damage it freely (remove fonts, make it read-only ...)
#   WORK/messages.txt    every message box the game opened: its arguments joined by spaces, then a line
#                        break (the text may hold line breaks of its own); the recorder named xmessage
#                        answers OK, status 101, at once. message_count tells how many boxes were opened.
#   WORK/home/.asoundrc  ALSA output into WORK/capture.wav (signed 16-bit, STREAM_RATE, stereo); HOME points here
#   WORK/runtime     an empty XDG_RUNTIME_DIR, and no PULSE_* variables: no sound server is reachable
#   WORK/game.out, WORK/game.err   standard output and error of the last game started
#   DISPLAY          a fresh Xvfb, 800x600x24 (or E2E_SCREEN), its own free display number (or Xorg,
#                    see E2E_X_SERVER)
#
# Conventions: `note MSG` says what is checked next, `fail MSG` stops the test with status 1,
# `pass` ends it with status 0. All coordinates are the game's frame pixels (800 x 600), origin
# top-left: the frame's box on the screen (FRAME_X, FRAME_Y, FRAME_W, FRAME_H; see learn_frame_box)
# maps every point clicked and every capture read. On the usual 800 x 600 Xvfb the game's full
# screen window is the screen, the box is the screen, and nothing is mapped.

# ---------------------------------------------------------------------------------------------------
# The game's screen: its size and the places the game fixes on it, one figure each; every point
# the tests click or read is derived from these (with the camera at rest).

SCREEN_W=800 SCREEN_H=600 # the game's screen, pixels
MID_X=$((SCREEN_W / 2)) MID_Y=$((SCREEN_H / 2))
# The game's own figures, worked out by its code (tests/harness/game_figures.cpp): the half sizes
# of the arena's faces about the middle, to the nearest pixel (NEAR_HALF_W, NEAR_HALF_H,
# FAR_HALF_W, FAR_HALF_H; the near one at one pixel per world unit, its three-line frame drawn
# just outside it), the far face's scale against the near one (FAR_SCALE), the lives a game
# starts with (START_LIVES; the miss after the last ends it) and the sound stream's rate
# (STREAM_RATE, frames a second) and the least its queue starts with (STREAM_QUEUE_LEAST; the
# start on a device is `stream_queue_start PERIOD`, from the period the device granted).
KELVO_GAME_FIGURES=${KELVO_GAME_FIGURES:-${KELVO_GAME_DIR:-.}/../tests/game_figures}
if ! E2E_GAME_FIGURES=$("$KELVO_GAME_FIGURES"); then
    printf '[%s] FAIL: no game figures from KELVO_GAME_FIGURES (%s)\n' "$(basename "$0" .sh)" \
        "$KELVO_GAME_FIGURES" >&2
    exit 1
fi
eval "$E2E_GAME_FIGURES"
# stream_queue_start PERIOD: the frames the game's queue starts with on a device that granted
# PERIOD frames (its report at exit says the period).
stream_queue_start() { "$KELVO_GAME_FIGURES" queue-start "$1"; }
NEAR_LEFT=$((MID_X - NEAR_HALF_W)) NEAR_RIGHT=$((MID_X + NEAR_HALF_W))
NEAR_TOP=$((MID_Y - NEAR_HALF_H)) NEAR_BOTTOM=$((MID_Y + NEAR_HALF_H))
FAR_LEFT=$((MID_X - FAR_HALF_W)) FAR_RIGHT=$((MID_X + FAR_HALF_W))
FAR_TOP=$((MID_Y - FAR_HALF_H)) FAR_BOTTOM=$((MID_Y + FAR_HALF_H))
# The HUD (the constants at the top of src/render/scene.cpp): the lives row from the top-left
# corner, the level number's right end HUD_MARGIN_X from the right edge, the score's centre
# SCORE_FROM_BOTTOM above the bottom edge; FOUL and POINT centred a third of the way down,
# GAME OVER and PAUSED in the middle.
HUD_MARGIN_X=30 HUD_MARGIN_Y=20 LIFE_INSET=6 LIFE_GAP=20 SCORE_FROM_BOTTOM=20
LIFE_X=$((HUD_MARGIN_X + LIFE_INSET)) LIFE_Y=$((HUD_MARGIN_Y + LIFE_INSET))
LEVEL_RIGHT=$((SCREEN_W - HUD_MARGIN_X))
SCORE_Y=$((SCREEN_H - SCORE_FROM_BOTTOM))
MESSAGE_Y=$((SCREEN_H / 3))

# Where the frame lies on the screen, screen pixels: the whole screen until learn_frame_box says
# otherwise.
FRAME_X=0 FRAME_Y=0 FRAME_W=$SCREEN_W FRAME_H=$SCREEN_H

# ---------------------------------------------------------------------------------------------------
# Set-up and clean-up

E2E_XVFB_PID=""
GAME_PID=""
GAME_STATUS=""
E2E_HELD_KEYS=()
E2E_HELD_BUTTONS=()
# Functions run at exit before the X server stops, the last added first (a recorder before the
# server it records from): helpers that start processes of their own (a sound server, a
# recorder, busy loops) add their stop function here.
E2E_CLEANUP_HOOKS=()

# median [FILE...]: the median of the numbers in FILE (or standard input), one a line; nothing
# when there are none.
median() {
    sort -g "$@" | awk '{ v[NR] = $1 } END { if (NR) print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

note() { printf "[%s +%ss] %s\n" "$(basename "$0" .sh)" "$SECONDS" "$*"; }

fail() {
    printf '[%s] FAIL: %s\n' "$(basename "$0" .sh)" "$*" >&2
    if [ -n "${WORK:-}" ] && [ -s "$WORK/game.out" ]; then
        printf -- '--- game stdout (last lines) ---\n' >&2
        tail -n 5 "$WORK/game.out" >&2 || true
    fi
    if [ -n "${WORK:-}" ] && [ -s "$WORK/game.err" ]; then
        printf -- '--- game stderr (last lines) ---\n' >&2
        tail -n 15 "$WORK/game.err" >&2 || true
    fi
    exit 1
}

pass() {
    printf '[%s] PASS\n' "$(basename "$0" .sh)"
    exit 0
}

# Runs at exit: releases held input, stops the game and the X server, keeps or removes the work folder.
e2e_cleanup() {
    local status=$?
    set +e
    if [ -n "$E2E_XVFB_PID" ]; then
        local k b
        for k in "${E2E_HELD_KEYS[@]}"; do xdotool keyup "$k" 2>/dev/null; done
        for b in "${E2E_HELD_BUTTONS[@]}"; do xdotool mouseup "$b" 2>/dev/null; done
    fi
    stop_game
    local i
    for ((i = ${#E2E_CLEANUP_HOOKS[@]} - 1; i >= 0; i--)); do "${E2E_CLEANUP_HOOKS[i]}"; done
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    if [ -n "${WORK:-}" ] && [ -d "$WORK" ]; then
        if [ -n "${KELVO_E2E_KEEP:-}" ]; then
            local keep="$KELVO_E2E_KEEP/$(basename "$0" .sh)"
            rm -rf "$keep" && mkdir -p "$keep"
            chmod -R u+w "$WORK" 2>/dev/null
            cp -a "$WORK/." "$keep/" 2>/dev/null
            rm -rf "$keep/game/sounds" "$keep/game/fonts" "$keep/game/images" "$keep/game/kelvo"
        fi
        chmod -R u+w "$WORK" 2>/dev/null
        rm -rf "$WORK"
    fi
    exit "$status"
}

# A watchdog that outlives a test script killed outright (SIGKILL, e.g. by a time-out): when the
# script is gone it stops the processes recorded in WORK/.pids (the games and the X server this
# script started, by their ids) and removes the work folder.
e2e_start_watchdog() {
    local script=$$
    (
        set +e
        trap '' INT TERM HUP
        exec </dev/null >/dev/null 2>&1
        while kill -0 "$script" 2>/dev/null && [ -d "$WORK" ]; do sleep 1; done
        [ -d "$WORK" ] || exit 0
        local pid
        for pid in $(cat "$WORK/.pids" 2>/dev/null); do kill "$pid" 2>/dev/null; done
        sleep 2
        # Only what is still the same program (a freed id may have been given to another process).
        for pid in $(cat "$WORK/.pids" 2>/dev/null); do
            if grep -qaE 'kelvo|Xvfb|Xorg|pulseaudio|parec|busy-loop|pipewire|wireplumber|dbus-daemon|tmux' "/proc/$pid/cmdline" 2>/dev/null; then kill -9 "$pid" 2>/dev/null; fi
        done
        chmod -R u+w "$WORK" 2>/dev/null
        rm -rf "$WORK"
    ) &
    disown $! 2>/dev/null || true
}

e2e_setup() {
    [ -n "${KELVO_GAME_DIR:-}" ] || fail "KELVO_GAME_DIR is not set"
    [ -x "$KELVO_GAME_DIR/kelvo" ] || fail "no game at $KELVO_GAME_DIR/kelvo"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM

    # The game folder, copied so that tests may damage it.
    cp -a "$KELVO_GAME_DIR" "$WORK/game"
    # The ball picture's width, from the intact folder: no message is taken for the ball.
    BALL_PX=$(identify -format '%w' "$KELVO_GAME_DIR/images/ball.tga") || fail "no ball picture in $KELVO_GAME_DIR"

    # Message boxes: a recorder that answers OK at once.
    mkdir -p "$WORK/bin"
    cat >"$WORK/bin/xmessage" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$WORK/messages.txt"
echo call >>"$WORK/messages.calls"
exit 101
EOF
    chmod +x "$WORK/bin/xmessage"
    export PATH="$WORK/bin:$PATH"
    clear_messages

    # Sound: ALSA plays into a file.
    mkdir -p "$WORK/home"
    cat >"$WORK/home/.asoundrc" <<EOF
pcm.!default { type plug; slave { pcm "capfile"; format S16_LE } }
pcm.capfile { type file; slave.pcm "null"; file "$WORK/capture.wav"; format "wav" }
EOF
    export HOME="$WORK/home"
    # No sound server of the machine's or the caller's: with the PulseAudio plugin installed,
    # ALSA's default output turns to a PulseAudio server whenever one is reachable, and the
    # tests (and the no-sound cases, which keep ALSA's own default) must not find one. An empty
    # runtime folder and no PULSE_* variables leave none to find; pulse_lib.sh starts a private one.
    unset PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_CLIENTCONFIG PULSE_COOKIE PULSE_SINK
    mkdir -m 700 "$WORK/runtime"
    export XDG_RUNTIME_DIR="$WORK/runtime"

    e2e_start_x_server
    e2e_start_watchdog
    note "X server $DISPLAY, work folder $WORK, the game $(paced && echo "paced to 60 frames per second" || echo uncapped)"
}

# e2e_start_x_server: a private X server (Xvfb, or Xorg, see E2E_X_SERVER) on a free display
# number, its id in E2E_XVFB_PID and WORK/.pids; exports DISPLAY, notes the windows that exist
# before the game (E2E_BASE_WINDOWS) and puts the pointer in the middle. e2e_setup starts the
# script's one; a test that ends its server starts the next with it.
e2e_start_x_server() {
    # A private X server on a free display number: the server takes the first free one itself
    # (-displayfd) and writes it to descriptor 3.
    local fdfile="$WORK/displayfd" server=Xvfb
    E2E_XVFB_PID=""
    : >"$fdfile"
    if [ "${E2E_X_SERVER:-}" = xorg-dummy ]; then
        server=Xorg
        e2e_start_xorg_dummy "$fdfile"
    else
        # -noreset: by default the server resets whenever its last client leaves, and a client
        # that connects during that reset is hung up on (the game then fails to start). xdotool
        # and import come and go all the time, so the server must not reset, unless a test
        # asks for it (E2E_XVFB_RESETS) and starts the game when no client of its own is there.
        local reset=-noreset
        [ -z "${E2E_XVFB_RESETS:-}" ] || reset=""
        # shellcheck disable=SC2086 # E2E_XVFB_ARGS: further server options, word by word
        Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-${SCREEN_W}x${SCREEN_H}x24}" -nolisten tcp $reset ${E2E_XVFB_ARGS:-} 3>"$fdfile" >"$WORK/xvfb.log" 2>&1 &
        E2E_XVFB_PID=$!
    fi
    local i
    for i in $(seq 1 300); do
        if grep -q '^[0-9][0-9]*$' "$fdfile" 2>/dev/null; then break; fi
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || fail "$server did not start: $(tail -n 20 "$WORK/xvfb.log")"
        sleep 0.1
    done
    grep -q '^[0-9][0-9]*$' "$fdfile" || fail "$server gave no display number in 30 s: $(tail -n 20 "$WORK/xvfb.log")"
    export DISPLAY=":$(head -n 1 "$fdfile")"
    echo "$E2E_XVFB_PID" >>"$WORK/.pids"
    unset XAUTHORITY
    [ "$server" != Xorg ] || [ -z "${E2E_XORG_SECOND:-}" ] || e2e_add_second_monitor
    # Windows that exist before the game starts (the game's window is a new one).
    E2E_BASE_WINDOWS=$(xdotool search --onlyvisible --name '' 2>/dev/null | sort || true)
    xdotool mousemove "$MID_X" "$MID_Y"
}

# e2e_start_xorg_dummy DISPLAYFD_FILE: starts Xorg with the dummy video driver on its own small
# configuration (WORK/xorg.conf), with no input devices of the machine's. The desktop is
# E2E_XORG_DESKTOP: "1920x1080" (the default) or "3840x2160", a monitor that lists that one mode
# (its ranges leave out the driver's built-in modes, 800x600 among them), or "1920x1080+800x600",
# one that lists 800x600 too. With E2E_XORG_SECOND "right" or "below" (the 1920x1080 desktop only), the
# screen has room for a second monitor there, which e2e_add_second_monitor turns on once the server
# runs: two outputs of 1920x1080, DUMMY0 at 0,0 and DUMMY1 beside or below it. Sets E2E_XVFB_PID (the X server's id, whichever server it is); its
# log goes to WORK/xvfb.log, the server's own log to WORK/xorg.log.
e2e_start_xorg_dummy() {
    [ "$(id -u)" -eq 0 ] || fail "Xorg with the dummy driver must be started as root"
    command -v Xorg >/dev/null || fail "no Xorg (packages xserver-xorg-core, xserver-xorg-video-dummy)"
    local ranges modelines modes virtual
    case ${E2E_XORG_DESKTOP:-1920x1080} in
    1920x1080)
        ranges='HorizSync 67.0 - 68.0
    VertRefresh 59.0 - 61.0'
        modelines='Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync'
        modes='"1920x1080"' virtual="1920 1080"
        ;;
    3840x2160)
        ranges='HorizSync 67.0 - 68.0
    VertRefresh 29.0 - 31.0'
        modelines='Modeline "3840x2160" 297.00 3840 4016 4104 4400 2160 2168 2178 2250 +hsync +vsync'
        modes='"3840x2160"' virtual="3840 2160"
        ;;
    1920x1080+800x600)
        ranges='HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0'
        modelines='Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync'
        modes='"1920x1080" "800x600"' virtual="1920 1080"
        ;;
    *) fail "E2E_XORG_DESKTOP: no such desktop: $E2E_XORG_DESKTOP" ;;
    esac
    case ${E2E_XORG_SECOND:-} in
    "") ;;
    right | below)
        [ "$virtual" = "1920 1080" ] && [ "$modes" = '"1920x1080"' ] ||
            fail "E2E_XORG_SECOND: a second monitor only beside the 1920x1080 desktop"
        if [ "$E2E_XORG_SECOND" = right ]; then virtual="3840 1080"; else virtual="1920 2160"; fi
        ;;
    *) fail "E2E_XORG_SECOND: no such place: $E2E_XORG_SECOND" ;;
    esac
    cat >"$WORK/xorg.conf" <<XORG
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    $ranges
    $modelines
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes $modes
        Virtual $virtual
    EndSubSection
EndSection
XORG
    # The Xorg command is a script that execs the server, so $! is the server's id.
    Xorg -displayfd 3 -config "$WORK/xorg.conf" -noreset -nolisten tcp -logfile "$WORK/xorg.log" \
        3>"$1" >"$WORK/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
}

# e2e_add_second_monitor: turns on the second output (DUMMY1, 1920x1080) right of or below DUMMY0,
# as E2E_XORG_SECOND says, and waits until RandR lists two monitors.
e2e_add_second_monitor() {
    local where=--right-of
    [ "$E2E_XORG_SECOND" = right ] || where=--below
    xrandr --addmode DUMMY1 1920x1080 || fail "no second output DUMMY1: $(xrandr --current 2>&1)"
    xrandr --output DUMMY1 --mode 1920x1080 "$where" DUMMY0 || fail "the second output did not turn on"
    wait_until 10 eval '[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ]' ||
        fail "not two monitors: $(xrandr --listmonitors)"
}

# ---------------------------------------------------------------------------------------------------
# A desktop: a window manager and the windows a test opens beside the game

DESKTOP_PIDS=()

# desktop_background COMMAND...: starts a program of the desktop in the background (its output to
# WORK/desktop.log), stopped at exit when stop_desktop_at_exit was called.
desktop_background() {
    "$@" >>"$WORK/desktop.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    echo "$!" >>"$WORK/.pids"
}

# desktop_window_manager [ARGS...]: starts openbox (with ARGS) as a program of the desktop and
# waits until it manages the screen.
desktop_window_manager() {
    desktop_background openbox --sm-disable "$@"
    wait_until 20 eval 'wmctrl -m >/dev/null 2>&1' || fail "openbox did not start"
}

# desktop_mutter: starts mutter (GNOME's window manager, on X) as a program of the desktop and waits
# until it manages the screen.
desktop_mutter() {
    desktop_background mutter --x11 --replace --sm-disable
    wait_until 30 eval 'wmctrl -m 2>/dev/null | grep -qi "^Name: .*mutter"' ||
        fail "mutter did not start: $(tail -n 5 "$WORK/desktop.log" | tr '\n' ' ')"
}

# desktop_size: sets DESKTOP_W and DESKTOP_H to the X screen's size in pixels.
desktop_size() {
    read -r DESKTOP_W DESKTOP_H < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
}

# desktop_window CLASS TIMEOUT COMMAND...: starts a program of the desktop (as desktop_background)
# and waits up to TIMEOUT seconds for a visible window of class CLASS; sets DESKTOP_WINDOW to it.
# A desktop program that shows nothing in that time (seen a few times in hundreds of runs, beside
# many other tests, with no cause found) is told of, with its process state, its output and the
# root's windows, then stopped and started once more: it is the stage of the test, not what the
# test is about. False when the second start shows nothing either.
desktop_window() {
    local class=$1 timeout=$2 attempt pid
    shift 2
    DESKTOP_WINDOW=
    for attempt in 1 2; do
        desktop_background "$@"
        pid=$!
        if wait_until "$timeout" eval '[ -n "$(xdotool search --onlyvisible --class "^$class\$" 2>/dev/null)" ]'; then
            DESKTOP_WINDOW=$(xdotool search --onlyvisible --class "^$class\$" | head -n 1)
            return 0
        fi
        note "no $class window $timeout s after start $attempt of $1: process $pid $(awk '{ print "state " $3 }' "/proc/$pid/stat" 2>/dev/null || echo gone), waiting in $(cat "/proc/$pid/wchan" 2>/dev/null || echo '?'); the desktop's output: $(tail -n 5 "$WORK/desktop.log" | tr '\n' ' '); windows: $(xwininfo -root -children 2>&1 | tail -n +7 | tr -s ' \n' ' ')"
        kill "$pid" 2>/dev/null || true
    done
    return 1
}

# stop_desktop: stops the desktop's programs and waits for them.
stop_desktop() {
    local pid
    for pid in "${DESKTOP_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${DESKTOP_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
}

# stop_desktop_at_exit: at exit the game first (its window would outlive its window manager for
# a moment), then the desktop, then the rest as e2e_cleanup does it, which takes the script's
# exit status from $?.
stop_desktop_at_exit() {
    trap 'status=$?; set +e; stop_game; stop_desktop; (exit "$status"); e2e_cleanup' EXIT
}

# ---------------------------------------------------------------------------------------------------
# The game process

# paced: true when this run plays at 60 frames per second (KELVO_E2E_PACED).
paced() { [ -n "${KELVO_E2E_PACED:-}" ]; }

# start_game [args...]: starts WORK/game/kelvo from its own folder, in the background, paced to
# 60 frames per second when KELVO_E2E_PACED is set. Sets GAME_PID. Output goes to WORK/game.out
# and WORK/game.err.
start_game() {
    [ -z "$GAME_PID" ] || fail "start_game: a game is already running (pid $GAME_PID)"
    GAME_STATUS=""
    if paced; then
        [ -f "${KELVO_FRAME_PACER:-}" ] || fail "KELVO_E2E_PACED is set but KELVO_FRAME_PACER is no file"
        (cd "$WORK/game" && LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$KELVO_FRAME_PACER" exec ./kelvo "$@") \
            >"$WORK/game.out" 2>"$WORK/game.err" &
    else
        (cd "$WORK/game" && exec ./kelvo "$@") >"$WORK/game.out" 2>"$WORK/game.err" &
    fi
    GAME_PID=$!
    echo "$GAME_PID" >>"$WORK/.pids"
}

# start_game_alone [args...]: start_game on a server that resets (E2E_XVFB_RESETS) as a player's
# plain Xvfb does, with no client of the harness connected while the game connects: only the
# game's own connections come and go then. Waits a second first (a reset the last client's
# leaving began is over by then), and returns once the game holds its X connection (a socket)
# or has ended, so that the harness's clients never race it.
# Every harness client must have ended before the call (none runs in the background).
start_game_alone() {
    [ -n "${E2E_XVFB_RESETS:-}" ] || fail "start_game_alone needs E2E_XVFB_RESETS"
    sleep 1
    start_game "$@"
    local i sockets
    for i in $(seq 1 600); do
        game_running || return 0
        # The game may end meanwhile, and find then fails: that is no failure of the harness.
        sockets=$({ find "/proc/$GAME_PID/fd" -lname 'socket:*' 2>/dev/null || true; } | wc -l)
        [ "$sockets" -lt 1 ] || return 0
        sleep 0.05
    done
    fail "the game held no X connection after 30 s"
}

# escape_until_ended TIMEOUT: presses Escape (one xdotool connection from press to release, so
# the game's leaving never makes a resetting server's last client the harness's) every 2 s
# until the game has ended; then as wait_game_exit. 1 on time-out.
escape_until_ended() {
    local timeout=$1 start=$SECONDS
    while game_running; do
        xdotool keydown Escape sleep "$HOLD_TIME" keyup Escape 2>/dev/null || true
        wait_game_exit 2 && return 0
        [ $((SECONDS - start)) -lt "$timeout" ] || return 1
    done
    wait_game_exit 1
}

# start_game_with_window [args...]: start_game, then fails the test unless the game's window
# appears within 60 s.
start_game_with_window() {
    start_game "$@"
    wait_for_window 60 >/dev/null || fail "no game window within 60 s"
}

# start_game_without_display [args...]: as start_game, with DISPLAY unset.
start_game_without_display() {
    [ -z "$GAME_PID" ] || fail "start_game: a game is already running (pid $GAME_PID)"
    GAME_STATUS=""
    (cd "$WORK/game" && unset DISPLAY && exec ./kelvo "$@") >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
    echo "$GAME_PID" >>"$WORK/.pids"
}

# game_running: true while the started game has not ended (a zombie counts as ended).
game_running() {
    [ -n "$GAME_PID" ] || return 1
    local state
    state=$(awk '{print $3}' "/proc/$GAME_PID/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != "Z" ]
}

# wait_game_exit TIMEOUT: waits up to TIMEOUT seconds for the game to end.
# Returns 0 and sets GAME_STATUS to its exit status when it ended, returns 1 on time-out.
# Call it directly (not in $(...)): only this shell can collect the status.
wait_game_exit() {
    local timeout=${1:-30} start=$SECONDS
    [ -n "$GAME_PID" ] || return 1
    while game_running; do
        if [ $((SECONDS - start)) -ge "$timeout" ]; then return 1; fi
        sleep 0.05
    done
    GAME_STATUS=0
    wait "$GAME_PID" 2>/dev/null || GAME_STATUS=$?
    GAME_PID=""
    return 0
}

# stop_game: ends the started game (TERM, then KILL after 5 s). Touches no other process.
stop_game() {
    [ -n "$GAME_PID" ] || return 0
    if game_running; then
        kill "$GAME_PID" 2>/dev/null || true
        local i
        for i in $(seq 1 50); do
            game_running || break
            sleep 0.1
        done
        game_running && kill -9 "$GAME_PID" 2>/dev/null
    fi
    wait "$GAME_PID" 2>/dev/null || true
    GAME_PID=""
}

# request_close: asks the game's window to close as a window manager's close button does (an X
# client message WM_DELETE_WINDOW), through the tool named by KELVO_SEND_CLOSE. Fails the test
# when the tool is missing or no window takes close requests.
request_close() {
    [ -x "${KELVO_SEND_CLOSE:-}" ] || fail "KELVO_SEND_CLOSE does not name the close-request tool"
    "$KELVO_SEND_CLOSE" >/dev/null || fail "no window takes a close request"
}

# cpu_ticks PID: the CPU time the process has used so far, user plus system, all its threads, in
# clock ticks (getconf CLK_TCK a second).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# The waiting screens' bounds, for the whole process (all its threads, the OpenGL renderer's
# too): at most WAITING_MAX_SHARE of one core over WAITING_SECONDS, and at most
# WAITING_MAX_OVER_REFERENCE of a core more than the bare reference (KELVO_IDLE_REFERENCE)
# costs waiting on the same display in the same run. What the machine makes any AllegroGL
# program pay (Allegro's event thread wakes every millisecond, whatever the program does)
# shows in the reference; the game adds its own looks at the mouse, and on GAME OVER the hum.
WAITING_SECONDS=5
WAITING_MAX_SHARE=0.06
WAITING_MAX_OVER_REFERENCE=0.03

# process_cpu PID SECONDS: measures PID's CPU time over the next SECONDS. Sets CPU_USED (seconds,
# all threads) and CPU_THREADS (ticks by thread over the time, as " name/id:ticks", threads that
# used none left out).
process_cpu() {
    local pid=$1 seconds=$2 before after t id used_t hz
    hz=$(getconf CLK_TCK)
    declare -A start_of
    for t in /proc/"$pid"/task/*; do
        id=$(basename "$t")
        start_of[$id]=$(cpu_ticks "$pid/task/$id" 2>/dev/null || echo 0)
    done
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    CPU_THREADS=""
    for t in /proc/"$pid"/task/*; do
        id=$(basename "$t")
        used_t=$(($(cpu_ticks "$pid/task/$id" 2>/dev/null || echo 0) - ${start_of[$id]:-0}))
        [ "$used_t" -gt 0 ] && CPU_THREADS+=" $(cat "$t/comm" 2>/dev/null)/$id:$used_t"
    done
    CPU_USED=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }')
}

# machine_state: the core count the process may use and the load, for the notes.
machine_state() { printf '%s cores, load %s' "$(nproc)" "$(cut -d ' ' -f 1 /proc/loadavg)"; }

# measure_idle_reference: runs the bare reference on the display, measures it over
# WAITING_SECONDS once its window is up, and ends it. Sets REFERENCE_CPU (seconds).
measure_idle_reference() {
    [ -x "${KELVO_IDLE_REFERENCE:-}" ] || fail "KELVO_IDLE_REFERENCE does not name the reference program"
    "$KELVO_IDLE_REFERENCE" >"$WORK/reference.out" 2>&1 &
    local pid=$! i
    echo "$pid" >>"$WORK/.pids"
    # Its visible window is AllegroGL's, named after the program; the title it sets goes to
    # Allegro's own window, which stays unmapped.
    for i in $(seq 1 300); do
        xdotool search --onlyvisible --name '^idle[ _]reference$' >/dev/null 2>&1 && break
        kill -0 "$pid" 2>/dev/null || fail "the idle reference ended: $(cat "$WORK/reference.out")"
        sleep 0.1
    done
    xdotool search --onlyvisible --name '^idle[ _]reference$' >/dev/null 2>&1 ||
        fail "the idle reference showed no window in 30 s"
    sleep 1
    process_cpu "$pid" "$WAITING_SECONDS"
    REFERENCE_CPU=$CPU_USED
    note "CPU of the bare AllegroGL reference waiting: $REFERENCE_CPU s over $WAITING_SECONDS s (ticks by thread:$CPU_THREADS; $(machine_state))"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# expect_waiting_cpu WHAT: the game's CPU over WAITING_SECONDS on a waiting screen (WHAT), left
# untouched, is within the bounds above (measure_idle_reference first; a reference above the
# share fails on its own, as the machine's); started with start_game_counting_swaps, it flips at most once
# meanwhile.
expect_waiting_cpu() {
    local max over before=0 after=0
    [ -n "${REFERENCE_CPU:-}" ] || fail "expect_waiting_cpu: no reference measured"
    [ -e "$WORK/swaps" ] && before=$(swaps)
    process_cpu "$GAME_PID" "$WAITING_SECONDS"
    [ -e "$WORK/swaps" ] && after=$(swaps)
    max=$(awk -v s="$WAITING_SECONDS" -v f="$WAITING_MAX_SHARE" 'BEGIN { printf "%.2f", s * f }')
    over=$(awk -v s="$WAITING_SECONDS" -v f="$WAITING_MAX_OVER_REFERENCE" 'BEGIN { printf "%.2f", s * f }')
    note "CPU $1: $CPU_USED s over $WAITING_SECONDS s, $((after - before)) flips (ticks by thread:$CPU_THREADS; $(machine_state); the reference $REFERENCE_CPU s)"
    [ $((after - before)) -le 1 ] ||
        fail "the game flipped $((after - before)) times in $WAITING_SECONDS s $1, untouched (at most once)"
    awk -v r="$REFERENCE_CPU" -v m="$max" 'BEGIN { exit !(r <= m) }' ||
        fail "the bare reference alone used $REFERENCE_CPU s of CPU in $WAITING_SECONDS s (at most $max): this machine cannot hold the bound now"
    awk -v u="$CPU_USED" -v m="$max" 'BEGIN { exit !(u <= m) }' ||
        fail "the game used $CPU_USED s of CPU in $WAITING_SECONDS s $1 (at most $max)"
    awk -v u="$CPU_USED" -v r="$REFERENCE_CPU" -v m="$over" 'BEGIN { exit !(u - r <= m) }' ||
        fail "the game used $CPU_USED s of CPU in $WAITING_SECONDS s $1, more than $over s above the bare reference's $REFERENCE_CPU s"
}

# start_game_counting_swaps [args...]: start_game with the swap counter preloaded; swaps reads it.
start_game_counting_swaps() {
    [ -f "${KELVO_SWAP_COUNTER:-}" ] || fail "KELVO_SWAP_COUNTER is no file"
    : >"$WORK/swaps"
    LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$KELVO_SWAP_COUNTER" KELVO_SWAP_COUNT="$WORK/swaps" start_game "$@"
}

# swaps: the game's flips so far.
swaps() {
    local n
    n=$(od -An -t u8 -N8 "$WORK/swaps" 2>/dev/null | tr -d ' ')
    echo "${n:-0}"
}

# expect_flip_within MS WHAT COMMAND...: runs COMMAND (which uncovers the window, say) and
# expects a flip of the game within MS milliseconds of its end.
expect_flip_within() {
    local flip_ms=$1 flip_what=$2 flip_before flip_start flip_now
    shift 2
    flip_before=$(swaps)
    "$@"
    flip_start=$(date +%s%N)
    while :; do
        flip_now=$(date +%s%N)
        if [ "$(swaps)" -gt "$flip_before" ]; then
            note "flip $(((flip_now - flip_start) / 1000000)) ms after $flip_what"
            return 0
        fi
        [ $(((flip_now - flip_start) / 1000000)) -lt "$flip_ms" ] || break
        sleep 0.005
    done
    fail "no flip within $flip_ms ms after $flip_what"
}

# wait_for_window [TIMEOUT]: waits until a new visible window is mapped (the game's).
# Prints its id. Returns 1 on time-out or when the game ended first.
wait_for_window() {
    local timeout=${1:-30} start=$SECONDS w
    while [ $((SECONDS - start)) -lt "$timeout" ]; do
        for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            if ! grep -qx "$w" <<<"$E2E_BASE_WINDOWS"; then
                echo "$w"
                return 0
            fi
        done
        game_running || return 1
        sleep 0.1
    done
    return 1
}

# wait_until TIMEOUT COMMAND...: runs COMMAND every 0.1 s until it succeeds; 1 on time-out.
wait_until() {
    local timeout=$1 start=$SECONDS
    shift
    while [ $((SECONDS - start)) -lt "$timeout" ]; do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    "$@"
}

# is_whole_png FILE: FILE reads as a PNG of the game's screen size. The game rewrites its
# screenshot on every frame while F12 is held and for as long as it has not yet seen the key go
# up, so a reader can meet a file half written; poll this until it holds.
is_whole_png() {
    [ "$(identify -format '%m %wx%h' "$1" 2>/dev/null)" = "PNG ${SCREEN_W}x${SCREEN_H}" ]
}

# message_count: how many message boxes the game has opened since the last clear_messages.
message_count() { wc -l <"$WORK/messages.calls" | tr -d ' '; }

# clear_messages: forgets the recorded message boxes.
clear_messages() { : >"$WORK/messages.txt" && : >"$WORK/messages.calls"; }

# ---------------------------------------------------------------------------------------------------
# Input, as a person gives it: presses are held about 150 ms (the game samples input in the background
# and can miss a press released at once).

HOLD_TIME=0.15

move_mouse() { xdotool mousemove "$(frame_to_screen_x "$1")" "$(frame_to_screen_y "$2")"; }

button_down() {
    xdotool mousedown "${1:-1}"
    E2E_HELD_BUTTONS+=("${1:-1}")
}

button_up() { xdotool mouseup "${1:-1}"; }

# hold_click [BUTTON]: press, hold 150 ms, release (1 left, 2 middle, 3 right).
hold_click() {
    button_down "${1:-1}"
    sleep "$HOLD_TIME"
    button_up "${1:-1}"
}

key_down() {
    xdotool keydown "$1"
    E2E_HELD_KEYS+=("$1")
}

key_up() { xdotool keyup "$1"; }

# press_key KEY: press, hold 150 ms, release (xdotool key names: Escape, F5, F12, KP_6 ...).
press_key() {
    key_down "$1"
    sleep "$HOLD_TIME"
    key_up "$1"
}

# ---------------------------------------------------------------------------------------------------
# Screen captures and pixels

# capture FILE: the game's frame as the screen shows it, as an 800 x 600 PNG (the whole screen
# where the box is the screen).
capture() {
    if frame_is_screen; then
        import -window root "$1"
    else
        import -window root "$WORK/.root.png" && frame_of "$WORK/.root.png" "$1"
    fi
}

# ---------------------------------------------------------------------------------------------------
# The frame's box on the screen

# learn_frame_box WINDOW: sets FRAME_X, FRAME_Y, FRAME_W, FRAME_H from the game's window as it is
# now, by the kit's own rule (KELVO_FRAME_BOX). Call it again after the window changes size.
learn_frame_box() {
    [ -x "${KELVO_FRAME_BOX:-}" ] || fail "KELVO_FRAME_BOX does not name the frame-box tool"
    local box
    box=$("$KELVO_FRAME_BOX" "$1" "$SCREEN_W" "$SCREEN_H") || fail "no frame box for window $1"
    read -r FRAME_X FRAME_Y FRAME_W FRAME_H <<<"$box"
}

# frame_is_screen: the frame is shown unscaled at the screen's top-left corner, as on an 800 x 600
# Xvfb: screen pixels are frame pixels.
frame_is_screen() { [ "$FRAME_X$FRAME_Y" = 00 ] && [ "$FRAME_W" = "$SCREEN_W" ] && [ "$FRAME_H" = "$SCREEN_H" ]; }

# frame_to_screen_x FX / frame_to_screen_y FY: the screen pixel at the centre of that frame
# pixel (the game maps the pointer back through the same box, Frame::WindowToFrame).
frame_to_screen_x() { echo $((FRAME_X + (2 * $1 + 1) * FRAME_W / (2 * SCREEN_W))); }
frame_to_screen_y() { echo $((FRAME_Y + (2 * $1 + 1) * FRAME_H / (2 * SCREEN_H))); }

# frame_to_screen_rect X Y W H: prints "x y w h" on the screen of that rectangle of the frame.
frame_to_screen_rect() {
    local x0=$((FRAME_X + $1 * FRAME_W / SCREEN_W)) y0=$((FRAME_Y + $2 * FRAME_H / SCREEN_H))
    local x1=$((FRAME_X + ($1 + $3) * FRAME_W / SCREEN_W)) y1=$((FRAME_Y + ($2 + $4) * FRAME_H / SCREEN_H))
    echo "$x0 $y0 $((x1 - x0)) $((y1 - y0))"
}

# frame_of SCREEN_PICTURE OUT: the frame's box cut from a picture of the screen and brought back to
# 800 x 600, one screen pixel per frame pixel (the one at its centre): lines and colours stay as
# sharp as the screen shows them, which the readers below need.
frame_of() {
    convert "$1" -crop "${FRAME_W}x${FRAME_H}+$FRAME_X+$FRAME_Y" +repage -sample "${SCREEN_W}x${SCREEN_H}!" "$2"
}

# pixel_at FILE X Y: prints "r g b" (0-255).
pixel_at() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 -colorspace sRGB txt:- |
        awk 'NR > 1 { s = $2; gsub(/[()]/, "", s); n = split(s, c, ","); if (n < 3) { c[2] = c[1]; c[3] = c[1] }
                      print c[1], c[2], c[3]; exit }'
}

# region_pixels FILE X Y W H: prints "x y r g b" for every pixel of the region (screen coordinates).
region_pixels() {
    convert "$1" -crop "${4}x${5}+$2+$3" +repage -depth 8 -colorspace sRGB txt:- |
        awk -v ox="$2" -v oy="$3" 'NR > 1 { split($1, p, "[,:]"); s = $2; gsub(/[()]/, "", s);
                                     n = split(s, c, ","); if (n < 3) { c[2] = c[1]; c[3] = c[1] }
                                     print p[1] + ox, p[2] + oy, c[1], c[2], c[3] }'
}

# count_color_in_region FILE X Y W H R G B [TOL]: how many pixels of the region lie within TOL
# (default 40) of colour (R, G, B) in every channel.
count_color_in_region() {
    local tol=${9:-40}
    region_pixels "$1" "$2" "$3" "$4" "$5" |
        awk -v r="$6" -v g="$7" -v b="$8" -v t="$tol" '
            function ab(v) { return v < 0 ? -v : v }
            ab($3 - r) <= t && ab($4 - g) <= t && ab($5 - b) <= t { n++ } END { print n + 0 }'
}

# count_bright_in_region FILE X Y W H [MIN]: pixels whose brightest channel is at least MIN (default 60).
count_bright_in_region() {
    local min=${6:-60}
    region_pixels "$1" "$2" "$3" "$4" "$5" |
        awk -v m="$min" '($3 >= m || $4 >= m || $5 >= m) { n++ } END { print n + 0 }'
}

# count_white_in_region FILE X Y W H [MIN]: pixels with all three channels at least MIN (default 170):
# the game's white text.
count_white_in_region() {
    local min=${6:-170}
    region_pixels "$1" "$2" "$3" "$4" "$5" |
        awk -v m="$min" '($3 >= m && $4 >= m && $5 >= m) { n++ } END { print n + 0 }'
}

# red_positions FILE X Y W H: prints the x (for a one-row region) or y (otherwise) of every pixel
# that is clearly red (the arena at levels 1 to 5): red high, green and blue low.
red_positions() {
    local axis=2
    [ "$5" = 1 ] && axis=1
    region_pixels "$1" "$2" "$3" "$4" "$5" |
        awk -v a="$axis" '($3 >= 120 && $4 <= 90 && $5 <= 90 && $3 >= 2 * $4 && $3 >= 2 * $5) { print (a == 1 ? $1 : $2) }'
}

# crop FILE X Y W H OUT: writes the region as its own picture.
crop() { convert "$1" -crop "${4}x${5}+$2+$3" +repage "$6"; }

# compare_images A B [FUZZ%]: prints how many pixels differ by more than FUZZ (default 0%).
# Both pictures must have the same size.
compare_images() {
    local out
    out=$(compare -metric AE -fuzz "${3:-0}%" "$1" "$2" null: 2>&1 >/dev/null) || true
    # compare prints the count on stderr (sometimes as a float: 1.2e+03).
    awk -v s="$out" 'BEGIN { split(s, f, " "); printf "%d\n", f[1] + 0 }'
}

# ---------------------------------------------------------------------------------------------------
# Reading the game's screen (camera at rest, level 1 to 5: the arena is red). See "The game's
# screen" at the top for the places read.

# title_box: prints "x y w h" of the title picture (WORK/game/images) as the game centres it.
title_box() {
    local bmp="$WORK/game/images/Kelvo_title2.bmp" w h
    w=$(identify -format '%w' "$bmp") && h=$(identify -format '%h' "$bmp") || return 1
    echo "$((SCREEN_W / 2 - w / 2)) $((SCREEN_H / 2 - h / 2)) $w $h"
}

# title_shown FILE: the title picture lies centred in the capture (at (80, 60) on 800 x 600),
# allowing small differences (under 1 % of its pixels off by more than 4 %; by more than 20 %
# where the frame is shown scaled: the filter's blend at the picture's sharpest edges, sampled
# back, is off by up to that much, about 1 pixel in 200 at 1.28 times).
title_shown() {
    local bmp="$WORK/game/images/Kelvo_title2.bmp" x y w h diff fuzz=4
    read -r x y w h <<<"$(title_box)" && [ -n "$h" ] || return 1
    frame_is_screen || fuzz=20
    crop "$1" "$x" "$y" "$w" "$h" "$WORK/.title_region.png"
    convert "$bmp" -alpha off "$WORK/.title_ref.png"
    diff=$(compare_images "$WORK/.title_region.png" "$WORK/.title_ref.png" "$fuzz")
    [ "$diff" -le $((w * h / 100)) ]
}

# near_top_red FILE: prints the x of each red pixel of the near face's top edge (row 75).
near_top_red() { red_positions "$1" "$NEAR_LEFT" "$NEAR_TOP" $((NEAR_RIGHT - NEAR_LEFT + 1)) 1; }

# arena_shown FILE: the near face's top edge is red over most of its length.
arena_shown() {
    local n
    n=$(near_top_red "$1" | wc -l)
    [ "$n" -ge $(((NEAR_RIGHT - NEAR_LEFT) * 5 / 6)) ]
}

# arena_shown_at_any_level FILE: the near face's top edge is drawn in one colour over most of its
# length and reaches both its corners, whatever colour the level gives the arena (red only up to
# level 5; keypad plus held raises the level several times a second). The title picture's rows
# are no one colour; a view panned sideways leaves a corner out.
arena_shown_at_any_level() {
    region_pixels "$1" "$NEAR_LEFT" "$NEAR_TOP" $((NEAR_RIGHT - NEAR_LEFT + 1)) 1 |
        awk -v need=$(((NEAR_RIGHT - NEAR_LEFT) * 5 / 6)) -v left="$NEAR_LEFT" -v right="$NEAR_RIGHT" '
            ($3 >= 60 || $4 >= 60 || $5 >= 60) {
                c = int($3 / 32) "," int($4 / 32) "," int($5 / 32)
                n[c]++
                if (!(c in lo) || $1 < lo[c]) lo[c] = $1
                if (!(c in hi) || $1 > hi[c]) hi[c] = $1
            }
            END { for (c in n) if (n[c] >= need && lo[c] <= left + 3 && hi[c] >= right - 3) exit 0; exit 1 }'
}

# depth_frame_top FILE: prints the screen y of the frame drawn at the ball's depth, read in column
# x = 300 strictly between the near face's top edge and the far face's (rows 78..201); prints
# nothing when that frame lies on the near or the far face (ball waiting, or at a face).
# With E2E_ARENA_ANY_LEVEL set (a test that leaves the level anywhere: keypad plus held), the
# frame is looked for in the arena's colour as the near face's top edge shows it (arena_color),
# not in the red of the first levels; the camera must be at rest.
depth_frame_top() {
    local rgb=""
    if [ -n "${E2E_ARENA_ANY_LEVEL:-}" ]; then
        rgb=$(arena_color "$1")
        [ -n "$rgb" ] || return 0
    fi
    if [ -n "$rgb" ]; then
        # shellcheck disable=SC2086 # rgb: three numbers
        shade_positions "$1" $rgb $((MID_X - 100)) $((NEAR_TOP + 3)) 1 $((FAR_TOP - NEAR_TOP - 6))
    else
        red_positions "$1" $((MID_X - 100)) $((NEAR_TOP + 3)) 1 $((FAR_TOP - NEAR_TOP - 6))
    fi | awk '{ s += $1; n++ } END { if (n) printf "%d\n", s / n }'
}

# arena_color FILE: "R G B", the colour the near face's top edge is drawn in (its brightest pixel
# of the one shade that covers most of it), or nothing when no shade does.
arena_color() {
    region_pixels "$1" "$NEAR_LEFT" "$NEAR_TOP" $((NEAR_RIGHT - NEAR_LEFT + 1)) 1 |
        awk -v need=$(((NEAR_RIGHT - NEAR_LEFT) * 5 / 6)) '
            { m = $3; if ($4 > m) m = $4; if ($5 > m) m = $5 }
            m >= 60 {
                c = int($3 / 32) "," int($4 / 32) "," int($5 / 32)
                n[c]++
                if (m > top[c]) { top[c] = m; rgb[c] = $3 " " $4 " " $5 }
            }
            END { for (c in n) if (n[c] >= need) { print rgb[c]; exit } }'
}

# shade_positions FILE R G B X Y W H: as red_positions (x for a row, H = 1; y otherwise), the
# pixels that are a shade of (R, G, B): that colour scaled by at least 0.47, within 40 in each
# channel (the smoothed lines of the arena at fractional positions).
shade_positions() {
    local axis=2
    [ "$8" = 1 ] && axis=1
    region_pixels "$1" "$5" "$6" "$7" "$8" |
        awk -v a="$axis" -v r="$2" -v g="$3" -v b="$4" '
            function abs(x) { return x < 0 ? -x : x }
            BEGIN { top = r; if (g > top) top = g; if (b > top) top = b }
            {
                m = $3; if ($4 > m) m = $4; if ($5 > m) m = $5
                k = top > 0 ? m / top : 0
                if (k >= 0.47 && abs($3 - k * r) <= 40 && abs($4 - k * g) <= 40 && abs($5 - k * b) <= 40)
                    print (a == 1 ? $1 : $2)
            }'
}

# life_slots FILE: prints how many life icons the HUD shows, counting slots from the left
# (icon i at x = LIFE_X + i * (icon width + LIFE_GAP), y = LIFE_Y: 36 + i * (w + 20), 26).
life_slots() {
    local icon="$WORK/game/images/life.bmp" w h i n=0 lit
    w=$(identify -format '%w' "$icon") && h=$(identify -format '%h' "$icon") || { echo 0; return; }
    # One slot past a new game's lives, so that an icon too many is seen.
    for ((i = 0; i <= START_LIVES; i++)); do
        lit=$(count_bright_in_region "$1" $((LIFE_X + i * (w + LIFE_GAP))) "$LIFE_Y" "$w" "$h" 40)
        [ "$lit" -ge $((w * h / 10)) ] || break
        n=$((n + 1))
    done
    echo "$n"
}

# ink_box FILE X Y W H: prints "left top right bottom" of the white (text) pixels in the region,
# all three channels above two thirds, or nothing when there are none. One ImageMagick call, so
# that a short-lived message is not missed on a busy machine.
ink_box() {
    convert "$1" -crop "${4}x${5}+$2+$3" +repage -channel RGB -threshold 66% +channel -separate \
        -evaluate-sequence min -format '%@' info: 2>/dev/null |
        awk -v ox="$2" -v oy="$3" -F '[x+]' '$1 > 0 && $2 > 0 {
            print ox + $3, oy + $4, ox + $3 + $1 - 1, oy + $4 + $2 - 1 }'
}

# text_centred BOX MIN_WIDTH SLACK: the ink box "left top right bottom" is at least MIN_WIDTH px
# wide and centred on the screen's middle column within SLACK px.
text_centred() {
    [ -n "$1" ] || return 1
    awk -v b="$1" -v m="$2" -v s="$3" -v mid="$MID_X" 'BEGIN { split(b, v, " ")
        w = v[3] - v[1]; c = (v[1] + v[3]) / 2; exit !(w >= m && c >= mid - s && c <= mid + s) }'
}

# message_box FILE: the ink box (see ink_box) of the region above the message's centre point.
message_box() { ink_box "$1" $((MID_X - 150)) $((MESSAGE_Y - 70)) 300 72; }

# message_shown FILE: "FOUL" or "POINT" stands above (400, 200): a line of white text wider than
# the ball (at most its picture's width, 55 px, across: it never passes for one) centred on x = 400.
message_shown() { text_centred "$(message_box "$1")" $((BALL_PX + 5)) 10; }

# game_over_shown FILE: the arena is gone and a line of white text stands above (400, 300).
game_over_shown() {
    local n
    n=$(near_top_red "$1" | wc -l)
    [ "$n" -eq 0 ] || return 1
    text_centred "$(ink_box "$1" $((MID_X - 200)) $((MID_Y - 70)) 400 72)" 150 10
}

# computer_paddle_box FILE: prints "left top right bottom" of the clearly blue pixels (the paddles'
# outlines, pure blue: blue high, red and green near nothing) within the far face's frame, or
# nothing. The arena's colour for levels 11 to 15 is a blue too, (0, 81, 173), drawn as pixels
# such as (0, 79, 170): green at least 0.25 wherever blue passes 0.55, so green stays under 0.15
# here, or the far frame itself would be taken for the paddle. Keep the player's paddle out of
# that part of the screen (in a corner, see park_paddle) when calling it.
computer_paddle_box() {
    local w=$((FAR_RIGHT - FAR_LEFT + 1)) h=$((FAR_BOTTOM - FAR_TOP + 1))
    convert "$1" -crop "${w}x${h}+$FAR_LEFT+$FAR_TOP" +repage -fx '(b > 0.55 && r < 0.15 && g < 0.15) ? 1 : 0' \
        -format '%@ %[fx:round(mean * w * h)]' info: 2>/dev/null |
        awk -v x="$FAR_LEFT" -v y="$FAR_TOP" -F '[x+ ]' '$1 > 0 && $2 > 0 && $5 > 0 {
            print x + $3, y + $4, x + $3 + $1 - 1, y + $4 + $2 - 1 }'
}

# computer_paddle_in_far_frame FILE: the computer's paddle is drawn whole within the far face's
# frame: one box of blue outline there, the size of a paddle at that depth (about 33 x 23).
computer_paddle_in_far_frame() {
    local box
    box=$(computer_paddle_box "$1")
    [ -n "$box" ] || return 1
    awk -v b="$box" 'BEGIN { split(b, v, " "); w = v[3] - v[1] + 1; h = v[4] - v[2] + 1
                             exit !(w >= 25 && w <= 42 && h >= 16 && h <= 30) }'
}

# shot_until TIMEOUT PREDICATE FILE: captures into FILE until PREDICATE FILE holds; 1 on time-out.
shot_until() {
    local timeout=$1 pred=$2 file=$3 start=$SECONDS
    while :; do
        capture "$file"
        if "$pred" "$file"; then return 0; fi
        [ $((SECONDS - start)) -lt "$timeout" ] || return 1
        game_running || return 1
        sleep 0.1
    done
}

# click_until TIMEOUT PREDICATE FILE: held left clicks, one every 3 s, until PREDICATE FILE holds
# for a capture in FILE; 1 on time-out. On a busy machine a frame can outlast a 150 ms press, so a
# press the game did not see is given again (the checks that matter never rest on the repeat).
click_until() {
    local timeout=$1 pred=$2 file=$3 start=$SECONDS
    while [ $((SECONDS - start)) -lt "$timeout" ]; do
        hold_click 1
        shot_until 3 "$pred" "$file" && return 0
        game_running || return 1
    done
    return 1
}

# leave_title [TIMEOUT]: waits for the title picture, clicks it away, waits for the arena.
leave_title() {
    local timeout=${1:-30}
    shot_until "$timeout" title_shown "$WORK/title.png" || fail "the title picture did not appear"
    click_until "$timeout" arena_shown "$WORK/arena.png" || fail "the arena did not appear after a left click"
}

# no_message FILE: neither "FOUL" nor "POINT" is shown.
no_message() { ! message_shown "$1"; }

# message_width FILE: prints the width in pixels of the message's white text (see message_shown).
message_width() {
    message_box "$1" | awk '{ print $3 - $1 }'
}

# ball_in_flight FILE: the frame at the ball's depth lies between the two faces.
ball_in_flight() { [ -n "$(depth_frame_top "$1")" ]; }

# serve_ball: brings the paddle (and the ball waiting on it) to the middle and serves with a held
# left click, clicking again if the ball has not left within 3 s. The game must be waiting for a
# serve, with no button down. Returns 1 when the ball never left.
serve_ball() {
    move_mouse "$MID_X" "$MID_Y"
    sleep 0.3
    click_until 12 ball_in_flight "$WORK/.serve.png"
}

# park_paddle N: moves the paddle to a corner of the arena, top-left for an even N, bottom-right
# for an odd one; the ball, served from the middle, comes back there only now and then.
park_paddle() {
    if [ $(($1 % 2)) -eq 0 ]; then move_mouse 5 5; else move_mouse $((SCREEN_W - 6)) $((SCREEN_H - 6)); fi
}

# wait_for_point TIMEOUT FILE LIVES: with the ball in play, captures into FILE until "FOUL" or
# "POINT" is shown. On a busy machine the message's 1.25 s can pass between two captures: a miss
# is then seen by the ball resting on the paddle again with fewer life icons than LIVES, or by
# GAME OVER, and FILE shows that, with no message. Returns 1 when no point ended within TIMEOUT s.
wait_for_point() {
    local start=$SECONDS resting=0
    while :; do
        capture "$2"
        message_shown "$2" && return 0
        if ball_in_flight "$2"; then resting=0; else resting=$((resting + 1)); fi
        if [ "$resting" -ge 2 ]; then
            [ "$(life_slots "$2")" -lt "$3" ] && return 0
            game_over_shown "$2" && return 0 # the last life's miss
        fi
        [ $((SECONDS - start)) -lt "$1" ] || return 1
        game_running || return 1
    done
}

# play_point N TIMEOUT FILE [hold]: serves, parks the paddle (see park_paddle N) and waits until
# the point ends (see wait_for_point), leaving that capture in FILE. With "hold", the left button
# is pressed just after the serve and kept down (button_up it), so that it is held through the
# pause. Returns 1 when no point ended within TIMEOUT s.
play_point() {
    local lives
    shot_until 20 no_message "$3" || return 1
    lives=$(life_slots "$3")
    serve_ball || return 1
    park_paddle "$1"
    # Held from the serve to the end of the point: a press in flight serves nothing, and a button
    # held through the pause is not a fresh click.
    [ "${4:-}" = hold ] && sleep 0.2 && button_down 1
    wait_for_point "$2" "$3" "$lives"
}

# play_to_game_over [MAX_POINTS]: from a game in play, serves and misses (the paddle waits in a
# corner) until the GAME OVER screen shows, which is left in WORK/game_over.png. Fails the test
# when it does not come within MAX_POINTS points (default 25).
play_to_game_over() {
    local max=${1:-25} point=0 start
    while :; do
        [ "$point" -lt "$max" ] || fail "no GAME OVER after $point points"
        shot_until 20 no_message "$WORK/between.png" || fail "a message stayed for 20 s"
        game_over_shown "$WORK/between.png" && break
        serve_ball || fail "the ball did not leave the paddle after held left clicks"
        park_paddle "$point"
        point=$((point + 1))
        # Either a point ends (a message) or the game is over.
        start=$SECONDS
        while [ $((SECONDS - start)) -lt 30 ]; do
            capture "$WORK/playing.png"
            message_shown "$WORK/playing.png" && break
            game_over_shown "$WORK/playing.png" && break
            sleep 0.1
        done
    done
    cp "$WORK/between.png" "$WORK/game_over.png"
}
