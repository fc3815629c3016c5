#!/usr/bin/env bash
# The modules depend one way: shell -> render -> game, and everything -> kit, timing, sound.
# Checks every project include under src/ against that, and that no header includes itself
# through others.
#   test_includes.sh <src folder>
set -euo pipefail
src=$(cd "$1" && pwd)

# What a file in each folder may include from the other folders (folder/ for all of it).
allowed_from() {
    case $1 in
    shell) echo "game/ render/ kit/ sound/ timing/" ;;
    # The game step ends with the arena colour, so the rules may reach the arena's header.
    render) echo "game/ kit/ sound/ timing/ shell/globals.h" ;;
    game) echo "kit/ sound/ timing/ render/arena.h shell/globals.h" ;;
    # The strikes' pitch is drawn from the game's random helpers.
    sound) echo "kit/ timing/ shell/globals.h game/random.h" ;;
    timing) echo "kit/" ;;
    kit) echo "" ;;
    *) echo "unknown" ;;
    esac
}

# Prints "includer included" for every project include, both relative to src.
includes() {
    local file dir inc target
    while IFS= read -r file; do
        dir=$(dirname "$file")
        while IFS= read -r inc; do
            target=$(realpath -m --relative-to="$src" "$src/$dir/$inc")
            echo "$file $target"
        done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$src/$file")
    done < <(cd "$src" && find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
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

# No header cycle: follow header-to-header includes from every header.
header_edges=$(grep -E '\.h [^ ]+\.h$' <<<"$edges" || true)
for start in $(cd "$src" && find . -name '*.h' | sed 's|^\./||'); do
    seen=" "
    todo="$start"
    while [ -n "$todo" ]; do
        next=""
        for h in $todo; do
            for t in $(awk -v h="$h" '$1 == h { print $2 }' <<<"$header_edges"); do
                if [ "$t" = "$start" ]; then
                    echo "FAIL: $start includes itself through $h" >&2
                    status=1
                    continue
                fi
                case $seen in *" $t "*) ;; *) seen="$seen$t " next="$next $t" ;; esac
            done
        done
        todo=$next
    done
done

[ "$status" -eq 0 ] && echo "$(wc -l <<<"$edges") includes point the right way, no header cycle"
exit "$status"
