#!/usr/bin/env bash
# A repeated tune as a musician enters it in the real editor: quavers beamed by the beat as they
# are typed, first- and second-time bars from the Add menu at the cursor, a verse of lyrics under
# the stave taken back by one Undo, and a title of several words dragged by its letters as one.
# The saved file is read back with nvl: the beams, the brackets and their numbers, the lyrics, the
# title, and the performance playing the first ending, then the second.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
new_score
keys ctrl+q space
keys ctrl+t
wait_window "^Time signature$"
keys Return
wait_gone "^Time signature$"
refocus
keys Return space
# |: C D E F quavers, G A | B A G F :| E D C D ||
keys slash slash slash space
keys 5 c space d space e space f space 4 g space a space slash space
keys b space a space g space f space slash slash slash slash space
keys e space d space c space d space slash slash space
# The first ending over bar 2, the second over bar 3: the cursor on their first notes by Tab
# (the notes of bar 1 are seven steps from the start), then Add > First/second-time bar.
keys Home Tab Tab Tab Tab Tab Tab Tab
keys alt+a f
keys Tab Tab Tab Tab
keys alt+a f
screenshot endings.png

save_as "$WORK/tune.nvl"
info() { "$NVL" info "$WORK/tune.nvl" --json; }
query() {
  info | python3 -c "
import json, sys
score = json.load(sys.stdin)
st = score['staves'][1]
objs = st['objects']
y0 = st['ycoord']
$1"
}

# Beams: C-D and E-F, the crotchets alone.
beams=$(query "print(' '.join(str(int(o['beam_on'] != 0)) for o in objs if o['type'] == 5))")
[ "$beams" = "1 0 1 0 0 0 0 0 0 0 0 0 0 0" ] || fail "the quavers were beamed as \"$beams\", not by the beat"
# Two brackets above the stave, numbered 1. and 2.
brackets=$(query "print(sum(1 for o in objs if o['type'] == 11 and o['y'] < y0 - 8))")
[ "$brackets" = 2 ] || fail "$brackets ending brackets were saved, not 2"
numbers=$(query "print(' '.join(o['piece'] for o in objs if o['type'] == 16 and o['y'] < y0))")
[ "$numbers" = "1. 2." ] || fail "the endings are numbered \"$numbers\", not \"1. 2.\""
"$NVL" midi "$WORK/tune.nvl" -o "$WORK/tune.mid" || fail "nvl midi refused the saved score"
got=$(midicsv "$WORK/tune.mid" | awk -F', ' '$3 == "Note_on_c" && $6 != 0 { print $5 }' | tr '\n' ' ')
want="72 74 76 77 79 81 83 81 79 77 72 74 76 77 79 81 76 74 72 74 "
[ "$got" = "$want" ] || fail "the endings play \"$got\", not \"$want\""
abc=$("$NVL" abc-export "$WORK/tune.nvl" -o -) || fail "nvl abc-export refused the saved score"
[[ "$abc" == *"[1"*"[2"* ]] || fail "the ABC export has no endings: $abc"
xml=$("$NVL" musicxml-export "$WORK/tune.nvl" -o -) || fail "nvl musicxml-export refused the saved score"
[[ "$xml" == *'<ending'*'number="1"'*'<ending'*'number="2"'* ]] || fail "the MusicXML export has no endings"
echo "quavers beamed by the beat; the endings saved, numbered, played in turn and exported"

# A verse of lyrics: each syllable under its note, all under this stave; one Undo takes it away.
keys ctrl+F9
xdotool type --delay 20 "Speed bon-nie boat like a bird on the wing"
keys Return
screenshot lyrics.png
keys ctrl+s
lyrics_saved() { [ "$(query "print(sum(1 for o in objs if o['type'] == 16 and o['y'] > y0))")" = "$1" ]; }
wait_until "the verse to be saved" lyrics_saved 11
low=$(query "print(max(o['y'] for o in objs if o['type'] == 16 and o['y'] > y0) - y0)")
[ "$low" -le 40 ] || fail "the lyrics hang $low units under the stave's centre line, too far from it"
keys ctrl+z ctrl+s
wait_until "one Undo to take the whole verse away" lyrics_saved 0
echo "the verse was saved under its stave and taken away by one Undo"

