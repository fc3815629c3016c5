#!/usr/bin/env bash
# The docs name only code that is there. The map in docs/architecture.md ("Where each behaviour
# lives"): every file of a row exists, and every function and constant of the row (in backquotes
# in its last column) is found, as a whole word, in one of that row's files. And every file of
# the repository that README.md and docs/*.md name in backquotes exists.
#   test_code_map.sh <the repository's top folder>
set -uo pipefail
top=$1
map=docs/architecture.md heading='## Where each behaviour lives'
cd "$top" || exit 1
status=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    status=1
}
# The backquoted words of a piece of text, one a line.
# shellcheck disable=SC2016 # the backquotes are the pattern
quoted() { grep -o '`[^`]*`' <<<"$1" | tr -d '`'; }

# The map's rows: the table lines after the heading, up to the next heading, without the header
# and the line under it.
rows=$(awk -v heading="$heading" '
    $0 == heading { inside = 1; next }
    inside && /^## / { exit }
    inside && /^\|/ { if (++n > 2) print }' "$map")
[ -n "$rows" ] || fail "$map has no table under \"$heading\""

while IFS= read -r row; do
    [ -n "$row" ] || continue
    IFS='|' read -r _ behaviour files names _ <<<"$row"
    behaviour=$(sed 's/^ *//; s/ *$//' <<<"$behaviour")
    mapfile -t paths < <(quoted "$files")
    [ "${#paths[@]}" -gt 0 ] || fail "$map, row \"$behaviour\": no file in its second column"
    present=()
    for path in "${paths[@]}"; do
        if [ -f "$path" ]; then
            present+=("$path")
        else
            fail "$map, row \"$behaviour\": file $path does not exist"
        fi
    done
    [ "${#present[@]}" -gt 0 ] || continue
    while IFS= read -r name; do
        [ -n "$name" ] || continue
        name=${name%()}
        grep -qwF -- "$name" "${present[@]}" ||
            fail "$map, row \"$behaviour\": $name is in none of ${present[*]}"
    done < <(quoted "$names")
done <<<"$rows"

# The repository's files the docs name: those under its own top folders (patterns and
# placeholders such as test_*.sh or <name>.wav aside).
for doc in README.md docs/*.md; do
    while IFS= read -r path; do
        case $path in
        *'<'* | *'*'* | *' '*) continue ;;
        esac
        [ -e "$path" ] || fail "$doc names $path, which does not exist"
    done < <(quoted "$(cat "$doc")" | grep -E '^(src|tests|scripts|docs|data|packaging|tools|cmake)/' | sort -u)
done

[ "$status" = 0 ] && echo "ok: the map's files and names, and the files the docs name, exist"
exit "$status"
