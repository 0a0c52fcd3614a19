#!/usr/bin/env bash
# Looking at a typed score in the real editor: the rulers, the score information window, the
# preview, and the note alignment tool on the current stave (two notes brought within the
# proximity meet at their average); the saved file read back with nvl.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
new_score
# C D E F crotchets at x 37, 63, 89, 115 on the stave whose centre line is at y 54.
keys 4 i c space d space e space f space
keys F10
wait_page
# The D ten units to the left: 53, within 20 of the C. The pointer's moves reach the editor in
# order with the keys.
xdotool mousemove $((px + 63)) $((py + 46))
keys ctrl+Left
xdotool mousemove $((px + 400)) $((py + 400))
keys F10

# The rulers along the top and left of the page move it on the screen.
mark_screen
keys F4
wait_screen_change "the rulers shown"
xdotool mousemove $((px + 200)) $((py + 120))
screenshot rulers.png

keys alt+t i
wait_window "^Notavel 5 Information$"
screenshot information.png
mark_screen
keys alt+f
wait_screen_change "the information window's fonts"
screenshot information-fonts.png
keys Escape
wait_gone "^Notavel 5 Information$"
refocus

mark_screen
keys alt+F5
wait_screen_change "the preview shown"
screenshot preview.png
mark_screen
keys alt+F5
wait_screen_change "the preview closed"
refocus

keys alt+t f
wait_window "^Note Alignment Tool$"
keys alt+s alt+p ctrl+a 2 0
screenshot align-dialog.png
keys Return
wait_gone "^Note Alignment Tool$"
refocus
xdotool mousemove $((px + 200)) $((py + 120))
screenshot aligned.png

save_as "$WORK/aligned.nvl"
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
