#!/usr/bin/env bash
# Stave and bar commands in the real editor: two bars typed, a new system added with Ctrl+N and
# filled by the random tune generator (Ctrl+Shift+M), the stave joined to the new one with
# Ctrl+[, the bars renumbered with Shift+F5; the saved file holds one system of two staves whose
# barlines carry the numbers 2 and 3, the lower stave a clef, a key signature and 32 quavers.
# Then New system undone and redone, the saved bytes compared at each step.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
new_score
keys 4 c space d space slash space e space f space slash space
keys ctrl+n
keys ctrl+shift+m
wait_window "^Random Tune Generator$"
screenshot random_tune.png
keys Return
wait_gone "^Random Tune Generator$"
refocus
keys Prior
keys ctrl+bracketleft
keys shift+F5
screenshot structure.png

save_as "$WORK/structure.nvl"
cp "$WORK/structure.nvl" "$OUT/structure.nvl"

"$NVL" info "$WORK/structure.nvl" --json >"$WORK/info.json" || fail "nvl info refused the saved score"
python3 - "$WORK/info.json" <<'PY' || fail "the saved score has another structure"
import json, sys
info = json.load(open(sys.argv[1]))
staves = [s for s in info["staves"] if s["n"] >= 1]
assert info["nstaves"] == 2, info["nstaves"]
assert staves[0]["join_next"] == 1, "stave 1 is not joined to the new stave"
numbers = [o["data"][4] + 256 * o["data"][5] for o in staves[0]["objects"] if o["type"] == 4]
assert numbers == [2, 3], numbers
assert all(o["type"] != 4 for o in staves[1]["objects"]), "a barline stayed on the lower stave"
tune = [o["type"] for o in staves[1]["objects"]]
assert len(tune) == 34 and tune.count(5) == 32, tune
PY
echo "the new system was joined and the bars numbered"

# New system, Undo, Redo, Undo: each saved file is byte for byte the one before or after the
# new system, and Undo is offered again after the Redo.
refocus
saved_as() {
  wait_title "\(modified\)$"
  keys ctrl+s
  wait_title_is "Notavel 5 - $WORK/structure.nvl"
  cp "$WORK/structure.nvl" "$WORK/$1"
}
cp "$WORK/structure.nvl" "$WORK/before.nvl"
keys ctrl+n
saved_as with-system.nvl
cmp -s "$WORK/before.nvl" "$WORK/with-system.nvl" && fail "Ctrl+N added no system"
keys ctrl+z
saved_as undone.nvl
cmp -s "$WORK/before.nvl" "$WORK/undone.nvl" || fail "Undo did not take the new system away"
keys ctrl+y
saved_as redone.nvl
cmp -s "$WORK/with-system.nvl" "$WORK/redone.nvl" || fail "Redo did not bring the new system back"
keys ctrl+z
saved_as undone-again.nvl
cmp -s "$WORK/before.nvl" "$WORK/undone-again.nvl" || fail "Undo after Redo did not take the system away"
echo "New system, Undo, Redo and Undo again each saved the score they should"
