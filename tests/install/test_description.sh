#!/usr/bin/env bash
# The README tells what the game is in the words of the one description the manual page, the
# AppStream metadata and the package are made from: each of its paragraphs stands in the README
# as it is (line breaks and runs of spaces aside).
#   test_description.sh <packaging/description.txt> <README.md>
set -uo pipefail
description=$1 readme=$2
words() { tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; }
text=$(words <"$readme")
status=0 n=0
while IFS= read -r -d '' paragraph; do
    paragraph=$(words <<<"$paragraph")
    [ -n "$paragraph" ] || continue
    n=$((n + 1))
    if grep -qF -- "$paragraph" <<<"$text"; then
        echo "ok: paragraph $n"
    else
        printf 'FAIL: paragraph %s of %s is not in %s as it stands:\n%s\n' "$n" "$description" \
            "$readme" "$paragraph" >&2
        status=1
    fi
done < <(awk 'BEGIN { RS = ""; ORS = "\0" } { print }' "$description")
[ "$n" -gt 0 ] || { echo "FAIL: $description holds no paragraph" >&2; status=1; }
exit "$status"
