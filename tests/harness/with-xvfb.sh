#!/bin/bash
# Runs a command on a private virtual X display of 800 x 600 x 24 (KELVO_XVFB_SCREEN, e.g.
# 1920x1080x24, for another size) and returns its status.
#   with-xvfb.sh CMD [ARGS...]
# Xvfb chooses a free display number itself (-displayfd); the server is stopped on any exit.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
fi

SCREEN_SIZE="${KELVO_XVFB_SCREEN:-800x600x24}"
START_TIMEOUT_S=20

workdir=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX") || exit 2
xvfb_pid=""

cleanup() {
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null
        for _ in $(seq 1 50); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb writes the display number to fd 3, which is a file here.
Xvfb -displayfd 3 -screen 0 "$SCREEN_SIZE" -nolisten tcp -noreset \
    3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!

display=""
for _ in $(seq 1 $((START_TIMEOUT_S * 10))); do
    if [ -s "$workdir/display" ]; then
        display=$(head -n 1 "$workdir/display" | tr -d '[:space:]')
        [ -n "$display" ] && break
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$display" ]; then
    echo "with-xvfb: Xvfb did not start" >&2
    cat "$workdir/xvfb.log" >&2
    exit 2
fi

DISPLAY=":$display" "$@"
status=$?
exit $status
