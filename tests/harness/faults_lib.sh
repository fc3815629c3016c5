# Helpers for the fault, sound and long-play end-to-end tests. Source it after lib.sh:
#
#     source "$KELVO_HARNESS/lib.sh"
#     source "$KELVO_HARNESS/faults_lib.sh"
#
# It adds: damaging a data file, running a piece of a test as its own case (a failure ends the
# case, not the script), reading the game's standard error for crashes and sanitizer reports,
# marking moments in the captured sound stream and measuring windows of it with sox, and
# starting the game on a read-only folder.

# The sanitized build reports leaks inside the X, GL and Allegro libraries at exit; those are not
# ours and lsan.supp names them. Our own code stays fully checked.
export LSAN_OPTIONS="suppressions=$KELVO_HARNESS/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# with_game_env COMMAND...: runs COMMAND (start_game and the like) with what the game itself needs
# in its environment. For the sanitized game: Mesa and Allegro unload their modules (the software
# renderer, Allegro's ALSA driver) while the process ends, and a block that only such a module
# still pointed to is then reported as a leak from "<unknown module>", which no suppression can
# name. A small preloaded library keeps every module loaded, so that memory stays reachable.
FAULTS_PRELOAD=""
with_game_env() {
    if [ -z "$FAULTS_PRELOAD" ] && is_sanitized "$WORK/game/kelvo"; then
        local asan
        asan=$(ldd "$WORK/game/kelvo" | awk '/libasan/ { print $3; exit }')
        printf 'int dlclose(void* handle) { (void)handle; return 0; }\n' >"$WORK/keep_modules.c"
        ${CC:-cc} -shared -fPIC -o "$WORK/keep_modules.so" "$WORK/keep_modules.c" ||
            fail "cannot build the module-keeping library for the sanitized game"
        # The sanitizer's runtime must come first among the preloaded libraries.
        FAULTS_PRELOAD="$asan:$WORK/keep_modules.so"
    fi
    if [ -n "$FAULTS_PRELOAD" ]; then
        LD_PRELOAD="$FAULTS_PRELOAD" "$@"
    else
        "$@"
    fi
}

# ---------------------------------------------------------------------------------------------------
# Damaged data

# damage_file FILE HOW: missing | empty | half (truncated to half its size) | random (as many
# pseudo-random bytes as it had; the same bytes on every run for the same file name).
damage_file() {
    local file=$1 how=$2 size
    size=$(stat -c %s "$file")
    case $how in
    missing) rm -f "$file" ;;
    empty) : >"$file" ;;
    half) truncate -s $((size / 2)) "$file" ;;
    random)
        local seed
        seed=$(printf '%s' "$(basename "$file")" | cksum | cut -d ' ' -f 1)
        perl -e 'srand(shift); my $n = shift; print pack("C*", map { int rand 256 } 1 .. $n)' \
            "$seed" "$size" >"$file"
        ;;
    *) fail "damage_file: unknown damage '$how'" ;;
    esac
}

# ---------------------------------------------------------------------------------------------------
# Cases: a piece of a test whose `fail` ends only that piece.

# run_case NAME FUNCTION [ARGS...]: runs FUNCTION in a subshell with its own clean-up (input
# released, its game stopped). Prints one result line; returns the function's status.
FAILED_CASES=()
run_case() {
    local name=$1 start=$SECONDS rc
    shift
    set +e
    (
        set -e
        E2E_HELD_KEYS=()
        E2E_HELD_BUTTONS=()
        trap case_cleanup EXIT
        "$@"
    )
    rc=$?
    set -e
    if [ "$rc" -eq 0 ]; then
        note "case $name: ok ($((SECONDS - start)) s)"
    else
        note "case $name: FAILED ($((SECONDS - start)) s)"
        FAILED_CASES+=("$name")
    fi
    return 0
}

case_cleanup() {
    local status=$? k b
    set +e
    for k in "${E2E_HELD_KEYS[@]}"; do xdotool keyup "$k" 2>/dev/null; done
    for b in "${E2E_HELD_BUTTONS[@]}"; do xdotool mouseup "$b" 2>/dev/null; done
    stop_game
    exit "$status"
}

