#!/usr/bin/env bash
# The asset generator remakes data/ exactly: every file it writes equals the committed one byte
# for byte, and every committed file but the README is one it writes.
#   test_reproduce.sh <make_assets executable> <data folder>
set -euo pipefail

generator=$1
data=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-assets.XXXXXX")
trap 'rm -rf "$out"' EXIT

"$generator" "$out" >/dev/null

made=$(cd "$out" && find . -type f | sort)
committed=$(cd "$data" && find . -type f ! -name README.md | sort)
[ -n "$made" ] || { echo "FAIL: the generator wrote no file" >&2; exit 1; }

status=0
while IFS= read -r f; do
    if [ ! -f "$data/$f" ]; then
        echo "FAIL: $f is made but not committed" >&2
        status=1
    elif ! cmp -s "$out/$f" "$data/$f"; then
        echo "FAIL: $f differs from the committed file ($(cmp "$out/$f" "$data/$f" | head -1))" >&2
        status=1
    fi
done <<<"$made"
while IFS= read -r f; do
    [ -f "$out/$f" ] || { echo "FAIL: $f is committed but nothing makes it" >&2; status=1; }
done <<<"$committed"
[ "$status" -eq 0 ] && echo "$(wc -l <<<"$made") files reproduced byte for byte"
exit "$status"
