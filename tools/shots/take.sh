#!/usr/bin/env bash
# Pictures of the menus (and the level's windows) in the real window, for judging the layout and for docs/.
#   tools/shots/take.sh OUT [SIZES] [LANGS] [SCRIPTS]
# e.g. tools/shots/take.sh /tmp/shots "720x1280 1600x900" "en de fr ru" "menus devmenu level"
# Each script of tools/shots runs once per size and language into OUT/<lang>_<size>/<picture>.png, in a
# scratch data folder (never the player's own). Without a display it draws offscreen (SDL's offscreen
# driver, Mesa's software GL). NIGHTBEAM overrides the executable (default: the debug build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:?usage: take.sh OUT [SIZES] [LANGS] [SCRIPTS]}
sizes=${2:-720x1280 1600x900}
langs=${3:-en de fr ru}
scripts=${4:-menus devmenu level}
bin=${NIGHTBEAM:-$root/build/debug/src/app/nightbeam}
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for size in $sizes; do
    for lang in $langs; do
        dir="$out/${lang}_${size}"
        mkdir -p "$dir"
        for s in $scripts; do
            data=$(mktemp -d)
            script="$data/script.txt"
            # The menu applies "Lang"; a level started directly speaks the worksheet's stored language.
            { echo "set string Lang $lang"; echo "set string currentLangugeId $lang"; cat "$here/$s.txt"; } > "$script"
            args=(--data-dir "$data" --size "$size" --frames 20000 --script "$script")
            # A script's first comment lines may ask for options: "# options: --dev".
            read -r -a extra <<< "$(sed -n 's/^# options: //p' "$here/$s.txt")"
            XDG_PICTURES_DIR="$dir" "$bin" "${args[@]}" "${extra[@]}" > "$data/log.txt" 2>&1 ||
                { echo "$s $lang $size failed:"; tail -5 "$data/log.txt"; }
            grep -h "warning\|error" "$data/log.txt" | grep -v "Singleton\|sound:" | sed "s|^|$lang $size $s: |" || true
            rm -rf "$data"
        done
    done
done
