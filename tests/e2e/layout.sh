#!/usr/bin/env bash
# The layout commands in the real editor on a cramped score (an ABC tune imported without the
# neaten: notes as entered, crowded at the start of each stave): "Neaten whole score" (Ctrl+F6),
# the "Neaten Stave(s)" dialog from "Neaten Bars...", "Justify system" (Ctrl+J), the page setup
# (landscape) and stave size dialogs, "Repaginate" (Ctrl+F5) and the "Vertical Spacing" dialog.
# The saved score is read back with nvl: the music spread over the staves, the page turned, the
# staves smaller, and the notes sounding exactly as before.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

cat >"$WORK/tune.abc" <<'ABC'
X:1
T:Cramped
M:4/4
L:1/4
K:G
G A B c | d2 B2 | ^c d e f | g4 |
e/f/g d B | c A F D | G2 B2 | A4 |
B c d e | f/g/a g2 | e c A F | G4 |
d B G B | c e A c | B/c/d A F | G4 |]
ABC
"$NVL" abc-import "$WORK/tune.abc" -o "$WORK/layout.nvl" --keep-lines --no-neaten >/dev/null || fail "the tune was not imported"
"$NVL" midi "$WORK/layout.nvl" -o "$WORK/before.mid" || fail "nvl midi refused the imported score"
"$NVL" info "$WORK/layout.nvl" --json >"$WORK/before.json" || fail "nvl info refused the imported score"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\nNeatenfactor=500\n[User]\nLevel=3\n' "$WORK/layout.nvl"
wait_title_is "Notavel 5 - $WORK/layout.nvl"
wait_page
screenshot layout-cramped.png

# Answers the questions that follow a command, each by its title in turn, with its default (Yes,
# OK); then the keyboard goes back to the main window.
answer() {
  for q in "$@"; do
    wait_window "^$q$"
    keys Return
    wait_gone "^$q$"
  done
  refocus
}

# Neaten whole score: every system but the last, within the width its music had. It asks
# nothing; the score, opened unchanged, is then modified.
keys ctrl+F6
wait_title_is "Notavel 5 - $WORK/layout.nvl(modified)"
screenshot layout-neatened.png

# Neaten Bars... (the Page menu opens on its first item; up past the three zoom items): the
# whole score, each system first justified to the end of its staves.
keys alt+p Up Up Up Up Return
wait_window "^Neaten Stave\(s\)$"
keys alt+w
keys alt+j
screenshot layout-neaten-dialog.png
keys Return
wait_gone "^Neaten Stave\(s\)$"
refocus
screenshot layout-justified.png

# Justify system on the first system: its music already ends at the stave's end. It asks
# nothing, and the keys that follow come after it.
keys ctrl+j

# Page setup: landscape; the staves widened to the new width with their objects spread (the
# shorter last stave as much as the others, still ending at its final barline), and the score
# repaginated for the wider, shorter page.
keys alt+o t
wait_window "^This score page setup$"
screenshot layout-page-setup.png
keys alt+d
keys alt+o
answer Warning Confirm
wait_gone "^This score page setup$"

# Stave size (the last item of the Options menu): a fifth of an inch.
keys alt+o Up Return
wait_window "^Set Stave Size$"
keys ctrl+a
xdotool type --delay 30 "0.2"
screenshot layout-stave-size.png
keys Return
answer Warning Confirm
wait_gone "^Set Stave Size$"
# Repaginate: asks nothing; the keys that follow come after it.
keys ctrl+F5

# Adjust vertical stave spacing (seven up from the top of the Page menu): equal steps.
keys alt+p Up Up Up Up Up Up Up Return
wait_window "^Vertical Spacing$"
screenshot layout-vertical-spacing.png
# "Equal spaced systems" (the other choice is the default). Its key shows the button pressed and
# checks it a moment later: OK waits until the screen has changed and then stood still a while.
settled() {
  "$GRAB" "$WORK/again.png" 2>/dev/null || return 1
  if ! cmp -s "$WORK/settled.png" "$WORK/again.png"; then
    mv "$WORK/again.png" "$WORK/settled.png"
    SETTLED_AT=$(now_ms)
    return 1
  fi
  [ $(($(now_ms) - SETTLED_AT)) -ge 400 ]
}
mark_screen
keys alt+s
wait_screen_change "\"Equal spaced systems\" pressed"
mv "$WORK/now.png" "$WORK/settled.png"
SETTLED_AT=$(now_ms)
wait_until "\"Equal spaced systems\" to be checked" settled
keys Return
wait_gone "^Vertical Spacing$"
refocus
screenshot layout-after.png

