#!/usr/bin/env bash
# The page's own words under the layout commands in the real editor: a tune imported line by line
# without the neaten (its notes crowded at the start of each stave, so the composer at the right margin is
# the furthest object right), then "Neaten whole score" (Ctrl+F6), "Justify system" (Ctrl+J) and
# "Move last bar down" on the first system. The title and the composer keep their places and
# their words, on the first system, while the music moves.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

cat >"$WORK/tune.abc" <<'ABC'
X:1
T:Page Words
C:Trad. arr. J. Smith
M:4/4
L:1/4
K:G
G A B c | d2 B2 | ^c d e f | g4 |
e/f/g d B | c A F D | G2 B2 | A4 |]
ABC
"$NVL" abc-import "$WORK/tune.abc" -o "$WORK/words.nvl" --keep-lines --no-neaten >/dev/null || fail "the tune was not imported"
"$NVL" info "$WORK/words.nvl" --json >"$WORK/before.json" || fail "nvl info refused the imported score"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n' "$WORK/words.nvl"
wait_title_is "Notavel 5 - $WORK/words.nvl"
wait_page
screenshot page-words-before.png

keys ctrl+F6
wait_title_is "Notavel 5 - $WORK/words.nvl(modified)"
keys ctrl+j
# System menu, Move last bar down: the first system's last bar goes to the second system.
keys alt+y l
refocus
screenshot page-words-after.png

keys ctrl+s
wait_title_is "Notavel 5 - $WORK/words.nvl"
wait_saved "$WORK/words.nvl"
[ "$WORK/words.nvl" -nt "$WORK/before.json" ] || fail "the score was not saved"
cp "$WORK/words.nvl" "$OUT/page-words.nvl"

"$NVL" info "$WORK/words.nvl" --json >"$WORK/after.json" || fail "nvl info refused the saved score"
python3 - "$WORK/before.json" "$WORK/after.json" <<'PY' || fail "the layout commands moved the page's words"
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
def texts(info):
    # Whole texts (pieces joined) of every stave: stave, x, y, words.
    out = []
    for s in info["staves"]:
        slots = {o["slot"]: o for o in s["objects"]}
        for o in s["objects"]:
            if o["type"] != 16 or o["text_flags"] & 128: continue
            words, nxt, seen = o["piece"], o["next_piece"], set()
            while nxt and nxt in slots and nxt not in seen:
                seen.add(nxt); words += slots[nxt]["piece"]; nxt = slots[nxt]["next_piece"]
            out.append((s["n"], o["x"], o["y"], words))
    return out
def notes(info, n):
    return [o["x"] for s in info["staves"] if s["n"] == n for o in s["objects"] if o["type"] == 5]
page = [t for t in texts(before) if t[3] in ("Page Words", "Trad. arr. J. Smith")]
assert len(page) == 2, texts(before)
for t in page:
    assert t in texts(after), (t, texts(after))
# The music did move: the second system took a bar.
assert len(notes(after, 2)) > len(notes(before, 2)), (notes(before, 2), notes(after, 2))
PY
echo "the title and the composer stayed where they were through the neaten, justify and bar move"
