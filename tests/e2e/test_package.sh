#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` builds it; its fields name the version, the project as
# maintainer, x11-utils as a recommendation and, found by dpkg-shlibdeps, the run-time libraries
# the game links (no development package); it holds the game, its data, the desktop files and
# the licences and the changelog; lintian finds no error or warning but the two the README
# justifies (no maintainer address); hardening-check finds every protection of Debian's hardening
# flags in the packed game; unpacked into a scratch folder, it passes the AppStream tree check
# and its launcher starts the game there, with its window named and its icon set.
set -euo pipefail
source "$KELVO_HARNESS/lib.sh"
source "$KELVO_HARNESS/faults_lib.sh"
e2e_setup
source "$KELVO_HARNESS/install_lib.sh"

note "cpack -G DEB"
cpack -G DEB --config "$KELVO_BUILD_DIR/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 5 "$WORK/cpack.log")"
deb=$(ls "$WORK/pkg"/kelvo_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package: $(tail -n 5 "$WORK/cpack.log")"
dpkg-deb -I "$deb" >"$WORK/info.txt"
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//' >"$WORK/files.txt"
note "$(basename "$deb"): $(stat -c %s "$deb") bytes, $(grep -c . "$WORK/files.txt") entries"

note "the control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kelvo ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0.0 ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "The Kelvo project" ] || fail "Maintainer: $(field Maintainer)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
field Recommends | grep -qw x11-utils || fail "Recommends: '$(field Recommends)', expected x11-utils"
depends=$(field Depends)
note "Depends: $depends"
# Allegro, AllegroGL, loadpng, FreeType, OpenGL and ALSA (the sound stream); the game calls no
# GLU function, so GLU comes in through AllegroGL's own dependencies.
for lib in liballegro4.4 liballeggl4.4 libloadpng4.4 libfreetype6 libgl1 libasound2; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
! grep -q -- '-dev\b' <<<"$depends" || fail "Depends names a development package: $depends"
# The long description is packaging/description.txt, word for word.
words() { tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; }
want=$(words <"$KELVO_HARNESS/../../packaging/description.txt")
got=$(field Description | tail -n +2 | grep -vx ' \.' | words)
[ "$got" = "$want" ] || fail "Description: '$got', expected the words of packaging/description.txt"

note "the files"
for f in ./usr/games/kelvo ./usr/lib/games/kelvo/kelvo ./usr/lib/games/kelvo/fonts/scifi2k2.ttf \
    ./usr/share/doc/kelvo/changelog.gz ./usr/lib/games/kelvo/images/Kelvo_title2.bmp \
    "./usr/lib/games/kelvo/sounds/far return.wav" ./usr/lib/games/kelvo/icons/org.kelvo.Kelvo-256.png \
    ./usr/share/applications/org.kelvo.Kelvo.desktop ./usr/share/metainfo/org.kelvo.Kelvo.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/org.kelvo.Kelvo.png ./usr/share/man/man6/kelvo.6.gz \
    ./usr/share/doc/kelvo/copyright; do
    grep -qxF "$f" "$WORK/files.txt" || fail "the package lacks $f"
done
# Licences belong in usr/share/doc/kelvo/copyright, the font's included.
! grep -v '^\./usr/share/doc/' "$WORK/files.txt" | grep -iE '/(licen[cs]e|copying|copyright)[^/]*$' ||
    fail "a licence outside usr/share/doc"

root=$WORK/root
dpkg-deb -x "$deb" "$root"
note "the copyright file covers the game (MIT) and the font (OFL)"
copyright=$root/usr/share/doc/kelvo/copyright
for line in 'Files: *' 'License: Expat' 'Files: data/fonts/scifi2k2.ttf' 'License: OFL-1.1'; do
    grep -qxF "$line" "$copyright" || fail "the copyright file has no line '$line'"
done
grep -q '<project_license>MIT AND OFL-1.1</project_license>' \
    "$root/usr/share/metainfo/org.kelvo.Kelvo.metainfo.xml" || fail "the metadata's licence"
appstreamcli validate-tree --no-net "$root" >"$WORK/validate-tree.txt" 2>&1 ||
    fail "appstreamcli validate-tree: $(cat "$WORK/validate-tree.txt")"

note "the game is stripped, of its symbols and of the sections nothing reads"
sections=$(readelf -SW "$root/usr/lib/games/kelvo/kelvo" | sed -nE 's/^ +\[ *[0-9]+\] ([^ ]+) .*/\1/p')
for unneeded in .symtab .strtab .debug_info .comment .note; do
    ! grep -qxF -- "$unneeded" <<<"$sections" || fail "the packed game has a $unneeded section"
done

note "lintian: no error or warning but the missing maintainer address"
# The project has no address that someone reads, so the Maintainer field and the changelog's
# trailer name it without one (docs/packaging.md, lintian). Those two errors, and only those, are
# expected.
justified=('E: kelvo: malformed-contact Maintainer '
    'E: kelvo: bogus-mail-host-in-debian-changelog The Kelvo project <> ')
lintian --fail-on none --display-info --pedantic "$deb" >"$WORK/lintian.txt" 2>"$WORK/lintian.err" ||
    fail "lintian could not check the package: $(tail -n 5 "$WORK/lintian.err")"
while IFS= read -r line; do
    for allowed in "${justified[@]}"; do
        [[ $line == "$allowed"* ]] && continue 2
    done
    fail "lintian: $line"
done < <(grep -E '^[EW]: ' "$WORK/lintian.txt" || true)
note "lintian's information and pedantic tags: $(grep -E '^[IP]: ' "$WORK/lintian.txt" | cut -d' ' -f3 | sort | uniq -c | xargs)"

note "hardening-check: the protections of Debian's hardening flags in the packed game"
packed=$root/usr/lib/games/kelvo/kelvo
hardening-check "$packed" >"$WORK/hardening.txt" 2>&1 || true
protection() { sed -n "s/^ $1: //p" "$WORK/hardening.txt"; }
for p in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
    'Read-only relocations' 'Immediate binding'; do
    [[ $(protection "$p") == yes* ]] || fail "hardening-check: $p: '$(protection "$p")'"
done
# hardening-check knows stack-clash protection only by the probing loop written for frames larger
# than four pages or of variable size; a smaller frame over a page gets its probes unrolled: one
# page down, a write to it. Without the protection a frame is opened with one subtraction.
case $(protection 'Stack clash protection') in
yes) ;;
unknown*)
    objdump -d -M intel --no-show-raw-insn "$packed" | grep -A1 -E '\ssub\s+rsp,0x1000$' |
        grep -qE '\sor\s+QWORD PTR \[rsp\],0x0$' ||
        fail "hardening-check: no stack-clash probe in the game: $(protection 'Stack clash protection')" ;;
