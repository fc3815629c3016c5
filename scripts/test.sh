#!/usr/bin/env bash
# Installs what the tests need, builds Kelvo three ways and runs every test:
#   build/test   the game, unit tests, kit tests on Xvfb, end-to-end tests on Xvfb
#   build/asan   unit tests and the game with AddressSanitizer + UndefinedBehaviorSanitizer;
#                the fault and sound end-to-end tests run against that game too
#   build/tsan   the timer-thread, GAME OVER wait and sound-stream tests under ThreadSanitizer
# The end-to-end tests run side by side, each on its own X server, except those that measure time,
# CPU or sound (CTest label e2e_alone, see tests/CMakeLists.txt): they run last, with nothing
# else of the suite running, each on cores of its own (see run_measuring_tests). The sanitizer builds overlap the first tests. Each stage's
# time is printed at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# Stage times, printed at exit whatever the outcome.
stage_names=()
stage_seconds=()
stage_name="" stage_start=0 run_start=$SECONDS
step() {
    end_step
    stage_name=$*
    stage_start=$SECONDS
    printf '\n=== %s ===\n' "$*"
}
end_step() {
    if [ -n "$stage_name" ]; then
        stage_names+=("$stage_name")
        stage_seconds+=($((SECONDS - stage_start)))
    fi
    stage_name=""
}
print_times() {
    local status=$? i total=$((SECONDS - run_start))
    end_step
    printf '\n=== stage times (%s cores, load %s) ===\n' "$jobs" "$(cut -d' ' -f1-3 /proc/loadavg)"
    for i in "${!stage_names[@]}"; do
        printf '%7s  %s\n' "$(printf '%d:%02d' $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60)))" "${stage_names[i]}"
    done
    printf '%7s  %s\n' "$(printf '%d:%02d' $((total / 60)) $((total % 60)))" "in all, $(printf '%d:%02d' $(((total - install_seconds) / 60)) $(((total - install_seconds) % 60))) without the install"
    # The measuring tests still running after a failure or an interrupt: stop them.
    local pid
    for pid in "${measuring_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # A failure before the sanitizer builds were waited for leaves them running: stop them.
    if [ -n "$sanitizer_builds" ] && kill -0 "$sanitizer_builds" 2>/dev/null; then
        kill -- -"$sanitizer_builds" 2>/dev/null || true
    fi
    exit "$status"
}
sanitizer_builds=""
install_seconds=0

# The tests that measure time, CPU or sound (label e2e_alone, listed with the cores each needs in
# tests/CMakeLists.txt: E2E_ALONE, E2E_ALONE_CORES, E2E_ALONE_NEEDS), of both builds, the
# sanitized game's too. The sets of cores are chosen here and nowhere else.
#
# On a machine whose cores hold the largest set beside one of the smallest, and that lets us make
# cpusets (tests/harness/in_cpuset.sh --check), they run side by side, each in a cpuset of its
# own: the cores this script may use are one pool; a test starts, in the order below, as soon as
# as many cores as it needs are free, takes those, and hands them back when it ends. No core is
# in two sets at once, and everything a test starts (its X server, game, reference, sound
# server, recorder, busy loops, xdotool and captures) stays in its set, Mesa's CPU probe too,
# which a taskset mask would not hold. The order: the longest first by the build's record of
# earlier runs (CTest's cost data), then by their place in E2E_ALONE. Each test's output goes to
# build/measuring-logs/, and is printed when it fails.
#
# On a smaller machine (2 cores, say: `taskset -c 0,1`, where nproc says 2), or without cpusets,
# one at a time on every core, as plain ctest runs them.
measuring_pids=()
run_measuring_tests() {
    local dir list name need rank cost cores=() tests=() smallest=0 largest=0
    read -ra cores <<<"$(awk '/^Cpus_allowed_list:/ { n = split($2, r, ","); for (i = 1; i <= n; i++) {
        split(r[i], e, "-"); for (c = e[1]; c <= (e[2] == "" ? e[1] : e[2]); c++) printf "%d ", c } }' /proc/self/status)"
    for dir in build/test build/asan; do
        list="$top/$dir/tests/e2e_alone.txt"
        [ -f "$list" ] || { echo "no list of the measuring tests in $dir" >&2; return 1; }
        while read -r name need rank; do
            cost=$(awk -v n="$name" '$1 == n { print $3; exit }' "$top/$dir/Testing/Temporary/CTestCostData.txt" 2>/dev/null)
            tests+=("${cost:-0} $rank $dir $name $need")
            [ "$smallest" -gt 0 ] && [ "$smallest" -le "$need" ] || smallest=$need
            [ "$largest" -ge "$need" ] || largest=$need
        done <"$list"
    done
    if [ "${#cores[@]}" -lt $((largest + smallest)) ] || ! "$top/tests/harness/in_cpuset.sh" --check; then
        echo "${#cores[@]} cores (sets of $smallest to $largest wanted side by side), or no cpusets: one at a time"
        ctest --test-dir "$top/build/test" -L e2e_alone --output-on-failure
        ctest --test-dir "$top/build/asan" -L e2e_alone --output-on-failure
        return
    fi
    local logs="$top/build/measuring-logs" free=("${cores[@]}") pending=() rest=() failed=() job set pid
    local status longest=0 started=$SECONDS
    declare -A job_of cores_of start_of
    rm -rf "$logs" && mkdir -p "$logs"
    mapfile -t pending < <(printf '%s\n' "${tests[@]}" | sort -k1,1gr -k2,2n)
    echo "${#pending[@]} tests on ${#cores[@]} cores (${cores[*]}), each in a cpuset of its own; logs in $logs"
    while [ "${#pending[@]}" -gt 0 ] || [ "${#job_of[@]}" -gt 0 ]; do
        rest=()
        for job in "${pending[@]}"; do
            read -r cost rank dir name need <<<"$job"
            if [ "$need" -gt "${#free[@]}" ]; then
                rest+=("$job")
                continue
            fi
            set=("${free[@]:0:need}")
            free=("${free[@]:need}")
            list=$(IFS=,; echo "${set[*]}")
            "$top/tests/harness/in_cpuset.sh" "$list" \
                ctest --test-dir "$top/$dir" -R "^$name\$" --output-on-failure -V >"$logs/${dir#build/}-$name.log" 2>&1 &
            pid=$!
            measuring_pids+=("$pid")
            job_of[$pid]="$dir $name"
            cores_of[$pid]="${set[*]}"
            start_of[$pid]=$SECONDS
            printf '%4d s  started  %s (%s) on cores %s\n' $((SECONDS - started)) "$name" "${dir#build/}" "$list"
        done
        pending=("${rest[@]}")
        [ "${#job_of[@]}" -gt 0 ] || { echo "the measuring tests ${pending[*]} need more cores than there are" >&2; return 1; }
        status=0
        wait -n -p pid "${!job_of[@]}" || status=$?
        read -r dir name <<<"${job_of[$pid]}"
        [ $((SECONDS - start_of[$pid])) -le "$longest" ] || longest=$((SECONDS - start_of[$pid]))
        printf '%4d s  %-7s %s (%s) in %d s on cores %s\n' $((SECONDS - started)) \
            "$([ "$status" = 0 ] && echo passed || echo FAILED)" "$name" "${dir#build/}" \
            $((SECONDS - start_of[$pid])) "$(tr ' ' , <<<"${cores_of[$pid]}")"
        if [ "$status" != 0 ]; then
            cat "$logs/${dir#build/}-$name.log"
            failed+=("$name (${dir#build/})")
        fi
        read -ra set <<<"${cores_of[$pid]}"
        read -ra free <<<"$(printf '%s\n' "${free[@]}" "${set[@]}" | sort -n | tr '\n' ' ')"
        unset "job_of[$pid]" "cores_of[$pid]" "start_of[$pid]"
    done
    measuring_pids=()
    echo "the measuring tests took $((SECONDS - started)) s side by side, the longest $longest s"
    [ "${#failed[@]}" -eq 0 ] || { printf 'failed: %s\n' "${failed[@]}" >&2; return 1; }
}
trap print_times EXIT
trap 'exit 130' INT TERM # through print_times, which stops the background builds

