#!/usr/bin/env bash
# Looking at a typed score in the real editor: the rulers, the score information window, the
# preview, and the note alignment tool on the current stave (two notes brought within the
# proximity meet at their average); the saved file read back with nvl.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
keys alt+f n
sleep 1
# C D E F crotchets at x 37, 63, 89, 115 on the stave whose centre line is at y 54.
keys 4 i c space d space e space f space
keys F10
sleep 0.3
read -r px py < <("$GRAB" --page) || fail "the page is not on the screen"
# The D ten units to the left: 53, within 20 of the C.
xdotool mousemove $((px + 63)) $((py + 46)); sleep 0.3
keys ctrl+Left
xdotool mousemove $((px + 400)) $((py + 400)); sleep 0.3
keys F10
# Without a window manager nothing gives the main window the focus back when a dialog closes.
refocus() { xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true; sleep 0.3; }

keys F4
sleep 0.5
xdotool mousemove $((px + 200)) $((py + 120)); sleep 0.3
screenshot rulers.png

keys alt+t i
sleep 1
xdotool search --onlyvisible --name "Notavel 5 Information" >/dev/null || fail "the information window did not open"
screenshot information.png
keys alt+f
sleep 0.3
screenshot information-fonts.png
keys Escape
sleep 0.5
refocus

keys alt+F5
sleep 1
screenshot preview.png
keys alt+F5
sleep 0.5
refocus

keys alt+t f
sleep 1
xdotool search --onlyvisible --name "Note Alignment Tool" >/dev/null || fail "the alignment dialog did not open"
keys alt+s alt+p ctrl+a 2 0
screenshot align-dialog.png
keys Return
sleep 0.5
refocus
xdotool mousemove $((px + 200)) $((py + 120)); sleep 0.3
screenshot aligned.png

keys ctrl+s
sleep 1.5
xdotool type --delay 15 "$WORK/aligned.nvl"
keys Return
for _ in $(seq 50); do [ -s "$WORK/aligned.nvl" ] && break; sleep 0.1; done
[ -s "$WORK/aligned.nvl" ] || fail "the score was not saved"
cp "$WORK/aligned.nvl" "$OUT/aligned.nvl"

"$NVL" info "$WORK/aligned.nvl" --json >"$WORK/info.json" || fail "nvl info refused the saved score"
got=$(python3 -c '
import json, sys
score = json.load(open(sys.argv[1]))
xs = [o["x"] for s in score["staves"] for o in s["objects"] if o["type"] == 5]
print(" ".join(map(str, xs)))' "$WORK/info.json")
# C at 37 and D at 53 meet at 45; E and F stay.
want="45 45 89 115"
[ "$got" = "$want" ] || fail "note positions after alignment: expected $want, got $got"
echo "the aligned notes were saved where the tool put them"
