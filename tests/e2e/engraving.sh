#!/usr/bin/env bash
# "Check engraving..." in the real editor: a tune whose words run into each other (an ABC tune of
# long syllables under quavers, imported without the neaten) lists its collisions as nvl lint does;
# choosing the first row gives that object the focus, Delete takes it away, and the saved score
# has fewer collisions by nvl lint.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

cat >"$WORK/tune.abc" <<'ABC'
X:1
T:Crowded
M:4/4
L:1/8
K:G
ABcd efga | ABcd efga |]
w:wonderful marvellous beautiful glorious wonderful marvellous beautiful glorious \
w:wonderful marvellous beautiful glorious wonderful marvellous beautiful glorious
ABC
"$NVL" abc-import "$WORK/tune.abc" -o "$WORK/crowded.nvl" --no-neaten >/dev/null || fail "the tune was not imported"
total() { { "$NVL" lint "$1" 2>/dev/null || true; } | awk '$1 == "total" { print $2 }'; }
before=$(total "$WORK/crowded.nvl")
[ "${before:-0}" -gt 0 ] || fail "the crowded tune has no collisions to list"
# The exit code says that some were found.
if "$NVL" lint "$WORK/crowded.nvl" >/dev/null 2>&1; then fail "nvl lint exited 0 with $before collisions"; fi

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n' "$WORK/crowded.nvl"
wait_title_is "Notavel 5 - $WORK/crowded.nvl"
wait_page
# The pointer away from the music, so that no object takes the focus by it.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
xdotool mousemove $((X + 1200)) $((Y + 1000))

keys alt+t e
wait_window "^Check engraving$"
screenshot engraving-list.png
# The first row: the page shows its object with the focus.
mark_screen
keys Down
wait_screen_change "the first collision's object given the focus"
screenshot engraving-chosen.png

# Delete in the score window takes the object away.
refocus
keys Delete
wait_title "\(modified\)$"
keys ctrl+s
wait_title_is "Notavel 5 - $WORK/crowded.nvl"
wait_saved "$WORK/crowded.nvl"
cp "$WORK/crowded.nvl" "$OUT/engraving.nvl"
after=$(total "$WORK/crowded.nvl")
[ "$after" -lt "$before" ] || fail "deleting the chosen object left $after collisions of $before"

# Check again lists what is left.
give_focus "$DIALOG" "the check's window"
mark_screen
keys alt+a
wait_screen_change "the list checked again"
screenshot engraving-again.png
echo "engraving: $before collisions, $after after deleting the first one listed"