step "install: the packages the tests need"
"$top/scripts/install-deps.sh" --test
install_seconds=$((SECONDS - stage_start))

step "build: game and tests"
cmake -S "$top" -B "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/test" -j"$jobs"

# The sanitizer builds, in the background at low priority: they take what the tests leave over.
sanitizer_log="$top/build/sanitizer-builds.log"
mkdir -p "$top/build"
set -m # its own process group, which print_times can stop
(
    set -e
    echo "--- build/asan"
    cmake -S "$top" -B "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON >/dev/null
    nice -n 15 cmake --build "$top/build/asan" -j"$jobs"
    echo "--- build/tsan"
    cmake -S "$top" -B "$top/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DKELVO_TSAN=ON >/dev/null
    nice -n 15 cmake --build "$top/build/tsan" --target unit_tests -j"$jobs"
) >"$sanitizer_log" 2>&1 &
sanitizer_builds=$!
set +m
sanitizer_builds_start=$SECONDS
echo "the sanitizer builds run in the background (log: $sanitizer_log)"

step "unit and kit tests, the asset generator's reproduction, the desktop files' checkers"
ctest --test-dir "$top/build/test" -L 'unit|kit|assets|install' --output-on-failure -j"$jobs"

step "end-to-end tests side by side"
ctest --test-dir "$top/build/test" -L e2e -LE e2e_alone --output-on-failure -j"$jobs"

step "build: the sanitizers (what is left of it)"
if ! wait "$sanitizer_builds"; then
    tail -n 60 "$sanitizer_log" >&2
    echo "a sanitizer build failed (log: $sanitizer_log)" >&2
    exit 1
fi
echo "the sanitizer builds took $((SECONDS - sanitizer_builds_start)) s in all, beside the tests"

step "unit tests under the sanitizers; faults, no display, no sound, read-only against the sanitized game"
ctest --test-dir "$top/build/asan" -L 'unit|e2e' -LE e2e_alone --output-on-failure -j"$jobs"

step "timer-thread, wait and sound-stream tests under the thread sanitizer"
# A filter that matches nothing passes without running a test (a suite renamed, say), so count
# what each of its patterns selects first and stop on one that selects none.
tsan_filter='FpsCounterTest.*:*/FpsRateChangeTest.*:*/TickThreadTest.*:GameOverScreen.*:SoundStreamTest.*:GrowingQueueTest.*:*/StallingDeviceTest.*:LostDeviceTest.*:*/FailedTryTest.*:*/SoundDriverTest.*'
IFS=: read -ra tsan_patterns <<<"$tsan_filter"
for pattern in "${tsan_patterns[@]}"; do
    selected=$("$top/build/tsan/tests/unit_tests" --gtest_list_tests --gtest_filter="$pattern" |
        grep -c '^  ' || true)
    if [ "$selected" -eq 0 ]; then
        echo "the thread-sanitizer filter pattern '$pattern' selects no test" >&2
        exit 1
    fi
    echo "$pattern: $selected tests"
done
TSAN_OPTIONS=halt_on_error=1 "$top/build/tsan/tests/unit_tests" --gtest_filter="$tsan_filter"

step "end-to-end tests that measure time, CPU or sound, each on cores of its own (the sound one against the sanitized game too)"
run_measuring_tests

end_step
printf '\n=== all tests passed ===\n'
