#!/usr/bin/env bash
# Installs what the tests need, builds Kelvo three ways and runs every test:
#   build/test   the game, unit tests, kit tests on Xvfb, end-to-end tests on Xvfb
#   build/asan   unit tests and the game with AddressSanitizer + UndefinedBehaviorSanitizer;
#                the fault and sound end-to-end tests run against that game too
#   build/tsan   the timer-thread, GAME OVER wait and sound-stream tests under ThreadSanitizer
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/install-deps.sh" --test

step() { printf '\n=== %s ===\n' "$*"; }

step "build: game and tests"
cmake -S "$top" -B "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/test" -j"$jobs"

step "unit and kit tests, the asset generator's reproduction, the desktop files' checkers"
ctest --test-dir "$top/build/test" -L 'unit|kit|assets|install' --output-on-failure -j"$jobs"

step "end-to-end tests"
ctest --test-dir "$top/build/test" -L e2e --output-on-failure

step "build: address and undefined-behaviour sanitizers"
cmake -S "$top" -B "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON >/dev/null
cmake --build "$top/build/asan" -j"$jobs"

step "unit tests under the sanitizers"
ctest --test-dir "$top/build/asan" -L unit --output-on-failure -j"$jobs"

step "faults, no display, no sound, read-only, sound capture: against the sanitized game"
for t in test_damaged_data test_environment_faults test_sound_capture; do
    KELVO_GAME_DIR="$top/build/asan/game" KELVO_HARNESS="$top/tests/harness" "$top/tests/e2e/$t.sh"
done

step "build: thread sanitizer"
cmake -S "$top" -B "$top/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DKELVO_TSAN=ON >/dev/null
cmake --build "$top/build/tsan" --target unit_tests -j"$jobs"

step "timer-thread, wait and sound-stream tests under the thread sanitizer"
# A filter that matches nothing passes without running a test (a suite renamed, say), so count
# what each of its patterns selects first and stop on one that selects none.
tsan_filter='FpsCounterTest.*:*/FpsRateChangeTest.*:*/TickThreadTest.*:GameOverScreen.*:SoundStreamTest.*:GrowingQueueTest.*:*/StallingDeviceTest.*:*/SoundDriverTest.*'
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

step "all tests passed"