# finish_cases: passes when every case passed, otherwise fails naming them.
finish_cases() {
    [ "${#FAILED_CASES[@]}" -eq 0 ] || fail "${#FAILED_CASES[@]} case(s) failed: ${FAILED_CASES[*]}"
    pass
}

# ---------------------------------------------------------------------------------------------------
# How the game ended

# stderr_clean [FILE]: no crash or sanitizer report in the game's standard error (default
# WORK/game.err). Prints the offending lines otherwise.
stderr_clean() {
    local file=${1:-$WORK/game.err} found
    found=$(grep -E -n 'Segmentation|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:|SUMMARY: |Aborted|core dumped|terminate called|stack smashing' \
        "$file") || return 0
    head -n 20 <<<"$found"
    return 1
}

# expect_clean_exit STATUS TIMEOUT: the game ends within TIMEOUT seconds with STATUS and says
# nothing about a crash.
expect_clean_exit() {
    local want=$1 timeout=$2
    wait_game_exit "$timeout" || fail "the game did not end within $timeout s (hung?)"
    stderr_clean || fail "crash or sanitizer report in the game's standard error"
    [ "$GAME_STATUS" = "$want" ] || fail "exit status $GAME_STATUS, expected $want"
}

# quit_with_escape STATUS TIMEOUT: presses Escape (again every 3 s: a pass slower than the
# 150 ms hold can miss a press) until the game ends; then as expect_clean_exit.
quit_with_escape() {
    local want=$1 timeout=$2 start=$SECONDS
    while game_running && [ $((SECONDS - start)) -lt "$timeout" ]; do
        press_key Escape
        wait_until 3 eval '! game_running' || true
    done
    expect_clean_exit "$want" 5
}

# expect_alive WHAT: the game has not ended by itself (a crash would show here first).
expect_alive() {
    game_running || {
        wait_game_exit 1 || true
        stderr_clean || true
        fail "the game ended during play with status ${GAME_STATUS:-?}: $*"
    }
}

# ---------------------------------------------------------------------------------------------------
# Reaching play without relying on the title picture (it may be the damaged file)

# click_until_arena TIMEOUT: clicks, and again every 8 s, until the arena is drawn (a click during
# loading is not seen). The wait is long: a second click after the title has gone would serve.
# Captures into WORK/arena.png.
click_until_arena() {
    local timeout=$1 start=$SECONDS
    while [ $((SECONDS - start)) -lt "$timeout" ]; do
        game_running || return 1
        hold_click 1
        shot_until 8 arena_shown "$WORK/arena.png" && return 0
    done
    return 1
}

# lit_pixels FILE: how many pixels of the whole screen are not black (any channel above 24).
lit_pixels() { count_bright_in_region "$1" 0 0 "$SCREEN_W" "$SCREEN_H" 24; }

# diff_outside FILE_A FILE_B X Y W H: pixels that differ (fuzz 3 %) outside the given rectangle.
diff_outside() {
    local a=$1 b=$2 rect="$3,$4 $(($3 + $5 - 1)),$(($4 + $6 - 1))"
    convert "$a" -fill black -draw "rectangle $rect" "$WORK/.outside_a.png"
    convert "$b" -fill black -draw "rectangle $rect" "$WORK/.outside_b.png"
    compare_images "$WORK/.outside_a.png" "$WORK/.outside_b.png" 3
}

# diff_inside FILE_A FILE_B X Y W H: pixels that differ (fuzz 3 %) inside the given rectangle.
diff_inside() {
    crop "$1" "$3" "$4" "$5" "$6" "$WORK/.inside_a.png"
    crop "$2" "$3" "$4" "$5" "$6" "$WORK/.inside_b.png"
    compare_images "$WORK/.inside_a.png" "$WORK/.inside_b.png" 3
}

