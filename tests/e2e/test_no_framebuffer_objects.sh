#!/usr/bin/env bash
# Full screen where OpenGL offers no framebuffer objects (as indirect GLX over ssh -X, OpenGL 1.4;
# stood in for by Mesa's version and extension overrides) on a 1024 x 768 screen: the game says so
# on standard error and plays in an 800 x 600 window drawn straight (the title at the top-left
# corner, as drawn); Escape ends it with status 1.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
E2E_SCREEN="$((SCREEN_W + 224))x$((SCREEN_H + 168))x24"
e2e_setup

no_framebuffer_objects() {
    MESA_GL_VERSION_OVERRIDE=1.4 MESA_EXTENSION_OVERRIDE="-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object" \
        with_game_env start_game
    local win
    win=$(wait_for_window 60) || fail "no game window within 60 s"
    shot_until 30 title_shown "$WORK/title.png" || fail "the title did not appear at the top-left corner, unscaled"
    local size
    size=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [ "$size" = "${SCREEN_W}x$SCREEN_H" ] || fail "the window is $size, not ${SCREEN_W}x$SCREEN_H"
    grep -q '^kelvo: OpenGL offers no framebuffer objects' "$WORK/game.err" ||
        fail "nothing on standard error about the missing framebuffer objects"
    key_down Escape
    wait_game_exit 10 || fail "Escape did not end the game within 10 s"
    key_up Escape
    [ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape, expected 1"
    stderr_clean || fail "crash report in the game's standard error"
}

run_case "no framebuffer objects: an 800 x 600 window" no_framebuffer_objects
finish_cases
