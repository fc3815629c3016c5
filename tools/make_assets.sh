#!/bin/sh
# Remakes everything in data/ but its README (the game's font and licence, the pictures, the
# sounds) with the asset generator in tools/make_assets/, built in the test build. Needs what
# scripts/install-deps.sh installs; the fonts it reads are beside the generator. Deterministic:
# the same bytes every run, as the test assets_reproduce checks.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/test" --target assets
