#!/usr/bin/env bash
# Full screen where OpenGL offers no framebuffer objects (as indirect GLX over ssh -X, OpenGL 1.4;
# stood in for by Mesa's version and extension overrides) on a 1024 x 768 screen: nothing is drawn
# off screen, so full screen works all the same: the window fills the screen, the title is shown
# in the frame's box, the arena after a click, and F12 writes an 800 x 600 screenshot (the box
# read back and brought to the frame's size) that shows the arena; Escape ends it with status 1.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
E2E_SCREEN="$((SCREEN_W + 224))x$((SCREEN_H + 168))x24"
e2e_setup

no_framebuffer_objects() {
    MESA_GL_VERSION_OVERRIDE=1.4 MESA_EXTENSION_OVERRIDE="-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object" \
        with_game_env start_game
    local win want="$((SCREEN_W + 224))x$((SCREEN_H + 168))"
    win=$(wait_for_window 60) || fail "no game window within 60 s"
    window_size() { xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
    wait_until 20 eval '[ "$(window_size)" = "$want" ]' ||
        fail "the window is $(window_size), not the screen's $want"
    learn_frame_box "$win"
    shot_until 30 title_shown "$WORK/title.png" || fail "the title did not appear in the frame's box"
    leave_title 60
    rm -f "$WORK/game/screenshot.png"
    press_key F12
    wait_until 10 is_whole_png "$WORK/game/screenshot.png" || fail "no 800 x 600 screenshot after F12"
    arena_shown "$WORK/game/screenshot.png" || fail "the screenshot does not show the arena"
    key_down Escape
    wait_game_exit 10 || fail "Escape did not end the game within 10 s"
    key_up Escape
    [ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape, expected 1"
    stderr_clean || fail "crash report in the game's standard error"
}

run_case "no framebuffer objects: full screen, and the screenshot" no_framebuffer_objects
finish_cases
