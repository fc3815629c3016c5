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
if [ "$status" -ne 0 ]; then
    # Most often a size the game shares with the pictures (serve_radius, the paddle's size) or
    # the generator itself changed on purpose: then data/ is what is out of date.
    echo "data/ no longer matches the asset generator. If the change was meant, remake every" >&2
    echo "asset with tools/make_assets.sh and commit data/ with it (see \"How to change things\"" >&2
    echo "in README.md); otherwise the generator or a size it reads changed by mistake." >&2
    exit "$status"
fi
echo "$(wc -l <<<"$made") files reproduced byte for byte"
