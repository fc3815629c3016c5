#!/usr/bin/env bash
# The modules depend one way: shell -> render -> game, and everything -> kit, timing, sound,
# random.
# Checks every project include under src/ against that, and that no header includes itself
# through others.
#   test_includes.sh <src folder>
set -euo pipefail
src=$(cd "$1" && pwd)

# What a file in each folder may include from the other folders (folder/ for all of it).
allowed_from() {
    case $1 in
    shell) echo "game/ render/ kit/ sound/ timing/" ;;
    # The waits end on a close request, one of the shell's quit flags.
    render) echo "game/ kit/ sound/ timing/ shell/globals.h" ;;
    # The rules write the log.
    game) echo "kit/ sound/ timing/ random/ shell/globals.h" ;;
    sound) echo "kit/ timing/ random/" ;;
    timing) echo "kit/" ;;
    kit | random) echo "" ;;
    *) echo "unknown" ;;
    esac
}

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
    for a in $(allowed_from "$from_dir"); do
        case $a in
        */) [ "$to_dir/" = "$a" ] && ok=1 ;;
        *) [ "$to" = "$a" ] && ok=1 ;;
        esac
    done
    if [ "$ok" -eq 0 ]; then
        echo "FAIL: $from includes $to" >&2
        status=1
    fi
done <<<"$edges"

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
