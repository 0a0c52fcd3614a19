#!/usr/bin/env bash
# A newcomer's first hour as one job, in one editor session at the settings a new user has: the
# New score dialog (title, composer, voice and piano, D major, 6/8, eight bars), eight bars typed
# with a dotted note, a tie, a slur, a chord and a rest, a verse of lyrics, a dynamic and a
# hairpin, a repeat with first and second endings, Transpose to C, Ctrl+S, Export PDF and
# MusicXML. Every key press, click, drag and typed word of the user is counted and the count
# printed. The saved score is read back with nvl (notes, syllables, endings, key), the PDF with
# pdfinfo and the MusicXML export by MuseScore 3 (when installed) with its title and composer.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

# The user's actions, counted as they are given: a key (with its modifiers) is one, a word typed
# is one (a file name too), a click, a drag or a pointing at an object is one.
ACTIONS=0
press() {
  keys "$@"
  ACTIONS=$((ACTIONS + $#))
}
words() {
  xdotool type --delay 15 -- "$1"
  ACTIONS=$((ACTIONS + $(wc -w <<<"$1")))
}
point() {
  xdotool mousemove "$1" "$2"
  ACTIONS=$((ACTIONS + 1))
}
click() {
  xdotool mousemove "$1" "$2" click 1
  ACTIONS=$((ACTIONS + 1))
}
drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
  xdotool mousemove "$3" "$4" mouseup 1
  ACTIONS=$((ACTIONS + 1))
}
step() { echo "after $1: $ACTIONS actions"; }

start_editor '[Options]\nTips=0\n'

# File > New: the dialog, filled in from the keyboard.
press alt+f n
wait_window "^New score$"
words "Skye Boat Song"
press alt+o
words "Trad."
press alt+i
words "Voice and"
press alt+k
words "D"
press alt+m ctrl+a
words "6/8"
press alt+r ctrl+a
words "8"
screenshot first-hour-dialog.png
press Return
wait_gone "^New score$"
wait_title_is "Notavel 5 - NONAME1.NVL"
wait_page
refocus
# Saved at once under its name, as a careful user does.
press ctrl+s
wait_window "^Save Score As$"
words "$WORK/skye.nvl"
press Return
wait_gone "^Save Score As$"
wait_title_is "Notavel 5 - $WORK/skye.nvl"
wait_saved "$WORK/skye.nvl"
refocus
step "the new score"

# Where things are on the page, as the user sees them: the voice's stave and its barlines.
info() { "$NVL" info "$WORK/skye.nvl" --json; }
query() {
  info | python3 -c "
import json, sys
score = json.load(sys.stdin)
staves = score['staves'][1:]
voice = [s for i, s in enumerate(staves) if i % 3 == 0]
st = voice[0]
objs = st['objects']
y0 = st['ycoord']
$1"
}
read -r vy < <(query "print(y0)")
read -r -a bar < <(query "print(*sorted(o['x'] for o in objs if o['type'] == 4))")
[ "${#bar[@]}" -ge 4 ] || fail "the first system has ${#bar[@]} barlines, not four or more"

# Eight bars in 6/8 on the voice's stave, the cursor waiting in bar 1. A full bar takes the
# cursor into the next bar, and the last bar of a system to the next system.
# A letter gives the nearest note of its name; Down takes it an octave lower.
# 1: D. E F G   2: A. tied to A, G F   3: E F slurred, G A.   4: the chord D F A. and a rest
# 5: D.. (dotted minim)   6: F E D E.   7: A. F.   8: D..
press 4 d period space 5 e space f space g space
press 4 a period space 5 a t space g space f space
press 5 e space f u space g space 4 a period space
press 4 d Down period Return f Return a space z period space
press 3 d Down period space
press 5 f space e space d space 4 e period space
press 4 a period space f period space
press 3 d period space
screenshot first-hour-notes.png
step "eight bars"

# The repeat: the pointer on the barline after bar 4 (objects are unlocked as the program
# starts), / until it is a repeat.
point $((px + bar[3])) $((py + vy))
press slash slash slash
# The endings: a click in bar 4, Add > First/second-time bar; then bar 5, the first of the next
# system, reached from the keyboard (the next system, the start of the stave, the first note).
click $((px + bar[2] + 10)) $((py + vy))
press alt+a f
press ctrl+Next Home Tab
press alt+a f
step "the repeat and its endings"

# A dynamic over bar 1 (over the stave, as the words go under it), after the metronome mark:
# Symbol mode, its name typed in the palette, a click where it goes. First back to the first
# system (Ctrl+PgUp): what is placed belongs to the stave the cursor is on.
press ctrl+Prior
press ctrl+F12
wait_window "^Select Symbol$"
words "mf"
press Return
wait_gone "^Select Symbol$"
refocus
click $((px + bar[0] - 45)) $((py + vy - 34))
# A crescendo over bar 3, dragged in Hairpin mode.
press ctrl+F11
drag $((px + bar[1] + 8)) $((py + vy - 34)) $((px + bar[2] - 8)) $((py + vy - 34))
press Escape
step "the dynamic and the hairpin"

# A verse under the voice's first four bars: Lyric mode from the first note, a syllable a note.
VERSE="Speed bon-nie boat like a bird on the wing, on-ward the"
press ctrl+F9
words "$VERSE"
press Return
# Page > Neaten whole score gives the words their room, once its question is answered.
press ctrl+F6
wait_window "^Warning$"
press Return
wait_gone "^Warning$"
refocus
screenshot first-hour-lyrics.png
step "the verse"

# Transpose the whole score down a tone to C, then save.
press alt+t c
wait_window "^Transposing$"
# Alt+W chooses the whole score at once, so the Enter typed soon after acts on it.
wait_screen_still "the Transposing window drawn"
press alt+w alt+s ctrl+a
words "-2"
press Return
wait_window "^Confirm$"
press Return
wait_gone "^Transposing$"
press ctrl+s
wait_title_is "Notavel 5 - $WORK/skye.nvl"
wait_saved "$WORK/skye.nvl"
step "Transpose and Ctrl+S"

# File > Export > PDF and MusicXML, the names proposed taken as they are.
press alt+f e p
wait_window "^Export PDF$"
press Return
wait_gone "^Export PDF$"
wait_until "skye.pdf to be written" test -s "$WORK/skye.pdf"
refocus
press alt+f e x
wait_window "^Export as MusicXML$"
press Return
wait_gone "^Export as MusicXML$"
wait_until "skye.musicxml to be written" test -s "$WORK/skye.musicxml"
refocus
screenshot first-hour-page.png
step "the exports"
echo "the whole job took $ACTIONS user actions"

# The saved score read back: the notes of the voice, the syllables, the endings, the key of C.
cp "$WORK/skye.nvl" "$OUT/first-hour.nvl"
syllables=$(wc -w <<<"${VERSE//-/ }")
python3 - "$syllables" <<EOF || fail "the saved score is not the one made"
import json, subprocess, sys
score = json.loads(subprocess.run(["$NVL", "info", "$WORK/skye.nvl", "--json"], capture_output=True, check=True).stdout)
staves = score["staves"][1:]
voice = [s for i, s in enumerate(staves) if i % 3 == 0]
objs = [(s, o) for s in voice for o in s["objects"]]
heads = [o for s, o in objs if o["type"] == 5]
# 4 + 4 + 4 + (3 in the chord and a rest) + 1 + 4 + 2 + 1
assert len(heads) == 24, f"{len(heads)} notes and rests on the voice's staves, not 24"
lyrics = [o for s, o in objs if o["type"] == 16 and o["y"] > s["ycoord"] + 8 and o["text_flags"] < 128 and o["piece"] != "-"]
assert len(lyrics) == int(sys.argv[1]), f"{len(lyrics)} syllables saved, not {sys.argv[1]}"
numbers = sorted(o["piece"] for s, o in objs if o["type"] == 16 and o["piece"] in ("1.", "2."))
assert numbers == ["1.", "2."], f"the endings are numbered {numbers}"
brackets = [o for s, o in objs if o["type"] == 11 and o["y"] < s["ycoord"] - 8]
assert len(brackets) >= 2, f"{len(brackets)} ending brackets"
assert any(o.get("glyph") == 141 for s, o in objs), "no mf over the voice"
hairpins = [o for s, o in objs if o["type"] == 17]
assert len(hairpins) == 1 and hairpins[0]["data"][2] >= 6, f"the hairpin {hairpins} does not open"
keys = [o["data"][0] for s in staves for o in s["objects"] if o["type"] == 1]
assert all(k == 0 for k in keys), f"key signatures after Transpose: {keys}"
EOF
"$NVL" abc-export "$WORK/skye.nvl" -o "$WORK/skye.abc" || fail "nvl abc-export refused the saved score"
grep -q "^T:Skye Boat Song" "$WORK/skye.abc" || fail "the title is lost: $(head -5 "$WORK/skye.abc")"
grep -q "^C:Trad\." "$WORK/skye.abc" || fail "the composer is lost: $(head -5 "$WORK/skye.abc")"
grep -q "^K:C" "$WORK/skye.abc" || fail "the tune is not in C: $(grep '^K:' "$WORK/skye.abc")"
pdfinfo "$WORK/skye.pdf" | grep -q "^Pages: *1$" || fail "the PDF is not one page: $(pdfinfo "$WORK/skye.pdf")"
echo "the saved score holds 24 notes and rests, $syllables syllables, both endings, mf, a hairpin, in C"
if command -v mscore3 >/dev/null; then
  QT_QPA_PLATFORM=offscreen timeout 60 mscore3 -o "$WORK/skye.mscx" "$WORK/skye.musicxml" \
    >"$WORK/mscore.log" 2>&1 || fail "MuseScore 3 refused the export: $(tail -5 "$WORK/mscore.log")"
  grep -q "<text>Skye Boat Song</text>" "$WORK/skye.mscx" || fail "MuseScore 3 lost the title"
  grep -q "<text>Trad.</text>" "$WORK/skye.mscx" || fail "MuseScore 3 lost the composer"
  echo "MuseScore 3 read the MusicXML export with its title and composer"
fi
