#!/usr/bin/env bash
# Zoom in the real editor: the zoom keys (Ctrl+minus, Ctrl+plus, Ctrl+0 bringing the page back
# where it stood), Ctrl+wheel over the page's corner up to 200 %, and a note dragged at 200 % landing
# where the same drag put it at 100 %: the saved files, read back with nvl, agree.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
keys alt+f n
sleep 1
# C D E F crotchets at x 37, 63, 89, 115 on the stave whose centre line is at y 54.
keys 4 i c space d space e space f space
keys F10
sleep 0.3

# Drags the F (page 115,38) along and up to page (135,30) at zoom $1 %, the pointer placed on the
# screen pixels that show those page units.
drag_f() {
  local zoom=$1 px py
  read -r px py < <("$GRAB" --page) || fail "the page is not on the screen"
  at() { xdotool mousemove $((px + $1 * zoom / 100 + zoom / 200)) $((py + $2 * zoom / 100 + zoom / 200)); sleep 0.3; }
  at 115 38
  xdotool mousedown 1; sleep 0.2
  at 125 34
  at 135 30
  xdotool mouseup 1; sleep 0.3
}

save_as() {
  keys ctrl+s
  sleep 1.5
  xdotool type --delay 15 "$WORK/$1"
  keys Return
  for _ in $(seq 50); do [ -s "$WORK/$1" ] && break; sleep 0.1; done
  [ -s "$WORK/$1" ] || fail "the score was not saved as $1"
  cp "$WORK/$1" "$OUT/$1"
}

# The view scrolled to the page's top left corner: the wheel up, and up with Shift for sideways.
view_home() {
  for _ in 1 2 3 4 5 6; do xdotool click 4; xdotool keydown shift click 4 keyup shift; done
  sleep 0.4
}

drag_f 100
xdotool mousemove 5 5; sleep 0.3
save_as tune.nvl
cp "$WORK/tune.nvl" "$WORK/at100.nvl"
cp "$WORK/tune.nvl" "$OUT/at100.nvl"
read -r x100 y100 < <("$GRAB" --page) || fail "the page is not on the screen"
keys ctrl+z
sleep 0.3

# The keys: Ctrl+minus to 75 %, Ctrl+plus to 100 % and 125 %, Ctrl+0 back to 100 %, where the
# page stands where it stood.
keys ctrl+minus
sleep 0.4
screenshot zoom-75.png
keys ctrl+plus
sleep 0.3
keys ctrl+plus
sleep 0.4
screenshot zoom-125.png
keys ctrl+0
sleep 0.4
view_home
read -r x y < <("$GRAB" --page) || fail "the page is not on the screen after Ctrl+0"
[ "$x $y" = "$x100 $y100" ] || fail "after Ctrl+0 the page is at $x $y, not at $x100 $y100 as at 100 %"

# Ctrl+wheel with the pointer on the page's top left corner: 125, 150, 200 %.
for _ in 1 2 3; do
  read -r px py < <("$GRAB" --page) || fail "the page is not on the screen while zooming"
  xdotool mousemove "$px" "$py"; sleep 0.2
  xdotool keydown ctrl click 4 keyup ctrl; sleep 0.4
  view_home
done
xdotool mousemove 5 5; sleep 0.3
screenshot zoom-200.png
drag_f 200
screenshot zoom-200-focus.png
xdotool mousemove 5 5; sleep 0.3
screenshot zoom-200-dragged.png
keys ctrl+s
sleep 1.5
cp "$WORK/tune.nvl" "$WORK/at200.nvl"
cp "$WORK/tune.nvl" "$OUT/at200.nvl"

# The notes of both files, stave by stave: x, y and pitch of every note.
notes() {
  "$NVL" info --json "$1" | python3 -c '
import json, sys
score = json.load(sys.stdin)
for st in score["staves"]:
    for o in st["objects"]:
        if o["type"] == 5:
            print(st["n"], o["x"], o["y"], o["pitch"])
'
}
a=$(notes "$WORK/at100.nvl") || fail "nvl could not read the score saved at 100 %"
b=$(notes "$WORK/at200.nvl") || fail "nvl could not read the score saved at 200 %"
echo "at 100 %:"; echo "$a"
echo "at 200 %:"; echo "$b"
[ -n "$a" ] || fail "no notes in the score saved at 100 %"
[ "$a" = "$b" ] || fail "the note dragged at 200 % went elsewhere than at 100 %"
# And it did move: the F stands at page (135, 30).
echo "$a" | grep -q '^1 135 30 ' || fail "the F was not dragged to page (135, 30)"
echo "the note dragged at 200 % landed where it did at 100 %"
