#!/usr/bin/env bash
# Retakes the pictures in docs/ (README "Playing"): a kill with its feedback, the menu at phone portrait and
# at a desktop landscape size, and the world selection, in English, from the game's own window.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
docs=$(cd "$here/../../docs" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$here/take.sh" "$tmp" "540x960 1280x720" en menus
"$here/take.sh" "$tmp" 720x1280 en kill
cp "$tmp/en_720x1280/kill_d_flight.png" "$docs/screenshot.png"
cp "$tmp/en_540x960/main.png" "$docs/menu_portrait.png"
cp "$tmp/en_1280x720/main.png" "$docs/menu_landscape.png"
cp "$tmp/en_540x960/worlds.png" "$docs/menu_worlds.png"
cp "$tmp/en_540x960/upgrades.png" "$docs/menu_upgrades.png"
ls -l "$docs"/menu_*.png "$docs/screenshot.png"
