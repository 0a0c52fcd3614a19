#!/usr/bin/env bash
# Zoom in the real editor: the zoom keys (Ctrl+minus, Ctrl+plus, Ctrl+0 bringing the page back
# where it stood), Ctrl+wheel over the page's corner up to 200 %, and a note dragged at 200 % landing
# where the same drag put it at 100 %: the saved files, read back with nvl, agree.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
new_score
# C D E F crotchets at x 37, 63, 89, 115 on the stave whose centre line is at y 54.
keys 4 i c space d space e space f space
keys F10
wait_page

# Drags the F (page 115,38) along and up to page (135,30) at zoom $1 %, the pointer placed on the
# screen pixels that show those page units. The pointer's moves reach the editor in order with
# the buttons.
drag_f() {
  local zoom=$1
  wait_page
  at() { xdotool mousemove $((px + $1 * zoom / 100 + zoom / 200)) $((py + $2 * zoom / 100 + zoom / 200)); }
  at 115 38
  xdotool mousedown 1
  at 125 34
  at 135 30
  xdotool mouseup 1
}

# The view scrolled to the page's top left corner: the wheel up, and up with Shift for sideways.
view_home() {
  for _ in 1 2 3 4 5 6; do xdotool click 4; xdotool keydown shift click 4 keyup shift; done
}
# The wheel scrolls the view only with the pointer over it.
over_view() { xdotool mousemove 640 512; }
# Scrolled home at 100 %, the page stands where it stood (the window may still be repainting at
# the new zoom: the view is sent home again until it does).
page_home() { over_view; view_home; page_shown && [ "$px $py" = "$x100 $y100" ]; }
# Zoomed, the view is home once sending it home again leaves the page's corner where it was.
home_steady() {
  local before="$px $py"
  view_home
  page_shown && [ "$px $py" = "$before" ]
}

drag_f 100
xdotool mousemove 5 5
save_as "$WORK/tune.nvl"
cp "$WORK/tune.nvl" "$OUT/tune.nvl"
cp "$WORK/tune.nvl" "$WORK/at100.nvl"
cp "$WORK/tune.nvl" "$OUT/at100.nvl"
wait_page
x100=$px y100=$py
keys ctrl+z
wait_title_is "Notavel 5 - $WORK/tune.nvl(modified)"

# The keys: Ctrl+minus to 75 %, Ctrl+plus to 100 % and 125 %, Ctrl+0 back to 100 %, where the
# page stands where it stood.
zoom_key() {
  mark_screen
  keys "$1"
  wait_screen_change "the zoom after $1"
  # The view's scroll range follows the new size a moment after the first picture.
  wait_screen_still "the zoom after $1"
}
zoom_key ctrl+minus
screenshot zoom-75.png
zoom_key ctrl+plus
zoom_key ctrl+plus
screenshot zoom-125.png
zoom_key ctrl+0
px= py=
poll_until page_home || {
  [ -n "$px" ] || fail "the page is not on the screen after Ctrl+0"
  fail "after Ctrl+0 the page is at $px $py, not at $x100 $y100 as at 100 %"
}

# Ctrl+wheel with the pointer on the page's top left corner: 125, 150, 200 %; each time the view
# goes home again, where the page's corner stands as at 100 %.
for _ in 1 2 3; do
  wait_page
  xdotool mousemove "$px" "$py"
  mark_screen
  xdotool keydown ctrl click 4 keyup ctrl
  wait_screen_change "the zoom after Ctrl+wheel"
  wait_screen_still "the zoom after Ctrl+wheel"
  px= py=
  wait_until "the zoomed view to scroll home" home_steady
done
xdotool mousemove 5 5
screenshot zoom-200.png
drag_f 200
screenshot zoom-200-focus.png
xdotool mousemove 5 5
screenshot zoom-200-dragged.png
keys ctrl+s
wait_title_is "Notavel 5 - $WORK/tune.nvl"
wait_saved "$WORK/tune.nvl"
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
