#!/usr/bin/env bash
# Pictures of the HUD's words and the defeat, for judging them before and after a change:
#   tools/shots/feel.sh OUT [SIZES] [LANGS]      (NIGHTBEAM picks the executable; default the debug build)
# Scenes: a level resumed from a snapshot in its kill wave (kills and points restored) and in its second,
# hold-out wave (its banner); survival's first moments (its headline and banner); the fatal bite and the
# defeat panel. Each picture NAME.png comes with NAME.labels.json (the labels it shows) from builds that
# write them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:?usage: feel.sh OUT [SIZES] [LANGS]}
sizes=${2:-720x1280 1600x900}
langs=${3:-en ru}
bin=${NIGHTBEAM:-$root/build/debug/src/app/nightbeam}
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# A snapshot of world 1 level 5 (the game's scramble: each code unit's low byte XOR 0x5B, bytes reversed).
snapshot() {  # FILE WAVE POINTS KILLS
    python3 - "$@" <<'PY'
import json, sys
path, wave, points, kills = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
d = {"WorldID": 0, "LevelID": 4, "WaveID": wave, "PointsInLevel": points, "abilityItemsGenerated": [3, 4, 2],
     "EnemiesInLevel": [],
     "lampLevelData": {"CurentCapacity": 90.0, "ItsOff": False, "BatteryReady": False, "Backlight": False,
                       "IsBroken": False, "BatteryLevel": 0, "RechargeLevel": 0, "PowerLevel": 0},
     "playerLevelData": {"RadarCooldown": 12.0, "HeadshotCooldown": 10.0, "RadarLevel": 0, "Beacon": False,
                         "HeadshotLevel": 0, "KilledEnemies": kills, "SecondChance": False,
                         "SecondChanceUse": False, "CurentPosition": {"x": 48.0, "y": 1.0, "z": 48.0},
                         "CurentRotation": {"x": 0.0, "y": 0.927836, "z": 0.0, "w": 0.3729885}},
     "KillEnemiesInLevel": kills, "SpawnedEnemies": kills, "KillAllCount": 0, "BacklightCount": 0,
     "ParalyzerCount": 0, "AccumulatorCount": 0}
text = json.dumps(d, separators=(",", ":"))
open(path, "wb").write("".join(chr(ord(c) ^ 0x5B) for c in text).encode("utf-8")[::-1])
PY
}

shoot() {  # DIR LANG SIZE NAME SCRIPT [ARGS...]
    local dir=$1 lang=$2 size=$3 name=$4 body=$5
    shift 5
    local data
    data=$(mktemp -d)
    [ "$name" = resumed_kills ] && snapshot "$data/File.aitd" 0 30 2
    [ "$name" = resumed_wave2 ] && snapshot "$data/File.aitd" 1 215 0
    { echo "set string Lang $lang"; echo "set string currentLangugeId $lang"; echo "set int TermsOfUse 1"
      echo "set int CombatTutorial 1"; echo "set int MenuTutorial 1"; printf '%b' "$body"; } > "$data/script.txt"
    XDG_PICTURES_DIR="$dir" "$bin" --data-dir "$data" --size "$size" --frames 20000 --script "$data/script.txt" \
        "$@" > "$data/log.txt" 2>&1 || { echo "$name $lang $size failed:"; tail -5 "$data/log.txt"; }
    rm -rf "$data"
}

for size in $sizes; do
    for lang in $langs; do
        dir="$out/${lang}_${size}"
        mkdir -p "$dir"
        shoot "$dir" "$lang" "$size" resumed_kills \
            'set int SaveGame 1\nwait for PauseButton\nwait 1 s\nscreenshot resumed_kills\nquit\n'
        shoot "$dir" "$lang" "$size" resumed_wave2 \
            'set int SaveGame 1\nwait for PauseButton\nwait 1 s\nscreenshot resumed_wave2\nquit\n'
        shoot "$dir" "$lang" "$size" survival 'wait 1.2 s\nscreenshot survival\nquit\n' --survival
        # Nobody plays and the lamp is off: the first zombie bites at about 34 s of seed 1's level 1.
        shoot "$dir" "$lang" "$size" bite \
            'key tap Space\nwait 35.6 s\nscreenshot bite\nwait for DefeatMenuButton\nwait 30 frames\nscreenshot defeat\nquit\n' \
            --world 1 --level 1 --seed 1
    done
done
