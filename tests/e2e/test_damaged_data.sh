#!/usr/bin/env bash
# Every data file damaged in four ways (missing, empty, cut to half, random bytes), one run each:
# the game copes as a player would expect and never crashes or hangs.
#   font:    one message box, the title still shown and waited on, then status 1 without a frame
#            of play (F12 is held through the click, and no screenshot gets written);
#   picture: play goes on, only that picture is missing from the screen (the window's icon, which
#            is not on the screen, leaves it as it was);
#   sound:   play goes on; the hum and the serve sound are checked silent when they are the damage.
# KELVO_FAULTS_ONLY=<pattern> limits the run to the cases whose name ("file:damage") matches
# (grep -E), and fails when none does; tests/CMakeLists.txt splits the run into parts that way.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup

# Every data file the game reads: whatever lies in its data folders, the licence texts aside.
# Its kind is its folder's; the icons are pictures that are not on the screen.
DATA_FOLDERS=(fonts images icons sounds)
data_files() {
    (cd "$WORK/game" && find "${DATA_FOLDERS[@]}" -type f ! -name '*.txt' | LC_ALL=C sort)
}
kind_of() {
    case $1 in
    fonts/*) echo font ;;
    sounds/*) echo sound ;;
    *) echo picture ;;
    esac
}
# Pictures that are drawn on the waiting-ball screen, and where (x y w h); the title picture,
# which is the title screen itself. Any other picture must leave the play screen as it was.
# The life icons: a new game's row of them, and 16 pixels around it.
LIFE_W=$(identify -format '%w' "$WORK/game/images/life.bmp") || fail "cannot read the life icon's size"
LIFE_ROW_W=$((START_LIVES * (LIFE_W + LIFE_GAP) - LIFE_GAP))
declare -A DRAWN_AT=(
    [images/paddle.tga]="$((MID_X - 70)) $((MID_Y - 50)) 140 100"
    [images/ball.tga]="$((MID_X - 70)) $((MID_Y - 50)) 140 100"
    [images/life.bmp]="$((LIFE_X - 16)) $((LIFE_Y - 16)) $((LIFE_ROW_W + 32)) 60"
)
TITLE=images/Kelvo_title2.bmp
for f in "${!DRAWN_AT[@]}" "$TITLE"; do
    [ -f "$WORK/game/$f" ] || fail "$f is named here but is not in the game's data"
done
DAMAGES=(missing empty half random)

mkdir -p "$WORK/pristine"
(cd "$WORK/game" && cp -a "${DATA_FOLDERS[@]}" "$WORK/pristine/")
cp "$WORK/game/$TITLE" "$WORK/title_reference.bmp"

# The intact title picture where the game centres it, whatever the game folder holds now.
read -r TITLE_AT_X TITLE_AT_Y TITLE_W TITLE_H <<<"$(title_box)"
intact_title_shown() {
    local w=$TITLE_W h=$TITLE_H
    crop "$1" "$TITLE_AT_X" "$TITLE_AT_Y" "$w" "$h" "$WORK/.title_region.png"
    convert "$WORK/title_reference.bmp" -alpha off "$WORK/.title_ref.png"
    [ "$(compare_images "$WORK/.title_region.png" "$WORK/.title_ref.png" 4)" -le $((w * h / 100)) ]
}

# Stream windows of the hum alone and of the serve, from marks taken at the two clicks.
HUM_SECONDS=0.6   # the ball waits this long on the paddle (wall clock)
# Stream seconds after the serve click in which its sound must lie. The serve's sound lands about
# 0.1-0.2 s of stream after the mark (the game's queue and the file plugin's buffer); the computer
# returns the ball about 1.1 s after the serve (the arena's depth at 10.5 a frame; later when deeper) with a sound
# as loud, which the window must leave out, or a damaged serve sound could not be told from it.
SERVE_WINDOW=0.8
measure_sound() { # out: HUM_PEAK SERVE_PEAK
    local wav="$WORK/case.wav" hum_len
    capture_as_wav "$wav"
    hum_len=$(awk -v a="$MARK_TITLE" -v b="$MARK_SERVE" 'BEGIN { printf "%.4f", b - a }')
    HUM_PEAK=$(sound_stat "$wav" 1 "$MARK_TITLE" "$hum_len" "Maximum amplitude")
    SERVE_PEAK=$(sound_stat "$wav" 1 "$MARK_SERVE" "$SERVE_WINDOW" "Maximum amplitude")
}

# One run of play: title (checked by the caller's rule), click, the waiting ball captured, a serve,
# a moment of play, Escape.
play_once() {
    local kind=$1
    rm -f "$WORK/game/program.log" "$WORK/game/screenshot.png" "$WORK/capture.wav"
    clear_messages
    move_mouse "$MID_X" "$MID_Y"
    with_game_env start_game
    wait_for_window 60 >/dev/null || fail "no window"
    if [ "$kind" = title ]; then
        # No picture to wait for: give the start-up time, then the screen must still be black.
        sleep 1.5
        capture "$WORK/title.png"
        [ "$(lit_pixels "$WORK/title.png")" -eq 0 ] || fail "something drawn on the title screen"
    else
        shot_until 30 intact_title_shown "$WORK/title.png" || fail "the title picture did not appear"
    fi
    MARK_TITLE=$(stream_mark)
    click_until_arena 30 || fail "the arena was not drawn after clicks on the title"
    sleep "$HUM_SECONDS"
    capture "$WORK/waiting.png"
    expect_alive "after the title"
    MARK_SERVE=$(stream_mark)
    hold_click 1
    sleep 1
    expect_alive "during the rally"
    capture "$WORK/rally.png"
    arena_shown "$WORK/rally.png" || fail "the arena is not drawn during the rally"
    quit_with_escape 1 30
    [ "$(message_count)" -eq 0 ] || fail "unexpected message: $(cat "$WORK/messages.txt")"
    measure_sound
}

intact_case() {
    play_once picture
    cp "$WORK/waiting.png" "$WORK/waiting_intact.png"
    note "intact: hum peak $HUM_PEAK, serve peak $SERVE_PEAK (left channel)"
    awk -v h="$HUM_PEAK" -v s="$SERVE_PEAK" 'BEGIN { exit !(h > 0.005 && s > 1.5 * h) }' ||
        fail "intact data: expected a hum and a louder serve (hum $HUM_PEAK, serve $SERVE_PEAK)"
    echo "$HUM_PEAK" >"$WORK/intact_hum_peak"

    note "intact: F12 held in play writes a screenshot (the probe the font cases rely on)"
    rm -f "$WORK/game/screenshot.png"
    with_game_env start_game
    wait_for_window 60 >/dev/null || fail "no window"
    shot_until 30 intact_title_shown "$WORK/title.png" || fail "the title picture did not appear"
    key_down F12
    hold_click 1
    wait_until 10 test -s "$WORK/game/screenshot.png" || fail "F12 held in play wrote no screenshot"
    key_up F12
    quit_with_escape 1 30
}

font_case() {
    rm -f "$WORK/game/screenshot.png"
    clear_messages
    with_game_env start_game
    wait_for_window 60 >/dev/null || fail "no window"
    shot_until 30 intact_title_shown "$WORK/title.png" || fail "the title is not shown after a font failed"
    [ "$(message_count)" -eq 1 ] || fail "expected one message box, got: $(cat "$WORK/messages.txt")"
    grep -qF 'ERROR: some fonts could not be loaded.' "$WORK/messages.txt" ||
        fail "wrong message: $(cat "$WORK/messages.txt")"
    sleep 0.5
    game_running || fail "the game did not wait on the title screen"
    key_down F12
    hold_click 1
    expect_clean_exit 1 20
    key_up F12
    [ ! -e "$WORK/game/screenshot.png" ] || fail "a frame of play was drawn (F12 wrote a screenshot)"
}

picture_case() {
    local kind=$1 region=$2
    play_once "$kind"
    if [ -n "$region" ]; then
        # shellcheck disable=SC2086
        local inside outside
        inside=$(diff_inside "$WORK/waiting.png" "$WORK/waiting_intact.png" $region)
        outside=$(diff_outside "$WORK/waiting.png" "$WORK/waiting_intact.png" $region)
        note "pixels changed: $inside where the picture belongs, $outside elsewhere"
        [ "$inside" -ge 100 ] || fail "the damaged picture still seems drawn ($inside pixels changed)"
        [ "$outside" -le 20 ] || fail "the rest of the screen changed ($outside pixels)"
    else
        local outside
        outside=$(compare_images "$WORK/waiting.png" "$WORK/waiting_intact.png" 3)
        [ "$outside" -le 20 ] || fail "the play screen changed ($outside pixels)"
    fi
}

sound_case() {
    local file=$1 intact_hum
    play_once sound
    intact_hum=$(cat "$WORK/intact_hum_peak")
    note "hum peak $HUM_PEAK, serve peak $SERVE_PEAK"
    case $file in
    sounds/paddle.wav)
        awk -v h="$HUM_PEAK" 'BEGIN { exit !(h == 0) }' || fail "a hum sounded ($HUM_PEAK) from a damaged file"
        ;;
    "sounds/close return.wav")
        awk -v h="$intact_hum" -v s="$SERVE_PEAK" 'BEGIN { exit !(s <= 1.2 * h) }' ||
            fail "the serve sounded ($SERVE_PEAK over a hum of $intact_hum) from a damaged file"
        ;;
    esac
}

one_case() {
    local file=$1 kind=$2 region=$3 how=$4
    damage_file "$WORK/game/$file" "$how"
    case $kind in
    font) font_case ;;
    picture | title) picture_case "$kind" "$region" ;;
    sound) sound_case "$file" ;;
    esac
}

note "intact data first: the screens and sounds that the damaged runs are compared with"
run_case intact intact_case
[ "${#FAILED_CASES[@]}" -eq 0 ] || fail "the intact game does not pass; nothing to compare with"

mapfile -t FILES < <(data_files)
selected=0
for file in "${FILES[@]}"; do
    kind=$(kind_of "$file") region=${DRAWN_AT[$file]:-}
    [ "$file" != "$TITLE" ] || kind=title
    for how in "${DAMAGES[@]}"; do
        name="$file:$how"
        if [ -n "${KELVO_FAULTS_ONLY:-}" ] && ! grep -qE "$KELVO_FAULTS_ONLY" <<<"$name"; then
            continue
        fi
        selected=$((selected + 1))
        run_case "$name" one_case "$file" "$kind" "$region" "$how"
        cp -a "$WORK/pristine/$file" "$WORK/game/$file"
    done
done
# A part of the run whose pattern no longer matches (a file renamed, say) would pass untested.
[ "$selected" -gt 0 ] || fail "KELVO_FAULTS_ONLY='$KELVO_FAULTS_ONLY' selects no case"
finish_cases
