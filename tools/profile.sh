#!/usr/bin/env bash
# Where a headless run spends its time and its allocations (called as `./dev profile WHAT [ARGS]`).
#   perf [args]          perf record with call graphs; the hottest functions, self and inclusive, and the
#                        share of samples in strcmp
#   callgrind [args]     instruction counts under valgrind (repeatable on a busy machine); the top functions
#   allocs [args]        allocations per frame by phase and owner (engine, game, runner and bot), and the
#                        engine's allocating stacks in steady frames
#   speed [REF] [RUNS]   this tree's release against REF's (default b1126b4), same run, with hyperfine:
#                        simulated seconds per wall second, median of RUNS (default 10) runs each
# ARGS are nightbeam's options (default: --autoplay --seed 1, i.e. the bot plays world 1), played by
# nightbeam-headless. perf, callgrind and allocs use build/profile: the release flags plus debug information
# and frame pointers.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-perf}
shift || true
jobs=${NB_JOBS:-$(nproc 2>/dev/null || echo 2)}
out=build/profile-out
mkdir -p "$out"

log() { printf '\033[1m[profile]\033[0m %s\n' "$*" >&2; }

build_profile() {
    if [ ! -f build/profile/build.ninja ]; then
        cmake -S . -B build/profile -G Ninja -DCMAKE_BUILD_TYPE=Release -DNB_BUILD_TESTS=OFF \
            -DCMAKE_CXX_FLAGS="-g -fno-omit-frame-pointer" >/dev/null
    fi
    cmake --build build/profile -j "$jobs" --target nightbeam-headless "$@" >&2
}

run_args() {
    if [ $# -eq 0 ]; then set -- --autoplay --seed 1; fi
    printf '%s\n' --headless --quiet "$@"
}

case "$what" in
    perf)
        command -v perf >/dev/null || { log "perf is not installed (apt-get install linux-perf)"; exit 2; }
        build_profile
        mapfile -t args < <(run_args "$@")
        # cpu-clock works where the hardware counters are not exposed (virtual machines).
        perf record -q -e cpu-clock -F 1999 --call-graph dwarf,16384 -o "$out/perf.data" \
            build/profile/src/app/nightbeam-headless "${args[@]}" >/dev/null
        perf report -i "$out/perf.data" --no-children --sort symbol --stdio -g none --percent-limit 0.7 \
            2>/dev/null | grep -E '^ +[0-9]' | head -25 | sed 's/ *$//' | cut -c1-150 || true
        echo
        echo "inclusive (children):"
        perf report -i "$out/perf.data" --children --sort symbol --stdio -g none --percent-limit 3 \
            2>/dev/null | grep -E '^ +[0-9]' | head -30 | sed 's/ *$//' | cut -c1-150 || true
        share=$(perf report -i "$out/perf.data" --no-children --sort symbol --stdio -g none 2>/dev/null |
            awk '/strcmp/ { gsub("%", "", $1); s += $1 } END { printf "%.2f", s }')
        echo
        echo "strcmp share of the samples: $share%  (perf data: $out/perf.data)"
        ;;
    callgrind)
        command -v valgrind >/dev/null || { log "valgrind is not installed"; exit 2; }
        build_profile
        mapfile -t args < <(run_args "$@")
        valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
            build/profile/src/app/nightbeam-headless "${args[@]}" >/dev/null 2>"$out/callgrind.log"
        grep -E "Collected" "$out/callgrind.log" || true
        callgrind_annotate --inclusive=no "$out/callgrind.out" 2>/dev/null | sed -n '1,45p' | cut -c1-160 || true
        ;;
    allocs)
        build_profile --target nb_alloc_counter
        mapfile -t args < <(run_args "$@")
        counter=$(find build/profile/bench -name '*nb_alloc_counter*.so' | head -1)
        NB_ALLOC_OUT="$out/allocs.txt" LD_PRELOAD="$PWD/$counter" \
            build/profile/src/app/nightbeam-headless "${args[@]}" --report "$out/allocs-report.json" >/dev/null
        frames=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["frames"])' \
            "$out/allocs-report.json")
        python3 tools/alloc_report.py "$out/allocs.txt" "$frames" "$PWD"
        ;;
    speed)
        command -v hyperfine >/dev/null || { log "hyperfine is not installed"; exit 2; }
        ref=${1:-b1126b4}
        runs=${2:-10}
        cmake --build --preset release -j "$jobs" --target nightbeam nightbeam-headless >&2
        # Builds the ref once and says whether it plays the same, then times both binaries. A ref from
        # before a change of the game plays differently: the rates are still each side's own.
        tools/compare-reports.sh "$ref" >&2 || log "the runs differ from $ref's; timing each as it plays"
        commit=$(git rev-parse "$ref^{commit}")
        theirs=build/compare/${commit:0:12}/build/src/app/nightbeam
        # This tree's fast headless executable against the ref's only one.
        ours=build/release/src/app/nightbeam-headless
        set -- --headless --quiet --autoplay --seed 1
        # Each side plays with its own tree's content, which may have changed the game: each rate is its own
        # simulated time over its own wall time.
        "$ours" "$@" --report "$out/speed-ours.json" >/dev/null
        "$theirs" "$@" --report "$out/speed-theirs.json" >/dev/null
        hyperfine -N --warmup 1 --runs "$runs" --export-json "$out/speed.json" \
            -n "$ref" "$theirs $*" -n "this tree" "$ours $*" >&2
        python3 - "$out/speed.json" "$out/speed-theirs.json" "$out/speed-ours.json" <<'EOF'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
simulated = [float(json.load(open(f))["time"]) for f in sys.argv[2:4]]
print("median wall time of %d runs each" % len(results[0]["times"]))
rates = []
for r, sim in zip(results, simulated):
    wall = statistics.median(r["times"])
    user = r.get("user", float("nan"))  # hyperfine gives the mean
    rates.append(sim / wall)
    print("  %-12s simulated %7.1f s  wall %7.3f s (mean user %6.3f s)  %8.0f simulated seconds per wall second"
          % (r["command"], sim, wall, user, sim / wall))
print("speed-up: %.2fx" % (rates[1] / rates[0]))
EOF
        ;;
    *)
        sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
        exit 2
        ;;
esac
