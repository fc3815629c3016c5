#!/usr/bin/env bash
# Long play: game after game with scripted mouse movement, clicks, F5 and F12 held now and then,
# the player missing on purpose so that every game ends on the GAME OVER screen. The game must
# not crash, must write its log, and must not grow: resident memory at the end within 2 MB of its
# value after the first minute, and no more mapped regions than a few (a picture or texture made
# and lost per frame shows in both: on this software renderer textures live in process memory).
# KELVO_SOAK_SECONDS sets the length (default 180).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

SOAK_SECONDS=${KELVO_SOAK_SECONDS:-180}
SETTLE_SECONDS=60     # memory is compared with its value this long after play began
RSS_GROWTH_KB=2048    # allowed growth of resident memory after that
MAPS_GROWTH=8         # allowed growth of the count of mapped regions after that
[ "$SOAK_SECONDS" -gt "$SETTLE_SECONDS" ] || fail "KELVO_SOAK_SECONDS must exceed $SETTLE_SECONDS"

rm -f "$WORK/game/program.log" "$WORK/game/screenshot.png"
move_mouse "$MID_X" "$MID_Y"
# The allocator's thresholds fixed at their defaults: left to move, glibc serves a big block freed
# once (a frame's pixels, say) from the heap ever after and keeps the heap's top when it is freed
# again, so resident memory rose by 2-4 MB at some moment of the second minute in one soak of two
# and stayed, with nothing leaked. Fixed, a freed big block goes back at once: five soaks grew by
# 0-36 kB, so resident memory tells what the game holds.
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072 with_game_env start_game
wait_for_window 60 >/dev/null || fail "no window"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
click_until_arena 30 || fail "the arena was not drawn after clicks on the title"

pause_over() { ! message_shown "$1"; }

# rss_by_mapping FILE: each mapped region of a saved /proc/PID/smaps with its resident kB.
rss_by_mapping() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { split($1, range, "-"); key = range[1] " " ($6 == "" ? "[anon]" : $6) }
         /^Rss:/ { print key, $2 }' "$1"
}
# grown_mappings: the regions that grew most between the first minute and the end, for a failure.
grown_mappings() {
    awk 'NR == FNR { before[$1 " " $2] = $3; next }
         { d = $3 - before[$1 " " $2]; if (d > 64) printf "%s %s +%d kB; ", $2, $1, d }' \
        <(rss_by_mapping "$WORK/smaps.settled") <(rss_by_mapping "$WORK/smaps.end")
}

CORNERS=("5 5" "$((SCREEN_W - 5)) $((SCREEN_H - 5))" "$((SCREEN_W - 5)) 5" "5 $((SCREEN_H - 5))")
start=$SECONDS
round=0 games_over=0 serves=0 shots=0 log_holds=0
rss_settled="" maps_settled="" next_report=0
while [ $((SECONDS - start)) -lt "$SOAK_SECONDS" ]; do
    round=$((round + 1))
    expect_alive "in round $round"
    capture "$WORK/round.png"
    [ -z "${KELVO_SOAK_DEBUG:-}" ] || cp "$WORK/round.png" "$KELVO_SOAK_DEBUG/round$round.png"
    if game_over_shown "$WORK/round.png"; then
        games_over=$((games_over + 1))
        note "round $round: GAME OVER screen ($games_over so far); a click starts a new game"
        hold_click 1
        sleep 0.5
        continue
    fi

    # Serve from the middle, then leave for a corner: the return finds no paddle there.
    move_mouse "$MID_X" "$MID_Y"
    sleep 0.2
    hold_click 1
    serves=$((serves + 1))
    # shellcheck disable=SC2086
    move_mouse ${CORNERS[$((round % 4))]}
    if [ $((round % 3)) -eq 0 ]; then
        key_down F5
        sleep 0.5
        key_up F5
        log_holds=$((log_holds + 1))
    fi
    if [ $((round % 4)) -eq 1 ]; then
        key_down F12
        sleep 0.4
        key_up F12
        shots=$((shots + 1))
    fi
    # A sweep along the edge, as a player chasing the ball too late.
    for step in 1 2; do
        # shellcheck disable=SC2086
        move_mouse ${CORNERS[$(((round + step) % 4))]}
        sleep 0.6
    done
    # The miss: wait for "FOUL", then for the pause to end, so that the next click serves.
    shot_until 6 message_shown "$WORK/pause.png" || true
    shot_until 4 pause_over "$WORK/pause.png" || true

    if [ -z "$rss_settled" ] && [ $((SECONDS - start)) -ge "$SETTLE_SECONDS" ]; then
        rss_settled=$(vm_rss_kb "$GAME_PID")
        maps_settled=$(map_count "$GAME_PID")
        cat "/proc/$GAME_PID/smaps" >"$WORK/smaps.settled" 2>/dev/null || true
        next_report=$((SECONDS - start + SETTLE_SECONDS))
        note "after $((SECONDS - start)) s: resident $rss_settled kB, $maps_settled mapped regions"
    elif [ -n "$rss_settled" ] && [ $((SECONDS - start)) -ge "$next_report" ]; then
        next_report=$((next_report + SETTLE_SECONDS))
        note "after $((SECONDS - start)) s: resident $(vm_rss_kb "$GAME_PID") kB, $(map_count "$GAME_PID") mapped regions"
    fi
done
expect_alive "at the end"
rss_end=$(vm_rss_kb "$GAME_PID")
maps_end=$(map_count "$GAME_PID")
cat "/proc/$GAME_PID/smaps" >"$WORK/smaps.end" 2>/dev/null || true
note "after $((SECONDS - start)) s: resident $rss_end kB, $maps_end mapped regions"
note "$round rounds: $serves serves, $games_over GAME OVER screens, F12 held $shots times, F5 $log_holds times"

quit_with_escape 1 30

[ "$games_over" -ge 2 ] || fail "only $games_over GAME OVER screens were reached; the soak must run through several games"
[ -s "$WORK/game/program.log" ] || fail "program.log is missing or empty after F5 was held"
grep -q '^abs: ' "$WORK/game/program.log" || fail "program.log holds no debug line"
[ -s "$WORK/game/screenshot.png" ] || fail "F12 wrote no screenshot"

growth=$((rss_end - rss_settled))
maps_growth=$((maps_end - maps_settled))
note "growth after the first minute: $growth kB resident, $maps_growth mapped regions"
if is_sanitized "$WORK/game/kelvo"; then
    # The sanitizer holds freed memory back for a while and maps its own regions: its figures are
    # printed above but say nothing about the game.
    note "sanitized build: memory figures not judged"
else
    [ "$growth" -le "$RSS_GROWTH_KB" ] ||
        fail "resident memory grew by $growth kB after the first minute; grown most: $(grown_mappings)"
    [ "$maps_growth" -le "$MAPS_GROWTH" ] || fail "$maps_growth more mapped regions after the first minute"
fi
pass
