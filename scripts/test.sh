#!/usr/bin/env bash
# Installs what the tests need, builds Kelvo three ways and runs every test:
#   build/test   the game, unit tests, kit tests on Xvfb, end-to-end tests on Xvfb
#   build/asan   unit tests and the game with AddressSanitizer + UndefinedBehaviorSanitizer;
#                the fault and sound end-to-end tests run against that game too
#   build/tsan   the timer-thread, GAME OVER wait and sound-stream tests under ThreadSanitizer
# The end-to-end tests run side by side, each on its own X server, except those that measure time,
# CPU or sound (CTest label e2e_alone, see tests/CMakeLists.txt): they run last, one at a time, on
# a machine with nothing else running. The sanitizer builds overlap the first tests. Each stage's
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
    # A failure before the sanitizer builds were waited for leaves them running: stop them.
    if [ -n "$sanitizer_builds" ] && kill -0 "$sanitizer_builds" 2>/dev/null; then
        kill -- -"$sanitizer_builds" 2>/dev/null || true
    fi
    exit "$status"
}
sanitizer_builds=""
install_seconds=0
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

step "end-to-end tests that measure time, CPU or sound, one at a time (the sound one against the sanitized game too)"
ctest --test-dir "$top/build/test" -L e2e_alone --output-on-failure
ctest --test-dir "$top/build/asan" -L e2e_alone --output-on-failure

end_step
printf '\n=== all tests passed ===\n'