# ---------------------------------------------------------------------------------------------------
# The captured sound stream (WORK/capture.wav: the stream's rate, 2 channels, signed 16-bit, 44-byte
# header). The game writes it in real time, its queue (23 ms at the start, more if it grew) ahead
# of what would be heard, and ALSA's file plugin holds back up to the device's buffer (93 ms)
# before it writes: a moment of the test is marked by how much of the stream is in the file then.
# Everything before the mark was mixed before it; what the game plays at the mark lands about
# 0.1 s of stream after it.

CAPTURE_RATE=$STREAM_RATE # frames a second, the game's own (lib.sh)
CAPTURE_FRAME_BYTES=4
CAPTURE_HEADER_BYTES=44

# stream_mark: prints the stream position, in seconds, of what has been written so far.
stream_mark() {
    local size=0
    [ -f "$WORK/capture.wav" ] && size=$(stat -c %s "$WORK/capture.wav")
    awk -v s="$size" -v h="$CAPTURE_HEADER_BYTES" -v f="$CAPTURE_FRAME_BYTES" -v r="$CAPTURE_RATE" \
        'BEGIN { n = (s - h) / f; if (n < 0) n = 0; printf "%.4f\n", int(n) / r }'
}

# capture_as_wav OUT: the stream as a well-formed WAV (the header's lengths are only right once
# the game has closed its sound output; reading it raw avoids depending on that).
capture_as_wav() {
    tail -c +$((CAPTURE_HEADER_BYTES + 1)) "$WORK/capture.wav" |
        sox -t raw -r "$CAPTURE_RATE" -e signed -b 16 -c 2 - "$1"
}

# sound_stat WAV CHANNEL START LENGTH FIELD: one figure of `sox stat` for a window of one channel
# (1 left, 2 right; START and LENGTH in seconds). FIELD: "Maximum amplitude", "RMS amplitude"...
sound_stat() {
    local report
    report=$(sox "$1" -n remix "$2" trim "$3" "$4" stat 2>&1) || true
    awk -F: -v f="$5" '{ k = $1; gsub(/ +/, " ", k) } k == f { gsub(/ /, "", $2); print $2 + 0; exit }' <<<"$report"
}

# first_sound WAV FROM THRESHOLD: prints the time (s) of the first sample after FROM whose size
# is above THRESHOLD (fraction of full scale) in either channel; nothing when there is none.
first_sound() {
    local wav=$1 from=$2 thr=$3 found
    # awk stops at the first loud sample, which cuts the pipe short: that is no error.
    found=$(sox "$wav" -t raw -e signed -b 16 -c 2 - trim "$from" 2>/dev/null |
        od -An -v -td2 -w4 |
        awk -v t="$thr" -v from="$from" -v r="$CAPTURE_RATE" '
            { a = $1 < 0 ? -$1 : $1; b = $2 < 0 ? -$2 : $2
              if (a > t * 32768 || b > t * 32768) { printf "%.4f\n", from + (NR - 1) / r; exit } }') || true
    [ -z "$found" ] || echo "$found"
}

# ---------------------------------------------------------------------------------------------------
# Memory of a running process

vm_rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
map_count() { wc -l <"/proc/$1/maps" 2>/dev/null | tr -d ' '; }

# is_sanitized FILE: the executable carries AddressSanitizer.
is_sanitized() {
    local libs
    libs=$(ldd "$1" 2>/dev/null) || return 1
    grep -q libasan <<<"$libs"
}

# ---------------------------------------------------------------------------------------------------
# A busy machine

# start_busy_loops N: N shell loops that spin without end, one core's worth each; they are stopped
# by their pids when the test ends, or earlier by stop_busy_loops.
BUSY_PIDS=()
start_busy_loops() {
    local i
    for i in $(seq 1 "$1"); do
        sh -c ': busy-loop; while :; do :; done' &
        BUSY_PIDS+=($!)
        echo "$!" >>"$WORK/.pids"
    done
    E2E_CLEANUP_HOOKS+=(stop_busy_loops)
}

stop_busy_loops() {
    local pid
    for pid in "${BUSY_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    BUSY_PIDS=()
    return 0
}
