#!/usr/bin/env bash
# A beginner's new score in the real editor: File > New, the New score dialog filled in with the
# keys (title, composer, voice and piano, D major, 6/8, a pickup, eight bars), a note typed into
# the pickup bar, saved; then File > Export > PDF and MusicXML. The files are read back: the
# score by nvl (staves, clefs, key, time, the note in the first bar, the title), the PDF by
# pdfinfo, the MusicXML by our own reader and by MuseScore 3 with the title and composer intact;
# MIDI and a PNG picture of the page exported, and the MusicXML imported again and saved under a
# bare name.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nLock=1\n[User]\nLevel=1\n'
keys alt+f n
wait_window "^New score$"
# The title field has the keyboard when the dialog opens.
xdotool type --delay 15 "Skye Boat Song"
keys alt+o
xdotool type --delay 15 "Trad."
keys alt+i
xdotool type --delay 15 "Voice and"
keys alt+k
xdotool type --delay 15 "D"
keys alt+m ctrl+a
xdotool type --delay 15 "6/8"
keys alt+u ctrl+a
xdotool type --delay 15 "1"
keys alt+r ctrl+a
xdotool type --delay 15 "8"
screenshot newscore-dialog.png
keys Return
wait_gone "^New score$"
wait_title_is "Notavel 5 - NONAME1.NVL"
wait_page
refocus
screenshot newscore-page.png
# A quaver A in the pickup bar, where the cursor starts.
keys 5 a space
save_as "$WORK/skye.nvl"
cp "$WORK/skye.nvl" "$OUT/newscore-skye.nvl"

"$NVL" info "$WORK/skye.nvl" --json >"$WORK/skye.json" || fail "nvl info refused the saved score"
python3 - "$WORK/skye.json" <<'EOF' || fail "the new score is not the one asked for"
import json, sys
d = json.load(open(sys.argv[1]))
staves = d["staves"][1:]
assert len(staves) % 3 == 0 and len(staves) >= 6, f"{len(staves)} staves"
def objs(s, t):
    return [o for o in s["objects"] if o["type"] == t]
for i, s in enumerate(staves):
    clef = objs(s, 0)
    assert len(clef) == 1, f"stave {i + 1}: {len(clef)} clefs"
    want = 1 if i % 3 == 2 else 0  # voice and right hand treble, left hand bass
    assert clef[0]["data"][0] == want, f"stave {i + 1}: clef {clef[0]['data'][0]}"
    keys = objs(s, 1)
    assert len(keys) == 1 and keys[0]["data"][0] == 2, f"stave {i + 1}: key {keys}"
    assert (len(objs(s, 2)) == 1) == (i < 3), f"stave {i + 1}: time signatures {objs(s, 2)}"
    assert s["join_next"] == (i % 3 != 2), f"stave {i + 1}: join"
assert staves[1]["brace_next"] and not staves[0]["brace_next"], "the piano's brace"
bars = sum(len(objs(s, 4)) for s in staves[0::3])
assert bars == 9, f"{bars} bars on the voice's staves, not a pickup and eight"
time = objs(staves[0], 2)[0]
assert time["data"][:2] == [6, 8], f"time {time['data'][:2]}"
notes = objs(staves[0], 5)
first_bar = objs(staves[0], 4)[0]["x"]
assert len(notes) == 1, f"{len(notes)} notes on the voice's first stave"
assert time["x"] < notes[0]["x"] < first_bar, f"note at {notes[0]['x']}, time at {time['x']}, barline at {first_bar}"
EOF
"$NVL" abc-export "$WORK/skye.nvl" -o "$WORK/skye.abc" || fail "nvl abc-export refused the score"
grep -q "^T:Skye Boat Song" "$WORK/skye.abc" || fail "the title is not the score's: $(head -5 "$WORK/skye.abc")"
grep -q "^C:Trad\." "$WORK/skye.abc" || fail "the composer is not the score's: $(head -5 "$WORK/skye.abc")"
echo "the New score dialog made a laid-out voice and piano score, typed into from its first bar"

