#!/usr/bin/env bash
# Plays the same headless runs with this tree's release build and with a given git ref's, and checks that
# every report and every printed line is byte for byte the same: a change meant to make the game faster
# must not make it play differently.
#   tools/compare-reports.sh [REF]    (default REF: b1126b4; called as `./dev compare [REF]`)
# The ref is exported with `git archive` and built once under build/compare/<commit>; each binary plays
# with its own tree's content.
set -euo pipefail
cd "$(dirname "$0")/.."

ref=${1:-b1126b4}
jobs=${NB_JOBS:-$(nproc 2>/dev/null || echo 2)}
commit=$(git rev-parse --verify --quiet "$ref^{commit}") || { echo "compare: no commit '$ref'" >&2; exit 2; }
short=${commit:0:12}
base=build/compare/$short
# This tree plays with its fast headless executable when it has one; the window's executable plays the
# first run too, so both are held to the ref.
ours=build/release/src/app/nightbeam
[ -x build/release/src/app/nightbeam-headless ] && ours=build/release/src/app/nightbeam-headless
theirs=$base/build/src/app/nightbeam

log() { printf '\033[1m[compare]\033[0m %s\n' "$*" >&2; }

if [ ! -x "$theirs" ]; then
    log "building $ref ($short) in $base"
    rm -rf "$base/src"
    mkdir -p "$base/src"
    git archive "$commit" | tar -x -C "$base/src"
    cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNB_BUILD_TESTS=OFF \
        -DNB_BUILD_BENCH=OFF >/dev/null
    cmake --build "$base/build" -j "$jobs" --target nightbeam
fi
[ -x "$ours" ] || { echo "compare: build the release first (./dev build release)" >&2; exit 2; }
window=build/release/src/app/nightbeam

out=build/compare/runs
rm -rf "$out"
mkdir -p "$out"
script=$PWD/tools/compare-script.txt

# name|arguments: seeds, worlds, a later level, survival, another frame rate, and a script.
cases=(
    "w1-seed1|--autoplay --seed 1"
    "w1-seed2|--autoplay --seed 2"
    "w1-seed7|--autoplay --seed 7"
    "w1-fps30|--autoplay --seed 3 --fps 30"
    "w2-seed1|--autoplay --world 2 --seed 1"
    "w2-level3|--autoplay --world 2 --level 3 --seed 4"
    "survival-seed1|--autoplay --survival --seed 1 --time-limit 300"
    "survival-seed5|--autoplay --survival --seed 5 --time-limit 300"
    "script-w1|--script $script --seed 1 --time-limit 150"
    "script-survival|--script $script --survival --seed 2 --time-limit 150"
)

failed=0
[ "$ours" != "$window" ] && cases+=("w1-seed1-window|--autoplay --seed 1")
for c in "${cases[@]}"; do
    name=${c%%|*}
    read -r -a args <<<"${c#*|}"
    for side in ours theirs; do
        bin=$ours
        [ "$side" = theirs ] && bin=$theirs
        [ "$side" = ours ] && [ "${name%-window}" != "$name" ] && bin=$window
        # A failing run is a result too: its code goes into the compared output.
        set +e
        "$bin" --headless "${args[@]}" --report "$out/$name.$side.json" >"$out/$name.$side.txt" 2>&1
        echo "exit $?" >>"$out/$name.$side.txt"
        set -e
    done
    if cmp -s "$out/$name.ours.json" "$out/$name.theirs.json" && cmp -s "$out/$name.ours.txt" "$out/$name.theirs.txt"
    then
        printf '  same       %-16s %s\n' "$name" "$(tail -2 "$out/$name.ours.txt" | head -1)"
    else
        printf '  DIFFERENT  %-16s (%s)\n' "$name" "$out/$name.{ours,theirs}.{json,txt}"
        diff "$out/$name.theirs.json" "$out/$name.ours.json" | head -20 || true
        failed=1
    fi
done
if [ "$failed" = 0 ]; then
    log "all ${#cases[@]} runs give the same reports as $ref"
else
    log "some runs differ from $ref"
    exit 1
fi
