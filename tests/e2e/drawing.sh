#!/usr/bin/env bash
# Words and marks in the real editor: a title and a tempo text typed in Text mode, a verse of
# lyrics under a tune in Lyric mode, a slur drawn in Curve mode and a hairpin dragged in Hairpin
# mode, a rectangle from the shapes dialog. The saved score holds them all, reloads clean and renders with nvl.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
new_score
# G A B C D crotchets at x 37, 90, 143, 196, 249 (an extra Space between them) on the stave whose
# centre line is at y 54.
keys 4 i g space space a space space b space space c space space d space space
wait_page
# The pointer's moves reach the editor in order with the keys and clicks.
at() { xdotool mousemove $((px + $1)) $((py + $2)); }

# A title, set where the caret is put by a click, and a tempo text.
keys F9
at 300 20; xdotool click 1
xdotool type --delay 20 "Evening Song"
keys Return
keys F9
at 37 25; xdotool click 1
xdotool type --delay 20 "Andante"
keys Return
# The verse: syllables step from note to note; a hyphen joins the parts of a word.
keys ctrl+F9
xdotool type --delay 30 "Sleep, my love, sleep"
keys Return
# A slur over the first three notes: three points, then the right button.
keys F12
at 37 36; xdotool click 1
at 90 26; xdotool click 1
at 143 30; xdotool click 1
xdotool click 3
# A crescendo hairpin under the last two notes.
keys ctrl+F11
at 190 84; xdotool mousedown 1
at 230 88
at 260 89; xdotool mouseup 1
# A rectangle from the shapes dialog: two clicks for its corners.
keys ctrl+F10
wait_window "^Miscellaneous shapes$"
keys Return
wait_gone "^Miscellaneous shapes$"
refocus
at 420 120; xdotool click 1
at 470 150; xdotool click 1
xdotool mousemove $((px + 400)) $((py + 400))
screenshot drawn.png

save_as "$WORK/song.nvl"
cp "$WORK/song.nvl" "$OUT/song.nvl"
"$NVL" check "$WORK/song.nvl" >/dev/null || fail "the saved score does not load clean"
info=$("$NVL" info "$WORK/song.nvl")
count() { echo "$info" | awk -v t="$1" '$1 == t { print $3 }'; }
[ "$(count Curve)" = 3 ] || fail "expected a curve of three points: $info"
[ "$(count Hairpin)" = 1 ] || fail "expected one hairpin: $info"
[ "$(count Drawobject)" = 1 ] || fail "expected one shape: $info"
# Evening, Song, Andante and the four syllables Sleep, my love, sleep.
[ "$(count Text)" = 7 ] || fail "expected seven words: $info"
"$NVL" render "$WORK/song.nvl" -o "$OUT/song-rendered.png" || fail "nvl render refused the saved score"
echo "texts, lyrics, the slur and the hairpin were saved"

# Reverse hairpin: Ctrl+H on the hairpin under the pointer turns the crescendo into a diminuendo
# over the same span (its apex at the other end); the save keeps it.
hairpin() {
  "$NVL" info "$WORK/song.nvl" --json | python3 -c '
import json, sys
for s in json.load(sys.stdin)["staves"]:
    for o in s["objects"]:
        if o["type"] == 17:
            print(o["x"], o["y"], int.from_bytes(bytes(o["data"][0:2]), "little", signed=True))'
}
read -r hx hy hdx < <(hairpin)
[ "${hdx:-0}" -gt 0 ] || fail "the hairpin was not saved as a crescendo: $(hairpin)"
before=$(md5sum <"$WORK/song.nvl")
song_saved_again() { [ "$(md5sum <"$WORK/song.nvl")" != "$before" ] && saved_whole "$WORK/song.nvl"; }
keys F10
at "$hx" "$hy"
keys ctrl+h ctrl+s
wait_until "the reversed hairpin to be saved" song_saved_again
want="$((hx + hdx)) $hy $((-hdx))"
[ "$(hairpin)" = "$want" ] || fail "Ctrl+H left the hairpin at $(hairpin), not $want"
echo "Reverse hairpin turned the crescendo into a diminuendo over the same span and the save kept it"
