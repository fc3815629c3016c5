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
#   KELVO_E2E_KEEP   if set, a folder where every run copies its work folder (captures, logs, messages)
#                    on exit, as KELVO_E2E_KEEP/<script name>/; handy for looking at the captures
#
# What e2e_setup gives (all removed again at exit, whatever the outcome):
#   WORK             private temp folder
#   WORK/game        a copy of KELVO_GAME_DIR: damage it freely (remove fonts, make it read-only ...)
#   WORK/messages.txt    every message box the game opened: one line per box, its arguments joined by
#                        spaces (the recorder named xmessage answers OK, status 101, at once)
#   WORK/home/.asoundrc  ALSA output into WORK/capture.wav (signed 16-bit, 44.1 kHz, stereo); HOME points here
#   WORK/game.out, WORK/game.err   standard output and error of the last game started
#   DISPLAY          a fresh Xvfb, 800x600x24, its own free display number
#
# Conventions: `note MSG` says what is checked next, `fail MSG` stops the test with status 1,
# `pass` ends it with status 0. All coordinates are screen pixels, origin top-left.

# ---------------------------------------------------------------------------------------------------
# Set-up and clean-up

E2E_XVFB_PID=""
GAME_PID=""
GAME_STATUS=""
E2E_HELD_KEYS=()
E2E_HELD_BUTTONS=()

note() { printf '[%s] %s\n' "$(basename "$0" .sh)" "$*"; }

fail() {
    printf '[%s] FAIL: %s\n' "$(basename "$0" .sh)" "$*" >&2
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

e2e_setup() {
    [ -n "${KELVO_GAME_DIR:-}" ] || fail "KELVO_GAME_DIR is not set"
    [ -x "$KELVO_GAME_DIR/kelvo" ] || fail "no game at $KELVO_GAME_DIR/kelvo"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM

    # The game folder, copied so that tests may damage it.
    cp -a "$KELVO_GAME_DIR" "$WORK/game"

    # Message boxes: a recorder that answers OK at once.
    mkdir -p "$WORK/bin"
    cat >"$WORK/bin/xmessage" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$WORK/messages.txt"
exit 101
EOF
    chmod +x "$WORK/bin/xmessage"
    export PATH="$WORK/bin:$PATH"
    : >"$WORK/messages.txt"

    # Sound: ALSA plays into a file.
    mkdir -p "$WORK/home"
    cat >"$WORK/home/.asoundrc" <<EOF
pcm.!default { type plug; slave { pcm "capfile"; format S16_LE } }
pcm.capfile { type file; slave.pcm "null"; file "$WORK/capture.wav"; format "wav" }
EOF
    export HOME="$WORK/home"

    # A private X server on a free display number.
    local fdfile="$WORK/displayfd"
    : >"$fdfile"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$fdfile" >"$WORK/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    local i
    for i in $(seq 1 300); do
        if grep -q '^[0-9][0-9]*$' "$fdfile" 2>/dev/null; then break; fi
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
        sleep 0.1
    done
    grep -q '^[0-9][0-9]*$' "$fdfile" || fail "Xvfb gave no display number in 30 s"
    export DISPLAY=":$(head -n 1 "$fdfile")"
    unset XAUTHORITY
    # Windows that exist before the game starts (the game's window is a new one).
    E2E_BASE_WINDOWS=$(xdotool search --onlyvisible --name '' 2>/dev/null | sort || true)
    xdotool mousemove 400 300
    note "X server $DISPLAY, work folder $WORK"
}

# ---------------------------------------------------------------------------------------------------
# The game process

# start_game [args...]: starts WORK/game/kelvo from its own folder, in the background.
# Sets GAME_PID. Output goes to WORK/game.out and WORK/game.err.
start_game() {
    [ -z "$GAME_PID" ] || fail "start_game: a game is already running (pid $GAME_PID)"
    GAME_STATUS=""
    (cd "$WORK/game" && exec ./kelvo "$@") >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
}

# start_game_without_display [args...]: as start_game, with DISPLAY unset.
start_game_without_display() {
    [ -z "$GAME_PID" ] || fail "start_game: a game is already running (pid $GAME_PID)"
    GAME_STATUS=""
    (cd "$WORK/game" && unset DISPLAY && exec ./kelvo "$@") >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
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

# message_count: how many message boxes the game has opened so far.
message_count() { wc -l <"$WORK/messages.txt" | tr -d ' '; }

# ---------------------------------------------------------------------------------------------------
# Input, as a person gives it: presses are held about 150 ms (the game samples input in the background
# and can miss a press released at once).

HOLD_TIME=0.15

move_mouse() { xdotool mousemove "$1" "$2"; }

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

# capture FILE: the whole screen as a PNG.
capture() { import -window root "$1"; }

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
