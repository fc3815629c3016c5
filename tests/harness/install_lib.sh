# Helpers for the tests of the installed game (source after lib.sh, after e2e_setup): starting
# the game through its launcher, from any folder, with a read-only installation, and reading the
# window's name, class and icon as the desktop does (xprop).
#
# Environment read:
#   KELVO_BUILD_DIR   the build folder to install or pack from (required)

[ -n "${KELVO_BUILD_DIR:-}" ] || fail "KELVO_BUILD_DIR is not set"

# start_launcher LAUNCHER FOLDER [READ_ONLY_ROOT]: starts LAUNCHER (a path) in the background with
# FOLDER as the working directory, output into WORK/game.out and WORK/game.err. With
# READ_ONLY_ROOT, that folder is read-only for the game: root writes through file modes, so as
# root it is mounted read-only over itself in a private mount namespace (unshare); elsewhere the
# modes do it. The launcher replaces itself with the game, so GAME_PID is the game's.
start_launcher() {
    local launcher=$1 folder=$2 ro=${3:-}
    [ -z "$GAME_PID" ] || fail "start_launcher: a game is already running (pid $GAME_PID)"
    GAME_STATUS=""
    if [ -n "$ro" ] && [ "$(id -u)" -eq 0 ]; then
        unshare -m true 2>/dev/null || fail "running as root, and unshare cannot make a private mount"
        # shellcheck disable=SC2016
        unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && cd "$2" && exec "$3"' \
            read-only "$ro" "$folder" "$launcher" >"$WORK/game.out" 2>"$WORK/game.err" &
    else
        [ -z "$ro" ] || chmod -R a-w "$ro"
        (cd "$folder" && exec "$launcher") >"$WORK/game.out" 2>"$WORK/game.err" &
    fi
    GAME_PID=$!
    echo "$GAME_PID" >>"$WORK/.pids"
}

# window_names WINDOW: prints the window's title and class as xprop shows them, one a line:
#   WM_NAME(STRING) = "Kelvo"
#   WM_CLASS(STRING) = "kelvo", "Kelvo"
window_names() { xprop -id "$1" WM_NAME WM_CLASS; }

# window_icon_sizes WINDOW: prints "WxH" for every picture in the window's _NET_WM_ICON.
# window_icon_pixels WINDOW W: prints the pixels (0xAARRGGBB as decimal numbers, top row first)
# of its W x W picture.
window_icon_list() {
    xprop -id "$1" -notype -len 100000000 -f _NET_WM_ICON 32c _NET_WM_ICON |
        sed -e 's/^_NET_WM_ICON = //' -e 's/, /\n/g'
}
window_icon_sizes() {
    window_icon_list "$1" | awk 'NR == next_at { w = $1 } NR == next_at + 1 { h = $1; print w "x" h;
                                                  next_at = NR + 1 + w * h }
                                 BEGIN { next_at = 1 }'
}
window_icon_pixels() {
    window_icon_list "$1" | awk -v want="$2" 'BEGIN { next_at = 1 }
        NR == next_at { w = $1 } NR == next_at + 1 { h = $1; first = NR + 1; next_at = NR + 1 + w * h }
        NR >= first && NR < next_at && w == want && h == want { print $1 }'
}

# png_pixels FILE: the picture's pixels in the same form as window_icon_pixels.
png_pixels() {
    convert "$1" -depth 8 rgba:- | od -An -v -tu1 -w4 |
        awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'
}

# expect_window_identity WINDOW ICON_FOLDER: title "Kelvo", class "kelvo"/"Kelvo", and an icon in
# the four sizes whose pixels are those of ICON_FOLDER/<N>x<N>/apps/org.kelvo.Kelvo.png.
expect_window_identity() {
    local wid=$1 icons=$2 names sizes s
    names=$(window_names "$wid")
    grep -qx 'WM_NAME(STRING) = "Kelvo"' <<<"$names" || fail "window title: $names"
    grep -qx 'WM_CLASS(STRING) = "kelvo", "Kelvo"' <<<"$names" || fail "window class: $names"
    sizes=$(window_icon_sizes "$wid" | tr '\n' ' ')
    [ "$sizes" = "48x48 64x64 128x128 256x256 " ] || fail "window icon sizes: '$sizes'"
    for s in 48 64 128 256; do
        cmp -s <(window_icon_pixels "$wid" "$s") <(png_pixels "$icons/${s}x$s/apps/org.kelvo.Kelvo.png") ||
            fail "the window's $s x $s icon differs from the installed icon"
    done
}
