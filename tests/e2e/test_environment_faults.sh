#!/usr/bin/env bash
# A hostile machine: no display, no sound device, and a game folder (the executable's folder and
# the working directory) that cannot be written. The game never crashes; without a display it
# ends at once with status 255 and says why; otherwise it plays on and ends with status 1.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

# Nothing left over from an earlier run of the build's own copy may pass for output of this one.
rm -f "$WORK/game/program.log" "$WORK/game/screenshot.png"
mkdir -p "$WORK/home-no-config"

# Through the title and into a rally; F5 (log lines) and F12 (screenshots) held a moment.
play_a_little() {
    wait_for_window 60 >/dev/null || fail "no window"
    click_until_arena 30 || fail "the arena was not drawn after clicks on the title"
    hold_click 1
    key_down F5
    key_down F12
    sleep 1
    key_up F12
    key_up F5
    expect_alive "during the rally"
    capture "$WORK/rally.png"
    arena_shown "$WORK/rally.png" || fail "the arena is not drawn during the rally"
    quit_with_escape 1 30
}

# HOW: "unset" (no DISPLAY at all) or "unreachable" (a display no server answers on). Either
# way the start fails at once, with the message and, on the next line, the step that failed and
# the display it tried.
no_display_case() {
    local how=$1 expected
    if [ "$how" = unset ]; then
        with_game_env start_game_without_display
        expected="allegro_init (DISPLAY is not set)"
    else
        # Display numbers are handed out from 0 up: nothing listens this high.
        export DISPLAY=:65000
        with_game_env start_game
        expected='allegro_init (X display ":65000")'
    fi
    wait_game_exit 30 || fail "the game did not end without a display"
    stderr_clean || fail "crash or sanitizer report without a display"
    [ "$GAME_STATUS" = 255 ] || fail "status $GAME_STATUS without a display, expected 255 (139 or 134: a crash)"
    grep -qx 'Error during the program startup!' "$WORK/game.out" ||
        fail "the start-up message is not a line of its own on standard output: '$(cat "$WORK/game.out")'"
    local reason
    reason=$(grep -A1 -x 'Error during the program startup!' "$WORK/game.out" | sed -n 2p)
    [ "$reason" = "$expected" ] ||
        fail "the line after the start-up message is '$reason', expected '$expected'"
    ! ls "$WORK/game"/core* >/dev/null 2>&1 || fail "a core file was written"
}

# HOW: "no-config" (HOME without an .asoundrc: the machine's own ALSA set-up, which finds no card)
# or "no-card" (an .asoundrc whose default output is a card that does not exist).
no_sound_case() {
    local how=$1 home="$WORK/home-$1"
    mkdir -p "$home"
    if [ "$how" = no-card ]; then
        echo 'pcm.!default { type hw; card 7 }' >"$home/.asoundrc"
        echo 'ctl.!default { type hw; card 7 }' >>"$home/.asoundrc"
    fi
    rm -f "$WORK/capture.wav"
    clear_messages
    HOME="$home" AUDIODEV=/nonexistent with_game_env start_game
    play_a_little
    [ "$(message_count)" -eq 0 ] || fail "a message box without a sound device: $(cat "$WORK/messages.txt")"
    [ ! -e "$WORK/capture.wav" ] || fail "sound reached the capture file"
    # One line on the terminal: no sound, and why (ALSA's own complaints go through the game).
    [ "$(wc -l <"$WORK/game.err")" -eq 1 ] &&
        grep -q '^kelvo: no sound device: the game plays without sound (.\+)$' "$WORK/game.err" ||
        fail "expected one line saying the game plays without sound, got: $(head -n 20 "$WORK/game.err")"
}

# ALSA's file output, nothing asked of the stream: a normal exit prints nothing. Only a stream
# that grew or ran dry (a busy machine) tells its figures, and then they show it.
quiet_exit_case() {
    unset KELVO_SOUND_FIGURES
    with_game_env start_game
    play_a_little
    local line
    while IFS= read -r line; do
        case $line in
        "kelvo: sound stream: "*)
            ! grep -q 'grown 0 times, .*; 0 underruns after it settled, 0 while it settled' <<<"$line" ||
                grep -q 'the device failed' <<<"$line" ||
                fail "the stream's figures at a normal exit, nothing wrong in them: $line"
            ;;
        *) fail "on standard error at a normal exit: $line" ;;
        esac
    done <"$WORK/game.err"
}

# The game folder read-only. Root writes through file modes, so as root the folder is mounted
# read-only over itself in a private mount namespace (unshare); elsewhere the modes do it.
start_game_read_only() {
    GAME_STATUS=""
    if [ "$(id -u)" -ne 0 ]; then
        chmod -R a-w "$WORK/game"
        start_game
        return
    fi
    unshare -m true 2>/dev/null || fail "running as root, and unshare cannot make a private mount"
    # The directory is entered after the mount: a working directory taken before it would still
    # be the writable one underneath.
    # shellcheck disable=SC2016
    unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && cd "$1" && exec ./kelvo' \
        read-only "$WORK/game" >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
    echo "$GAME_PID" >>"$WORK/.pids"
}

read_only_case() {
    rm -f "$WORK/game/program.log" "$WORK/game/screenshot.png"
    HOME="$WORK/home-no-config" with_game_env start_game_read_only
    play_a_little
    [ ! -e "$WORK/game/program.log" ] || fail "program.log was written into a read-only folder"
    [ ! -e "$WORK/game/screenshot.png" ] || fail "screenshot.png was written into a read-only folder"
    [ "$(message_count)" -eq 0 ] || fail "a message box: $(cat "$WORK/messages.txt")"
    if [ "$(id -u)" -ne 0 ]; then chmod -R u+w "$WORK/game"; fi
}

# The probe itself: the same run on a writable folder does write both files.
writable_case() {
    rm -f "$WORK/game/program.log" "$WORK/game/screenshot.png"
    HOME="$WORK/home-no-config" with_game_env start_game
    play_a_little
    [ -e "$WORK/game/program.log" ] || fail "no program.log in a writable folder"
    [ -s "$WORK/game/screenshot.png" ] || fail "no screenshot.png in a writable folder"
}

run_case "no display" no_display_case unset
run_case "a display no server answers on" no_display_case unreachable
run_case "no sound: no ALSA configuration" no_sound_case no-config
run_case "no sound: ALSA pointing at a missing card" no_sound_case no-card
run_case "file output: nothing on standard error at a normal exit" quiet_exit_case
run_case "writable folder (the probe)" writable_case
run_case "read-only folder" read_only_case
finish_cases
