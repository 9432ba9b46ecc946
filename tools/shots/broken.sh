#!/usr/bin/env bash
# Pictures of a broken lamp (tools/shots/broken.txt) at phone and desktop sizes, in English and Russian:
# the game plays a scratch copy of the content (of $NIGHTBEAM_ASSETS, else assets/) in which every break
# check breaks a lit lamp.
#   tools/shots/broken.sh OUT [SIZES] [LANGS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:?usage: broken.sh OUT [SIZES] [LANGS]}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "${NIGHTBEAM_ASSETS:-$root/assets}" "$tmp/assets"
python3 - "$tmp/assets/resources" <<'PY'
import json, sys
res = sys.argv[1]
with open(res + "/CharacterData.json") as f:
    data = json.load(f)
data["CheckSeconds"] = 3
with open(res + "/CharacterData.json", "w") as f:
    json.dump(data, f)
with open(res + "/LevelsEditor.json") as f:
    levels = json.load(f)
for world in levels["Worlds"]:
    for level in world["Levels"]:
        for wave in level["Waves"]:
            wave["StartBreakingChance"] = 1
with open(res + "/LevelsEditor.json", "w") as f:
    json.dump(levels, f)
PY
NIGHTBEAM_ASSETS="$tmp/assets" "$here/take.sh" "$out" "${2:-720x1280 1600x900}" "${3:-en ru}" broken
