#!/usr/bin/env bash
# The installed game: installs BUILD into a scratch prefix, moves that prefix elsewhere (so only its own
# location can lead the game to its data), validates the desktop entry and the metadata, and plays from there
# under strace, failing if the game opens anything in the source or build tree.
#   install_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
src=$(realpath "$1") build=$(realpath "$2") version=$3
work=$(mktemp -d /tmp/nightbeam-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/staged" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }
mv "$work/staged" "$work/prefix"
p=$work/prefix

for f in bin/nightbeam share/nightbeam/assets/project.json share/nightbeam/content/content0-scenes.bundle \
         share/nightbeam/content/content0-assets.bundle share/man/man6/nightbeam.6.gz \
         share/doc/nightbeam/copyright; do
    [ -f "$p/$f" ] || fail "not installed: $f"
done
for size in 48 64 128 256 512; do
    icon=$p/share/icons/hicolor/${size}x$size/apps/nightbeam.png
    [ -f "$icon" ] || fail "no $size px icon"
    # The PNG header's width and height (big-endian at bytes 16 and 20) must be the folder's size.
    read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x$size icon is ${w}x$h"
done

desktop=$(ls "$p"/share/applications/*.desktop)
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
grep -qx 'Exec=nightbeam' "$desktop" || fail "the desktop entry does not run nightbeam"
grep -qx 'Categories=Game;ActionGame;' "$desktop" || fail "the desktop entry's categories"
appstreamcli validate --no-net "$p"/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$p"/share/metainfo/*.metainfo.xml || fail "the metadata's release is not $version"
zcat "$p/share/man/man6/nightbeam.6.gz" | grep -q '^\.TH NIGHTBEAM 6' || fail "the manual page's header"

out=$("$p/bin/nightbeam" --version)
[ "$out" = "nightbeam $version" ] || fail "--version printed '$out', not 'nightbeam $version'"

# Every file the game opens, or looks for, must lie outside the source and build trees.
traced() {
    local name=$1; shift
    local rc=0
    (cd "$work" && env -u NIGHTBEAM_ASSETS strace -f -qq -e trace=%file -o "$work/$name.trace" "$@" \
        >"$work/$name.out" 2>&1) || rc=$?
    echo "$rc"
}
rc=$(traced check "$p/bin/nightbeam" --check)
[ "$rc" = 0 ] || { cat "$work/check.out"; fail "--check exited with $rc"; }
grep -q "^assets: $p/share/nightbeam/assets$" "$work/check.out" || { cat "$work/check.out"; fail "--check read other assets"; }
grep -q '^bundle content0-scenes.bundle' "$work/check.out" || { cat "$work/check.out"; fail "--check found no bundle"; }
# The second world comes only from the packed content: playing it proves the installed bundles are served.
rc=$(traced level "$p/bin/nightbeam" --headless --autoplay --world 2 --level 1 --time-limit 20 --report "$work/report.json")
[ "$rc" = 0 ] || [ "$rc" = 3 ] || { cat "$work/level.out"; fail "the headless level exited with $rc"; }
grep -q '"result"' "$work/report.json" || fail "the headless level wrote no report"
traces=(check level)
# The headless program, where the build has one, plays the same level from the same prefix.
if [ -x "$p/bin/nightbeam-headless" ]; then
    rc=$(traced headless "$p/bin/nightbeam-headless" --headless --autoplay --world 2 --level 1 --time-limit 20)
    [ "$rc" = 0 ] || [ "$rc" = 3 ] || { cat "$work/headless.out"; fail "nightbeam-headless exited with $rc"; }
    traces+=(headless)
fi
for t in "${traces[@]}"; do
    # A trace that never shows the installed data would pass the next check without having watched anything.
    grep -qF "\"$p/share/nightbeam/" "$work/$t.trace" || fail "strace recorded no file of the installed game ($t)"
    if grep -F -e "\"$src/" -e "\"$build/" -e "\"$src\"" "$work/$t.trace" >"$work/$t.leaks"; then
        head -n 5 "$work/$t.leaks" >&2
        fail "the installed game ($t) opened paths in the source or build tree"
    fi
done
echo "install_test: installed game in $p works (version $version)"
