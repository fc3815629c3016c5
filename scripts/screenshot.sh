#!/usr/bin/env bash
# Makes docs/play.png, the README's picture of play: builds the game and the harness's
# helpers in build/test, starts the real game on a private Xvfb through the end-to-end
# harness, leaves the title, moves the paddle off the middle, serves, and captures the screen
# while the ball is on its way out. Needs what `scripts/install-deps.sh --test` installs.
#   scripts/screenshot.sh [OUT]   (default docs/play.png)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/docs/play.png}
case $out in /*) ;; *) out=$PWD/$out ;; esac

cmake -S "$top" -B "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/test" --target kelvo game_figures frame_box -j"$(nproc)" >/dev/null

export KELVO_GAME_DIR=$top/build/test/game KELVO_HARNESS=$top/tests/harness
export KELVO_GAME_FIGURES=$top/build/test/tests/game_figures KELVO_FRAME_BOX=$top/build/test/tests/frame_box
# shellcheck source=../tests/harness/lib.sh
source "$KELVO_HARNESS/lib.sh"
e2e_setup

start_game_with_window
leave_title
serve_ball || fail "the ball did not leave the paddle"
# The paddle follows the hand to the right and up while the ball flies out.
move_mouse $((MID_X + 120)) $((MID_Y - 60))
sleep 0.25
shot_until 10 ball_in_flight "$WORK/shot.png" || fail "no capture with the ball in flight"
mkdir -p "$(dirname "$out")"
cp "$WORK/shot.png" "$out"
note "wrote $out"
pass
