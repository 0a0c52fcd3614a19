#!/usr/bin/env bash
# Key to screen in the real editor, seen from outside: the largest legal score open in a private
# Xvfb, zoomed to ZOOM % (100 or 200), note-entry keys (a letter, then Space, in turn) sent through
# the X test extension by xdotool, the screen grabbed until it changes (screen_grab --key-latency).
#   bench/key_to_screen.sh BUILD SCORE [ZOOM] [KEYS]
# e.g. bench/key_to_screen.sh build largest.nvl 200 40
# The time includes starting xdotool (measured alone at the end) and is late by up to one grab.
set -euo pipefail
build=$(realpath "$1") score=$(realpath "$2") zoom=${3:-200} runs=${4:-40}
here=$(cd "$(dirname "$0")/.." && pwd)
# Without the music font the editor shows bare staves, which would be timed: refuse.
check=$(mktemp -d)
if ! "$build/src/cli/nvl" render "$here/resources/samples/minuet-one-page.nvl" -o "$check/font.png" >/dev/null; then
  echo "error: no music font to draw with: run scripts/setup first" >&2
  exit 1
fi
rm -rf "$check"
source "$here/tests/e2e/lib.sh" "$build/src/app/notavel" "$build/src/cli/nvl" "$build/tests/edit/screen_grab" "$(mktemp -d)"
WAIT_SECONDS=60
start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n' "$score"
wait_page
case $zoom in
  100) ;;
  200) keys ctrl+plus ctrl+plus ctrl+plus ;; # 125, 150, 200 %
  *) echo "zoom 100 or 200"; exit 2 ;;
esac
wait_screen_still "the zoom"
"$GRAB" --key-latency c,space "$runs"
t0=$(now_ms)
for _ in $(seq 10); do xdotool key --clearmodifiers shift; done
echo "xdotool alone: $(( ($(now_ms) - t0) / 10 )) ms a key"