# File > Export > PDF.
keys alt+f e p
wait_window "^Export PDF$"
xdotool type --delay 15 "$WORK/skye"
keys Return
wait_gone "^Export PDF$"
wait_until "skye.pdf to be written" test -s "$WORK/skye.pdf"
refocus
pdfinfo "$WORK/skye.pdf" >"$WORK/pdfinfo.txt" || fail "pdfinfo cannot read the exported PDF"
grep -q "^Pages: *1$" "$WORK/pdfinfo.txt" || fail "the PDF is not one page: $(cat "$WORK/pdfinfo.txt")"
grep -Eq "^Page size: *595(\.[0-9]+)? x 842" "$WORK/pdfinfo.txt" || fail "the PDF is not A4: $(grep size "$WORK/pdfinfo.txt")"

# File > Export > MusicXML, the bare name given the extension.
keys alt+f e x
wait_window "^Export as MusicXML$"
xdotool type --delay 15 "$WORK/skye-export"
keys Return
wait_gone "^Export as MusicXML$"
wait_until "skye-export.musicxml to be written" test -s "$WORK/skye-export.musicxml"
refocus
"$NVL" musicxml-import "$WORK/skye-export.musicxml" -o "$WORK/back.nvl" || fail "our reader refused the export"
"$NVL" abc-export "$WORK/back.nvl" -o "$WORK/back.abc" || fail "nvl abc-export refused the read-back score"
grep -q "^T:Skye Boat Song" "$WORK/back.abc" || fail "the title was lost on the way: $(head -5 "$WORK/back.abc")"
grep -q "^C:Trad\." "$WORK/back.abc" || fail "the composer was lost on the way: $(head -5 "$WORK/back.abc")"
if command -v mscore3 >/dev/null; then
  QT_QPA_PLATFORM=offscreen timeout 60 mscore3 -o "$WORK/skye.mscx" "$WORK/skye-export.musicxml" \
    >"$WORK/mscore.log" 2>&1 || fail "MuseScore 3 refused the export: $(tail -5 "$WORK/mscore.log")"
  grep -q "<text>Skye Boat Song</text>" "$WORK/skye.mscx" || fail "MuseScore 3 lost the title"
  grep -q "<text>Trad.</text>" "$WORK/skye.mscx" || fail "MuseScore 3 lost the composer"
  echo "MuseScore 3 read the MusicXML export with its title and composer"
fi
cp "$WORK/skye.pdf" "$OUT/newscore-skye.pdf"
echo "File > Export wrote skye.pdf (A4, one page) and skye-export.musicxml"

# File > Export > MIDI: the typed note is the one note-on.
keys alt+f e m
wait_window "^Export MIDI$"
xdotool type --delay 15 "$WORK/skye"
keys Return
wait_gone "^Export MIDI$"
wait_until "skye.mid to be written" test -s "$WORK/skye.mid"
refocus
ons=$(midicsv "$WORK/skye.mid" | awk -F', ' '$3 == "Note_on_c" && $6 != 0' | wc -l)
[ "$ons" -eq 1 ] || fail "the MIDI export holds $ons notes, not the one typed"

# File > Export > Picture of this page, PNG chosen in the type box under the name: the bare
# name gets .png, not the .pcx of the first type.
keys alt+f e i
wait_window "^Save page as picture$"
xdotool type --delay 15 "$WORK/page"
keys Tab Down Down Return
wait_gone "^Save page as picture$"
wait_until "page.png to be written" test -s "$WORK/page.png"
refocus
[ ! -e "$WORK/page.pcx" ] || fail "the picture was written as page.pcx"
file "$WORK/page.png" | grep -q "PNG image" || fail "page.png is no PNG: $(file "$WORK/page.png")"
echo "File > Export > MIDI and Picture wrote skye.mid and page.png"

# File > Import MusicXML...: the score it makes is saved under a bare name typed, with .nvl added.
keys ctrl+F4
wait_title_is "Notavel 5"
keys alt+f m
wait_window "^Import MusicXML$"
xdotool type --delay 15 "$WORK/skye-export.musicxml"
keys Return
wait_window "^Save the imported score as$"
keys ctrl+a
xdotool type --delay 15 "$WORK/imported"
keys Return
wait_gone "^Save the imported score as$"
wait_title_is "Notavel 5 - $WORK/imported.nvl"
wait_saved "$WORK/imported.nvl"
echo "the imported score was saved as imported.nvl"
