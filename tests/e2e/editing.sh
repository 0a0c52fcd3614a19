#!/usr/bin/env bash
# Editing typed notes with the pointer and keys in the real editor: the note under the pointer
# turns red and Up moves it an octave, Del deletes another, a drag moves a third along and up
# the stave, Undo and Redo take the drag back and make it again, the popup menu opens on a
# right click; the saved file plays the edited notes.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
new_score
# C D E F crotchets at x 37, 63, 89, 115 on the stave whose centre line is at y 54.
keys 4 i c space d space e space f space
keys F10
wait_page
# The pointer's moves reach the editor in order with the keys and clicks, and the note under
# the pointer is taken from them.
at() { xdotool mousemove $((px + $1)) $((py + $2)); }

at 63 46
screenshot focus.png
keys Up
at 89 42
keys Delete
at 115 38
xdotool mousedown 1
xdotool mousemove $((px + 125)) $((py + 34))
xdotool mousemove $((px + 135)) $((py + 30))
xdotool mouseup 1
keys ctrl+z ctrl+y
at 37 50
# The popup menu is a window of its own, without a title.
menus=$(app_windows)
xdotool click 3
wait_until "the popup menu to open" app_windows_are $((menus + 1))
screenshot popup.png
keys Escape
wait_until "the popup menu to close" app_windows_are "$menus"
xdotool mousemove $((px + 400)) $((py + 400))
screenshot edited.png

save_as "$WORK/edited.nvl"
cp "$WORK/edited.nvl" "$OUT/edited.nvl"

"$NVL" midi "$WORK/edited.nvl" -o "$WORK/edited.mid" || fail "nvl midi refused the saved score"
got=$(midicsv "$WORK/edited.mid" | awk -F', ' '$3 == "Note_on_c" && $6 != 0 { print $2, $5 }' | sort -n -k1,1 -k2,2)
# C5, the D an octave up, the E gone, the F dragged up to A.
want=$(printf '%s\n' "0 72" "96 86" "192 81")
if [ "$got" != "$want" ]; then
  echo "note-ons (tick key) expected:"; echo "$want"; echo "got:"; echo "$got"
  fail "the saved score plays other notes"
fi
echo "the edited notes were saved and play as edited"

# Flip stem or tie: Ctrl+D on the C under the pointer turns its stem the other way; the save
# keeps it.
stem_at_37() {
  "$NVL" info "$WORK/edited.nvl" --json | python3 -c '
import json, sys
score = json.load(sys.stdin)
print(" ".join(str(o["stem"]) for s in score["staves"] for o in s["objects"] if o["type"] == 5 and o["x"] == 37))'
}
case "$(stem_at_37)" in
  0) want=1 ;;
  1) want=0 ;;
  *) fail "the C was saved with stem $(stem_at_37), neither up nor down" ;;
esac
at 37 50
keys ctrl+d
wait_title "\(modified\)$"
keys ctrl+s
wait_title_is "Notavel 5 - $WORK/edited.nvl"
wait_saved "$WORK/edited.nvl"
[ "$(stem_at_37)" = "$want" ] || fail "Ctrl+D left the C's stem at $(stem_at_37), not $want"
echo "Flip stem or tie turned the stem and the save kept it"
