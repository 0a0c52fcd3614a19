#!/usr/bin/env bash
# Beaming and a block copy in the real editor: three quavers typed and beamed with Backspace, a
# box dragged around them in Block mode, "Copy Once" chosen in the block dialog, the copy placed
# further along with a click; the saved file holds six beamed quavers and plays them in order.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
new_score
# Quavers C D E on the stave whose centre line is at y 54, each beamed back to the one before.
keys 5 i c space d BackSpace space e BackSpace space
wait_page
# The pointer's moves reach the editor in order with the keys and clicks.
at() { xdotool mousemove $((px + $1)) $((py + $2)); }

# F3, then a box from (25, 15) to (140, 80) on the page.
keys F3
at 25 15
xdotool mousedown 1
at 80 50
at 140 80
xdotool mouseup 1
# The block dialog, given the keyboard, and the pointer onto it as a user's would be.
wait_window "^Block Mode Action$"
screenshot block-dialog.png
xdotool mousemove --window "$DIALOG" 20 20
keys alt+c
wait_gone "^Block Mode Action$"
refocus
# The copy follows the pointer 300 units to the right (it is held where the box's second corner
# was) and lands with a click.
at 240 80
at 440 80
screenshot block-target.png
xdotool click 1
xdotool mousemove $((px + 600)) $((py + 400))
screenshot block-copied.png

save_as "$WORK/blocks.nvl"
cp "$WORK/blocks.nvl" "$OUT/blocks.nvl"

# Every note record (type 05 at byte 07) carries a beam link (BeamBack at byte 0C or BeamOn at 0D);
# in the dump, byte k of a record is field k + 3.
"$NVL" dump "$WORK/blocks.nvl" -o "$WORK/blocks.dmp" || fail "nvl dump refused the saved score"
notes=$(awk '/Object data/ { o = 1 } o && $1 == "Record" && $10 == "05"' "$WORK/blocks.dmp" | wc -l)
beamed=$(awk '/Object data/ { o = 1 } o && $1 == "Record" && $10 == "05" && ($15 != "00" || $16 != "00")' "$WORK/blocks.dmp" | wc -l)
[ "$notes" = 6 ] || fail "the saved score holds $notes notes, not six"
[ "$beamed" = 6 ] || fail "only $beamed of the six notes are beamed"

"$NVL" midi "$WORK/blocks.nvl" -o "$WORK/blocks.mid" || fail "nvl midi refused the saved score"
got=$(midicsv "$WORK/blocks.mid" | awk -F', ' '$3 == "Note_on_c" && $6 != 0 { print $5 }' | tr '\n' ' ')
want="72 74 76 72 74 76 "
[ "$got" = "$want" ] || fail "the saved score plays '$got', not '$want'"
echo "the beamed quavers and their copy were saved and play in order"
