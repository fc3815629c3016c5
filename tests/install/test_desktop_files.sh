#!/usr/bin/env bash
# The menu entry, the AppStream metadata and the manual page pass their checkers without a
# single remark: desktop-file-validate, appstreamcli validate (no network), man --warnings.
#   test_desktop_files.sh <packaging folder of a build: the files as made and installed>
set -uo pipefail
dir=$1
status=0

# check WHAT COMMAND...: the command succeeds and prints nothing but what EXPECTED_NOISE matches.
EXPECTED_NOISE='^$'
check() {
    local what=$1 out rc
    shift
    out=$("$@" 2>&1)
    rc=$?
    out=$(grep -Ev "$EXPECTED_NOISE" <<<"$out")
    if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
        printf 'FAIL: %s (status %s):\n%s\n' "$what" "$rc" "$out" >&2
        status=1
    else
        echo "ok: $what"
    fi
}

check "menu entry" desktop-file-validate "$dir/org.kelvo.Kelvo.desktop"
# appstreamcli closes with a success line; anything else is a remark.
EXPECTED_NOISE='^$|^✔ Validation was successful'
check "AppStream metadata" appstreamcli validate --no-net "$dir/org.kelvo.Kelvo.metainfo.xml"
EXPECTED_NOISE='^$'
# The page goes to /dev/null; the warnings come on standard error.
manual_warnings() { MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null; }
check "manual page" manual_warnings "$dir/kelvo.6"
exit "$status"
