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
