#!/usr/bin/env bash
# A tune typed into a new score in the real editor: clef, key and time signatures, barlines,
# a dotted note, a quaver, a chord and a rest; saved with Ctrl+S into the file chosen in the
# save dialog, and played back from the file by nvl: every note-on is the tune's.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nLock=1\n[User]\nLevel=3\n'
# File > New.
new_score
keys ctrl+q space shift+k space
# The time signature dialog: OK takes 4/4; the signature stays grey until Enter.
keys ctrl+t
wait_window "^Time signature$"
keys Return
wait_gone "^Time signature$"
refocus
keys Return space
keys c space d space e space f space slash space
keys g space a period space 5 b space 4 slash space
keys c Return e Return g space z space
screenshot typed.png

save_as "$WORK/tune.nvl"
cp "$WORK/tune.nvl" "$OUT/tune.nvl"

"$NVL" midi "$WORK/tune.nvl" -o "$WORK/tune.mid" || fail "nvl midi refused the saved score"
got=$(midicsv "$WORK/tune.mid" | awk -F', ' '$3 == "Note_on_c" && $6 != 0 { print $2, $5 }' | sort -n -k1,1 -k2,2)
# Crotchets of 96 ticks: C D E F#, G, A dotted, B quaver, the chord C E G, the rest.
want=$(printf '%s\n' "0 72" "96 74" "192 76" "288 78" "384 79" "480 81" "624 83" "672 84" "672 88" "672 91")
if [ "$got" != "$want" ]; then
  echo "note-ons (tick key) expected:"; echo "$want"; echo "got:"; echo "$got"
  fail "the saved tune plays other notes"
fi
"$NVL" check "$WORK/tune.nvl" >/dev/null || fail "the saved score does not load clean"
echo "the typed tune was saved and plays as typed"
