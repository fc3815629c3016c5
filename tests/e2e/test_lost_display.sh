#!/usr/bin/env bash
# The X server goes away, at every kind of moment, and the game goes too: each row starts its own
# X server (with openbox where the moment needs a window manager), brings a fresh game to the
# moment, waits the row's delay and ends the server with SIGKILL (it dies) or SIGTERM (a clean
# shutdown, as at logout). The game must end within 2 s with status 1, one line on standard
# error naming the display and nothing else after the signal, no core file, program.log as it
# was (F5's lines kept), and none of the run's processes left, checked by their ids (see
# tests/harness/lost_display_lib.sh, which tests/bench/lost_display.sh shares).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
source "$KELVO_HARNESS/lost_display_lib.sh"
e2e_setup

# server's signal | moment | delay from the moment's start (ms)
ROWS=(
    "KILL|title|300"
    "KILL|flight|200"
    "KILL|point|0"
    "KILL|focus|300"
    "KILL|game_over|300"
    "KILL|f11|50"
    "TERM|title|300"
    "TERM|flight|200"
    "TERM|point|0"
    "TERM|focus|300"
    "TERM|game_over|300"
    "TERM|f11|50"
)

row_case() {
    local line
    line=$(lost_display_run "$1" "$2" "$3") || fail "$line"
    note "$line"
}

for row in "${ROWS[@]}"; do
    IFS='|' read -r kill moment delay <<<"$row"
    run_case "SIG$kill to the X server, $moment, +$delay ms" row_case "$kill" "$moment" "$delay"
done
finish_cases
