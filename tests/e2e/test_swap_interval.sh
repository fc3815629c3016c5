#!/usr/bin/env bash
# Vertical sync asked for: with a driver that offers GLX_EXT_swap_control (a small library
# preloaded into the game stands in for it and records what is asked), the game asks for a swap
# interval of 1, once, and plays; with no swap extension offered it asks nothing and plays as
# fast as it draws, as before (the flips per second are printed, with the machine's load).
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
e2e_setup
[ -f "${KELVO_SWAP_RECORDER:-}" ] || fail "KELVO_SWAP_RECORDER is no file"
[ -f "${KELVO_SWAP_COUNTER:-}" ] || fail "KELVO_SWAP_COUNTER is no file"

# start_offering OFFER: the game with the recorder offering OFFER (EXT or none), its flips counted.
start_offering() {
    : >"$WORK/intervals"
    LD_PRELOAD="$KELVO_SWAP_RECORDER" KELVO_SWAP_OFFER=$1 KELVO_SWAP_INTERVAL_LOG="$WORK/intervals" \
        start_game_counting_swaps
    wait_for_window 60 >/dev/null || fail "no game window (offering $1)"
    leave_title 60
}

# flips_per_second SECONDS: the game's flips over that many seconds of play.
flips_per_second() {
    local before after
    before=$(swaps)
    sleep "$1"
    after=$(swaps)
    echo $(((after - before) / $1))
}

end_game() {
    press_key Escape
    wait_game_exit 20 || fail "the game did not end after Escape"
    [ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after Escape, expected 1"
}

note "GLX_EXT_swap_control offered: an interval of 1 asked"
start_offering EXT
rate=$(flips_per_second 2)
note "$rate flips per second ($(machine_state))"
[ "$(cat "$WORK/intervals")" = "EXT 1" ] || fail "the intervals asked: '$(tr '\n' ';' <"$WORK/intervals")', not one 'EXT 1'"
[ "$rate" -gt 0 ] || fail "the game does not flip"
end_game

note "no swap extension offered: nothing asked, the game flips as fast as it draws"
start_offering none
rate=$(flips_per_second 2)
note "$rate flips per second, uncapped ($(machine_state))"
[ ! -s "$WORK/intervals" ] || fail "an interval was asked with no extension offered: $(tr '\n' ';' <"$WORK/intervals")"
[ "$rate" -gt 0 ] || fail "the game does not flip"
arena_shown "$WORK/arena.png" || fail "the arena is not shown"
end_game
pass
