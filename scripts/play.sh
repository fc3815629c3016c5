#!/usr/bin/env bash
# Installs what Kelvo needs, builds it and starts it from the folder that holds the game and
# its data.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DKELVO_TESTS=OFF >/dev/null
cmake --build "$top/build/release" --target kelvo -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
Kelvo is built (build/release/game/kelvo), but there is no graphical display to open its
window on: DISPLAY is not set. Start it from a desktop session, or over SSH with X forwarding
(ssh -X), or on a virtual display:
    Xvfb :1 -screen 0 800x600x24 &  DISPLAY=:1 ./scripts/play.sh
MSG
    exit 1
fi

cd "$top/build/release/game"
exec ./kelvo