*) fail "hardening-check: Stack clash protection: '$(protection 'Stack clash protection')'" ;;
esac
# A program is marked for control-flow protection (IBT and shadow stack) only when every object
# linked into it is. Debian 12's C library start files (Scrt1.o, crti.o, crtn.o) are not, so
# there no program gets the mark: then each object of the game's own must carry it.
cet='x86 feature: IBT, SHSTK'
if [ "$(uname -m)" = x86_64 ] && [ "$(protection 'Control flow integrity')" != yes ]; then
    start_file=$(c++ -print-file-name=Scrt1.o)
    ! readelf -n "$start_file" | grep -qF "$cet" ||
        fail "hardening-check: no control-flow protection, yet $start_file has it"
    objects=("$KELVO_BUILD_DIR"/libkelvo_core.a "$KELVO_BUILD_DIR"/libol_kit.a
        "$KELVO_BUILD_DIR"/CMakeFiles/kelvo.dir/src/shell/main.cpp.o)
    for o in "${objects[@]}"; do [ -f "$o" ] || fail "no $o to look at"; done
    unmarked=$(readelf -n "${objects[@]}" | awk -v cet="$cet" '
        /^File: / { if (file != "" && !marked) print file; file = $2; marked = 0 }
        index($0, cet) { marked = 1 }
        END { if (file != "" && !marked) print file }')
    [ -z "$unmarked" ] || fail "built without control-flow protection: $unmarked"
    note "control-flow protection: in every object of the game's own, not in $start_file"
fi

note "unpacked, its launcher starts the game"
mkdir -p "$WORK/elsewhere" "$WORK/xdg"
export XDG_DATA_HOME=$WORK/xdg
start_launcher "$root/usr/games/kelvo" "$WORK/elsewhere"
wid=$(wait_for_window 60) || fail "no game window"
shot_until 30 title_shown "$WORK/title.png" || fail "the title picture did not appear"
expect_window_identity "$wid" "$root/usr/share/icons/hicolor"
quit_with_escape 1 30
[ -f "$XDG_DATA_HOME/kelvo/program.log" ] || fail "no program.log in the per-user folder"
[ "$(readlink "$XDG_DATA_HOME/kelvo/sounds")" = "$root/usr/lib/games/kelvo/sounds" ] ||
    fail "the sounds link points to '$(readlink "$XDG_DATA_HOME/kelvo/sounds")'"
pass
