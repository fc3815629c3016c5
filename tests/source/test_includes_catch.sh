#!/usr/bin/env bash
# The include check catches what it is there for: on a copy of src/, each case below adds one
# include (or takes one away) and the check must fail naming it; the untouched copy passes.
#   test_includes_catch.sh <include check> <src folder>
set -euo pipefail
check=$1
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "file | line added at its top (or -line to take away) | what the check must say"
cases="
game/ball.cpp|#include \"../render/scene.h\"|game/ball.cpp includes render/scene.h
sound/sound_effects.cpp|#include \"../game/rules.h\"|sound/sound_effects.cpp includes game/rules.h
random/random.cpp|#include \"../sound/sound_effects.h\"|random/random.cpp includes sound/sound_effects.h
kit/canvas.cpp|#include \"../timing/clock.h\"|kit/canvas.cpp includes timing/clock.h
game/ball.cpp|#include \"../shell/globals.h\"|game/ball.cpp includes shell/globals.h
render/arena.cpp|#include \"../shell/globals.h\"|render/arena.cpp includes shell/globals.h
game/rules.cpp|-#include \"../shell/globals.h\"|game/rules.cpp no longer includes shell/globals.h
"

status=0
cp -r "$src" "$work/src"
if ! "$check" "$work/src" >/dev/null 2>"$work/err"; then
    echo "FAIL: the untouched sources do not pass: $(cat "$work/err")" >&2
    exit 1
fi
while IFS='|' read -r file line expected; do
    [ -n "$file" ] || continue
    rm -rf "$work/src" && cp -r "$src" "$work/src"
    if [ "${line:0:1}" = "-" ]; then
        grep -vxF "${line:1}" "$src/$file" >"$work/src/$file"
    else
        { echo "$line"; cat "$src/$file"; } >"$work/src/$file"
    fi
    if "$check" "$work/src" >/dev/null 2>"$work/err"; then
        echo "FAIL: passed with '$line' in $file" >&2
        status=1
    elif ! grep -qF "FAIL: $expected" "$work/err"; then
        echo "FAIL: '$line' in $file, but the check said: $(cat "$work/err")" >&2
        status=1
    fi
done <<<"$cases"
[ "$status" -eq 0 ] && echo "the include check fails on every include against the direction tried"
exit "$status"