# A title of three words is one text; dragged by its letters, it moves whole.
keys F9
xdotool type --delay 20 "Skye Boat Song"
keys Return ctrl+s
title_saved() { [ -n "$(query "print(' '.join(str(o['x']) for o in objs if o['type'] == 16 and o['piece'].startswith('Skye')))")" ]; }
wait_until "the title to be saved" title_saved
read -r tx ty < <(query "print(*[(o['x'], o['y']) for o in objs if o['type'] == 16 and o['piece'].startswith('Skye')][0])")
words=$(query "print(sum(1 for o in objs if o['type'] == 16 and o['text_flags'] < 128 and o['y'] < y0 - 8 and o['piece'] not in ('1.', '2.')))")
[ "$words" = 1 ] || fail "the title was saved as $words objects, not one"
# F9 put the caret above the stave: the letters (hanging from the text's y) stay clear of the top
# line, 16 units above the centre line.
y0=$(query "print(y0)")
[ $((ty + 14)) -le $((y0 - 16)) ] || fail "the title typed after F9 hangs into the stave: its top at $ty, the top line at $((y0 - 16))"
keys F10
wait_page
# The pointer on the letters of "Song" (below the text's y: it hangs from there), then dragged.
xdotool mousemove $((px + tx + 70)) $((py + ty + 6))
screenshot title_focus.png
xdotool mousedown 1
xdotool mousemove $((px + tx + 90)) $((py + ty + 6))
xdotool mousemove $((px + tx + 110)) $((py + ty + 6))
xdotool mouseup 1
keys ctrl+s
moved() { [ "$(query "print(*[o['x'] for o in objs if o['type'] == 16 and o['piece'].startswith('Skye')])")" = $((tx + 40)) ]; }
wait_until "the whole title to move 40 units right" moved
screenshot title_moved.png
echo "the title is one object, grabbed by its letters and dragged whole"

# A selection drags as one: Shift+click on the title and on the first ending's number, then a drag
# from the title moves both, and the number takes its bracket along.
read -r nx ny < <(query "print(*[(o['x'], o['y']) for o in objs if o['type'] == 16 and o['piece'] == '1.'][0])")
read -r bx < <(query "print(min(o['x'] for o in objs if o['type'] == 11))")
xdotool mousemove $((px + tx + 40 + 70)) $((py + ty + 6))
xdotool keydown shift click 1 keyup shift
xdotool mousemove $((px + nx + 5)) $((py + ny + 8))
xdotool keydown shift click 1 keyup shift
xdotool mousemove $((px + tx + 40 + 70)) $((py + ty + 6))
xdotool mousedown 1
xdotool mousemove $((px + tx + 40 + 80)) $((py + ty + 6))
xdotool mousemove $((px + tx + 40 + 90)) $((py + ty + 6))
xdotool mouseup 1
keys ctrl+s
number_moved() { [ "$(query "print(*[o['x'] for o in objs if o['type'] == 16 and o['piece'] == '1.'])")" = $((nx + 20)) ]; }
wait_until "the selected number to move 20 units right" number_moved
[ "$(query "print(min(o['x'] for o in objs if o['type'] == 11))")" = $((bx + 20)) ] || fail "the bracket stayed behind its number"
moved_again() { [ "$(query "print(*[o['x'] for o in objs if o['type'] == 16 and o['piece'].startswith('Skye')])")" = $((tx + 60)) ]; }
moved_again || fail "the selected title did not move with the drag"
echo "a selection of the title and an ending's number dragged as one, the bracket with its number"

# Options > Beam quavers as entered, turned off: two quavers typed after the last bar stay apart.
keys F10
keys alt+o b
xdotool mousemove $((px + 600)) $((py + 54)) click 1
keys 5 c space d space ctrl+s
notes_saved() { [ "$(query "print(sum(1 for o in objs if o['type'] == 5))")" = 16 ]; }
wait_until "the two quavers to be saved" notes_saved
beamed=$(query "print(sum(1 for o in objs if o['type'] == 5 and o['beam_on'] != 0))")
[ "$beamed" = 2 ] || fail "with the option off the new quavers were beamed ($beamed beams in all, not 2)"
echo "with Options > Beam quavers as entered off, quavers are left unbeamed"