# A song as a user writes it, then lays it out: chord symbols over the notes, two verses under
# them, dynamics, a title and a composer, two lines imported as they stand (crowded, without the
# neaten), and a hairpin dragged under the first line in Hairpin mode. "Neaten whole score" makes
# room for the words across (the hairpin goes above the stave, over the chord symbols),
# "Repaginate" down the page: the second system clear of the first one's verses, the first clear
# under the composer, which stays where it is. Nothing printed collides (before: the verses on the
# second system's chord symbols and dynamic, the composer on the last chord symbol).
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
cat >"$WORK/song.abc" <<'ABC'
X:1
T:Evening Song
C:Trad. arr. J. Smith
M:3/4
L:1/4
K:G
!p!"G"G A B | "C"c2 B | "Am"A G A | d2 "D7"c |
w:Sleep, my dar-ling, sleep, the night is com-ing
w:Rest, my trea-sure, rest, the stars are shin-ing
!mf!"G"B c d | "Em"e2 d | "C"c B A | "G"G3 |]
w:Close your eyes and dream, the moon is near
w:Soft the wind, still the hill, owls are here
ABC
"$NVL" abc-import "$WORK/song.abc" -o "$WORK/song.nvl" --keep-lines --no-neaten >/dev/null || fail "the song was not imported"
composer() { "$NVL" info "$1" --json | python3 -c '
import json, sys
for s in json.load(sys.stdin)["staves"]:
    for o in s["objects"]:
        if o["type"] == 16 and o["piece"].startswith("Trad. arr"): print(o["x"], o["y"])'; }
where=$(composer "$WORK/song.nvl")
start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n' "$WORK/song.nvl"
wait_title_is "Notavel 5 - $WORK/song.nvl"
wait_page
keys ctrl+F11
xdotool mousemove $((px + 300)) $((py + 192)) mousedown 1
xdotool mousemove $((px + 360)) $((py + 194))
xdotool mousemove $((px + 420)) $((py + 195)) mouseup 1
keys F7
screenshot song-before.png
keys ctrl+F6
wait_title_is "Notavel 5 - $WORK/song.nvl(modified)"
keys ctrl+F5
refocus
screenshot song-after.png
keys ctrl+s
wait_title_is "Notavel 5 - $WORK/song.nvl"
wait_saved "$WORK/song.nvl"
cp "$WORK/song.nvl" "$OUT/engraving-song.nvl"
[ "$("$NVL" info "$WORK/song.nvl" | awk '$1 == "Hairpin" { print $3 }')" = 1 ] || fail "the hairpin was not saved"
[ "$(composer "$WORK/song.nvl")" = "$where" ] || fail "the composer moved from $where to $(composer "$WORK/song.nvl")"
"$NVL" lint "$WORK/song.nvl" >"$WORK/song-lint.txt" 2>&1 || fail "the laid out song still collides: $(cat "$WORK/song-lint.txt")"
echo "engraving: the song laid out by Neaten whole score and Repaginate has no collisions"

# A song for voice and piano imported from MusicXML (Brahms, Ständchen, from OpenScore's Lieder).
# The import makes the room itself: none of its words collide. Imported without the layout
# (--no-neaten), its three verses stand on the piano's stems and beams and its dynamics on the
# syllables; "Repaginate" sets the dynamics above the voice and moves each piano stave down as far
# as the words over it need: nothing sung collides afterwards.
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
"$NVL" musicxml-import "$here/../musicxml/corpus/lieder-lc5729178.mxl" -o "$WORK/laid-out.nvl" >/dev/null ||
  fail "the song was not imported"
"$NVL" lint "$WORK/laid-out.nvl" >"$WORK/laid-out.txt" 2>&1 || true
! grep -E "lyric|dynamic|hairpin" "$WORK/laid-out.txt" || fail "the imported song's words collide"
"$NVL" musicxml-import "$here/../musicxml/corpus/lieder-lc5729178.mxl" -o "$WORK/lied.nvl" --no-neaten >/dev/null ||
  fail "the song was not imported without its layout"
before=$(total "$WORK/lied.nvl")
"$NVL" lint "$WORK/lied.nvl" >"$WORK/lied-before.txt" 2>&1 || true
grep -q "lyric" "$WORK/lied-before.txt" || fail "the imported song has no words on its notes to mend"
start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n' "$WORK/lied.nvl"
wait_title_is "Notavel 5 - $WORK/lied.nvl"
wait_page
keys ctrl+F5
wait_title_is "Notavel 5 - $WORK/lied.nvl(modified)"
screenshot lied-after.png
keys ctrl+s
wait_title_is "Notavel 5 - $WORK/lied.nvl"
wait_saved "$WORK/lied.nvl"
cp "$WORK/lied.nvl" "$OUT/engraving-lied.nvl"
after=$(total "$WORK/lied.nvl")
"$NVL" lint "$WORK/lied.nvl" >"$WORK/lied-lint.txt" 2>&1 || true
! grep -E "lyric|dynamic|hairpin" "$WORK/lied-lint.txt" || fail "words still collide after Repaginate"
[ "$after" -lt "$before" ] || fail "Repaginate left $after collisions of $before"
echo "engraving: the imported song after Repaginate: $before collisions before, $after after, none of its words"