# Saved under its name: the title loses "(modified)" once the file is written.
keys ctrl+s
wait_title_is "Notavel 5 - $WORK/layout.nvl"
wait_saved "$WORK/layout.nvl"
[ "$WORK/layout.nvl" -nt "$WORK/before.json" ] || fail "the score was not saved"
cp "$WORK/layout.nvl" "$OUT/layout.nvl"

"$NVL" info "$WORK/layout.nvl" --json >"$WORK/after.json" || fail "nvl info refused the saved score"
"$NVL" dump "$WORK/layout.nvl" -o "$OUT/layout.dmp" || fail "nvl dump refused the saved score"
python3 - "$WORK/before.json" "$WORK/after.json" <<'PY' || fail "the layout commands did not do their work"
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
head = after["header"]
assert head["landscape"], head
assert abs(head["stvsiz"] - 0.2) < 0.005 and abs(before["header"]["stvsiz"] - 0.2) > 0.01, head["stvsiz"]
def staves(info):
    return [s for s in info["staves"] if s["n"] >= 1]
b, a = staves(before), staves(after)
assert len(b) == len(a) and len(b) >= 3, (len(b), len(a))
# The score is cramped to begin with: each stave but the last holds its music in its first two
# thirds.
for sb in b[:-1]:
    xb = [o["x"] for o in sb["objects"] if o["type"] == 5]
    assert max(xb) < sb["left_x"] + (sb["right_x"] - sb["left_x"]) * 2 // 3, (sb["n"], xb, sb["right_x"])
for sb, sa in zip(b, a):
    xb = [o["x"] for o in sb["objects"] if o["type"] == 5]
    xa = [o["x"] for o in sa["objects"] if o["type"] == 5]
    if len(xb) < 3: continue
    # Crowded at the start before; after, the music reaches the end of the stave.
    assert max(xa) - min(xa) > max(xb) - min(xb), (sb["n"], xb, xa)
    assert max(o["x"] for o in sa["objects"]) >= sa["right_x"] - 10, (sa["n"], sa["right_x"])
# The last stave, shorter than the others from the start, grew in the same proportion as they did
# (its music at the same spacing) and still ends at its final barline.
last = a[-1]
assert b[-1]["right_x"] < b[0]["right_x"], (b[-1]["right_x"], b[0]["right_x"])
def grown(sb, sa):
    return (sa["right_x"] - sa["left_x"]) / (sb["right_x"] - sb["left_x"])
assert abs(grown(b[-1], last) - grown(b[0], a[0])) < 0.01, (grown(b[-1], last), grown(b[0], a[0]))
end = max(last["objects"], key=lambda o: o["x"])
assert end["type"] == 4 and end["x"] >= last["right_x"] - 10, (end, last["right_x"])
# Equal steps between the systems of the page.
ys = [s["ycoord"] for s in a if s["page_num"] == 1]
steps = [q - p for p, q in zip(ys, ys[1:])]
assert len(steps) >= 2 and max(steps) - min(steps) <= len(steps), ys
PY
"$NVL" midi "$WORK/layout.nvl" -o "$WORK/after.mid" || fail "nvl midi refused the saved score"
notes() { midicsv "$1" | awk -F', ' '$3 == "Note_on_c" || $3 == "Note_off_c" { print $2, $3, $5, $6 }' | sort; }
[ "$(notes "$WORK/before.mid")" = "$(notes "$WORK/after.mid")" ] || fail "the layout changed how the score sounds"
echo "the score was neatened, justified, turned to landscape, its staves made smaller and respaced; it sounds as before"
