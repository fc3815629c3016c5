#!/bin/sh
# Remakes everything in data/: copies the game's font and its licence from the Debian package
# fonts-play, then builds and runs make_assets to draw the pictures and synthesise the sounds.
# Needs g++, FreeType (libfreetype-dev) and fonts-play. Deterministic: the same files each run.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"
play=/usr/share/fonts/truetype/play
game_face="$play/Play-Bold.ttf"

mkdir -p "$data/fonts" "$data/images" "$data/sounds"
cp "$game_face" "$data/fonts/scifi2k2.ttf"
cp /usr/share/doc/fonts-play/copyright "$data/fonts/LICENSE-Play.txt"

build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
g++ -std=c++17 -O2 -Wall -Wextra $(pkg-config --cflags freetype2) \
    "$here/make_assets.cpp" -o "$build/make_assets" $(pkg-config --libs freetype2)
"$build/make_assets" "$data" "$play/Play-Regular.ttf" "$play/Play-Bold.ttf"
