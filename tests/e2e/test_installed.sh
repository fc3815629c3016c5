#!/usr/bin/env bash
# The game as a player gets it from `cmake --install`: everything in its place under the prefix;
# the prefix read-only (as under /usr), the launcher started by its path from an unrelated
# folder. The window is named Kelvo, of class kelvo/Kelvo, with the installed icon; the title
# shows; the hum and the strikes are heard; the log, the screenshot (F12) and a renewed link to
# the sounds are in the per-user folder and nowhere else; Escape ends the game with status 1.
# XDG_DATA_HOME moves that folder; where none can be made, the game still starts, with sound.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup
source "$KELVO_HARNESS/install_lib.sh"

HUM_FLOOR_RMS=0.0002 # full scale fraction: the hum is above this in every window
STRIKE_OVER_HUM=3    # a strike peaks at least this many times above the hum

prefix=$WORK/prefix
game=$prefix/lib/games/kelvo
cmake --install "$KELVO_BUILD_DIR" --prefix "$prefix" >"$WORK/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -n 5 "$WORK/install.log")"
touch "$WORK/installed.stamp"

note "the files are in their places"
for f in games/kelvo lib/games/kelvo/kelvo; do
    [ -x "$prefix/$f" ] || fail "$f is not an executable"
done
for f in lib/games/kelvo/fonts/scifi2k2.ttf lib/games/kelvo/images/Kelvo_title2.bmp \
    "lib/games/kelvo/sounds/close return.wav" share/doc/kelvo/changelog.gz \
    lib/games/kelvo/icons/org.kelvo.Kelvo-48.png share/applications/org.kelvo.Kelvo.desktop \
    share/metainfo/org.kelvo.Kelvo.metainfo.xml share/man/man6/kelvo.6.gz \
    share/doc/kelvo/copyright share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/org.kelvo.Kelvo.png; do
    [ -s "$prefix/$f" ] || fail "$f is missing"
done

home_dir() { printf '%s/.local/share/kelvo' "$HOME"; }
mkdir -p "$WORK/elsewhere"
unset XDG_DATA_HOME

# A link left by an installation that has gone since: the launcher renews it.
mkdir -p "$(home_dir)"
ln -s /nonexistent/kelvo/sounds "$(home_dir)/sounds"

note "started through the launcher, read-only prefix, from an unrelated folder"
move_mouse "$MID_X" "$MID_Y"
start_launcher "$prefix/games/kelvo" "$WORK/elsewhere" "$prefix"
wid=$(wait_for_window 60) || fail "no game window"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"

note "the window's title, class and icon"
expect_window_identity "$wid" "$prefix/share/icons/hicolor"

note "the hum from the click on, strikes over it"
sleep 1
MARK_CLICK=$(stream_mark)
click_until 20 arena_shown "$WORK/arena.png" || fail "no arena after a click on the title"
sleep 1.5
MARK_HUM_END=$(stream_mark)
MARK_SERVE=$MARK_HUM_END
serve_ball || fail "the ball was not served"
sleep 3
expect_alive "during the rally"

note "F12 writes the screenshot into the per-user folder"
key_down F12
sleep 0.5
key_up F12
wait_until 10 test -s "$(home_dir)/screenshot.png" || fail "no screenshot.png in $(home_dir)"
wait_until 10 is_whole_png "$(home_dir)/screenshot.png" || fail "screenshot.png is not an 800x600 PNG"
quit_with_escape 1 30

wav="$WORK/stream.wav"
capture_as_wav "$wav"
hum_from=$(awk -v c="$MARK_CLICK" 'BEGIN { printf "%.4f", c + 0.5 }')
hum_len=$(awk -v a="$hum_from" -v b="$MARK_HUM_END" 'BEGIN { printf "%.4f", b - a }')
hum_rms=$(sound_stat "$wav" 1 "$hum_from" "$hum_len" "RMS amplitude")
hum_peak=$(sound_stat "$wav" 1 "$hum_from" "$hum_len" "Maximum amplitude")
note "hum from $hum_from s for $hum_len s: RMS $hum_rms, peak $hum_peak"
awk -v r="$hum_rms" -v m="$HUM_FLOOR_RMS" 'BEGIN { exit !(r >= m) }' ||
    fail "no hum after the click (RMS $hum_rms): the sounds were not found"
strike=$(first_sound "$wav" "$MARK_SERVE" "$(awk -v h="$hum_peak" -v k="$STRIKE_OVER_HUM" 'BEGIN { print h * k }')")
[ -n "$strike" ] || fail "no strike $STRIKE_OVER_HUM times louder than the hum after the serve"
note "a strike at $strike s (serve from $MARK_SERVE s)"

note "the per-user folder holds the log and a renewed link; nothing written anywhere else"
[ -f "$(home_dir)/program.log" ] || fail "no program.log in $(home_dir)"
[ "$(readlink "$(home_dir)/sounds")" = "$(readlink -f "$game/sounds")" ] ||
    fail "sounds links to '$(readlink "$(home_dir)/sounds")', not to the installed sounds"
[ -z "$(ls -A "$WORK/elsewhere")" ] || fail "files in the working folder: $(ls -A "$WORK/elsewhere")"
written=$(find "$prefix" -newer "$WORK/installed.stamp")
[ -z "$written" ] || fail "written into the installation: $written"

note "XDG_DATA_HOME moves the per-user folder"
mkdir -p "$WORK/xdg"
XDG_DATA_HOME="$WORK/xdg" start_launcher "$prefix/games/kelvo" "$WORK/elsewhere" "$prefix"
wait_for_window 60 >/dev/null || fail "no game window with XDG_DATA_HOME set"
quit_with_escape 1 30
[ -f "$WORK/xdg/kelvo/program.log" ] || fail "no program.log in \$XDG_DATA_HOME/kelvo"
[ -L "$WORK/xdg/kelvo/sounds" ] || fail "no sounds link in \$XDG_DATA_HOME/kelvo"

note "no per-user folder can be made: the game starts in its own folder, with its sounds"
: >"$WORK/not-a-folder"
rm -f "$WORK/capture.wav"
XDG_DATA_HOME="$WORK/not-a-folder" start_launcher "$prefix/games/kelvo" "$WORK/elsewhere" "$prefix"
wait_for_window 60 >/dev/null || fail "no game window without a per-user folder"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
MARK_CLICK=$(stream_mark)
click_until 20 arena_shown "$WORK/arena.png" || fail "no arena after a click on the title"
sleep 1.5
MARK_HUM_END=$(stream_mark)
quit_with_escape 1 30
grep -q "no per-user folder" "$WORK/game.err" || fail "the launcher did not say why: $(cat "$WORK/game.err")"
capture_as_wav "$wav"
hum_rms=$(sound_stat "$wav" 1 "$MARK_CLICK" "$(awk -v a="$MARK_CLICK" -v b="$MARK_HUM_END" 'BEGIN { print b - a }')" "RMS amplitude")
awk -v r="$hum_rms" -v m="$HUM_FLOOR_RMS" 'BEGIN { exit !(r >= m) }' ||
    fail "no hum from the game's own folder (RMS $hum_rms)"
[ -z "$(ls -A "$WORK/elsewhere")" ] || fail "files in the working folder: $(ls -A "$WORK/elsewhere")"
pass
