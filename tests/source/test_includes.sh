#!/usr/bin/env bash
# The modules depend one way: shell -> render -> game -> sound -> timing, kit and random at the
# bottom. Checks every project include under src/ against that, and that no header includes
# itself through others.
#   test_includes.sh <src folder>
set -euo pipefail
src=$(cd "$1" && pwd)

# The folders a file in each folder may include from (everything in them).
declare -A folders_below=(
    [shell]="render game sound timing kit random"
    [render]="game sound timing kit random"
    [game]="sound timing kit random"
    [sound]="timing kit random"
    [timing]="kit"
    [kit]=""
    [random]=""
)

# The few includes against the direction, each by the one file that needs it, with the reason:
# "file included". Any other file including the same header fails.
against_the_direction="
game/rules.cpp shell/globals.h
"
# rules.cpp: the F5 debug line goes to the log, which the shell opens first of all.

# Prints "includer included" for every project include, both relative to src.
includes() {
    local pairs
    pairs=$(cd "$src" && find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort |
        xargs awk '/^#include "/ {
            split($2, q, "\""); dir = FILENAME; sub(/\/[^\/]*$/, "", dir)
            print FILENAME, dir "/" q[2] }')
    [ -n "$pairs" ] || return 0
    paste -d ' ' <(cut -d ' ' -f 1 <<<"$pairs") \
        <(cut -d ' ' -f 2 <<<"$pairs" | (cd "$src" && xargs realpath -m --relative-to=.))
}

edges=$(includes)
[ -n "$edges" ] || { echo "FAIL: no include found under $src" >&2; exit 1; }
status=0
while read -r from to; do
    from_dir=${from%%/*}
    to_dir=${to%%/*}
    [ "$from_dir" = "$to_dir" ] && continue
    ok=0
    case " ${folders_below[$from_dir]-} " in *" $to_dir "*) ok=1 ;; esac
    case "$against_the_direction" in *$'\n'"$from $to"$'\n'*) ok=1 ;; esac
    if [ "$ok" -eq 0 ]; then
        echo "FAIL: $from includes $to" >&2
        status=1
    fi
done <<<"$edges"

# An exception no longer used is taken off the list, so that it names only what is there.
while read -r from to; do
    [ -n "$from" ] || continue
    if ! grep -qxF "$from $to" <<<"$edges"; then
        echo "FAIL: $from no longer includes $to: take it off the list" >&2
        status=1
    fi
done <<<"$against_the_direction"

# The shared globals header declares ahead instead of including the project.
if grep -q '^#include "' "$src/shell/globals.h"; then
    echo "FAIL: shell/globals.h includes project headers: $(grep '^#include "' "$src/shell/globals.h")" >&2
    status=1
fi

# No header cycle: from every header, follow header-to-header includes.
cycles=$(grep -E '\.h [^ ]+\.h$' <<<"$edges" | awk '
    { next_of[$1] = next_of[$1] " " $2; headers[$1] = 1 }
    END {
        for (start in headers) {
            delete seen; n = split(next_of[start], todo, " ")
            while (n > 0) {
                h = todo[n--]
                if (h == start) { print start; break }
                if (h in seen) continue
                seen[h] = 1
                m = split(next_of[h], more, " ")
                for (i = 1; i <= m; i++) todo[++n] = more[i]
            }
        }
    }' || true)
for h in $cycles; do
    echo "FAIL: $h includes itself through other headers" >&2
    status=1
done

[ "$status" -eq 0 ] && echo "$(wc -l <<<"$edges") includes point the right way, no header cycle"
exit "$status"
