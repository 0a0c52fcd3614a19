#!/usr/bin/env bash
# The keyboard after a tool-bar click, a tool bar's box, a dialog, Transpose and a mode change:
# each time the next key reaches the score. Nothing gives the window the keyboard back in
# between (no refocus), as nothing would for a user: there is no window manager here to do it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

# The demonstration score: keys and clefs in place, so that Transpose has something to do.
"$NVL" sample -o "$WORK/focus.nvl" >/dev/null
start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n' "$WORK/focus.nvl"
wait_title_is "Notavel 5 - $WORK/focus.nvl"
wait_page

# The score window's tool bar is the third row of the main window, under the menus and the main
# tool bar; its buttons are found by their place on it, as a user finds them.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
bar_y=$((Y + 63))
click_bar() { xdotool mousemove $((X + $1)) "$bar_y" click 1; }
away() { xdotool mousemove $((X + 640)) $((Y + 600)); }
# KEY must change the screen.
key_shows() {
  mark_screen
  keys "$1"
  wait_screen_change "$2"
}
# Ctrl+S must save: the title loses "(modified)".
saves() {
  wait_title "\(modified\)$"
  keys ctrl+s
  wait_title_is "Notavel 5 - $WORK/focus.nvl"
}
texts() { "$NVL" info "$WORK/focus.nvl" | awk '$1 == "Text" { n = $3 } END { print n + 0 }'; }
texts0=$(texts)

# A tool-bar click into Line mode, then F9: Text mode at once; the text typed is kept.
mark_screen
click_bar 384
wait_screen_change "Line mode from the tool bar"
away
key_shows F9 "F9 in Line mode to start Text mode"
xdotool type --delay 20 "Hi"
keys Return
saves
[ "$(texts)" = $((texts0 + 1)) ] || fail "the text typed after F9 in Line mode was not saved: $("$NVL" info "$WORK/focus.nvl")"
echo "F9 in Line mode started Text mode; Ctrl+S after it saved"

# Text from the tool bar, a size chosen in its box, Complete clicked: End then moves the cursor.
mark_screen
click_bar 297
wait_screen_change "Text mode from the tool bar"
xdotool type --delay 20 "Yo"
click_bar 449
keys Down Return
click_bar 92
away
key_shows End "End after the tool bar's Complete"
saves
[ "$(texts)" = $((texts0 + 2)) ] || fail "the text completed from the tool bar was not saved"
echo "End worked after the tool bar's size box and Complete"

# A mode left with Esc, then Home.
key_shows F11 "F11 to Line mode"
key_shows Escape "Esc to leave Line mode"
key_shows Home "Home after leaving Line mode"

# The clef dialog closed with Return: the grey clef entered with Return and saved with Ctrl+S;
# a grey note then abandoned with Esc.
keys ctrl+c
wait_window "^Clef Attributes$"
keys Down Return
wait_gone "^Clef Attributes$"
wait_until "the main window to have the keyboard after the clef dialog" has_focus "$WINDOW"
keys Return
saves
key_shows g "a grey note typed after the clef dialog"
key_shows Escape "Esc after the clef dialog"
echo "Return, Ctrl+S and Esc worked after the clef dialog"

# Transpose up a semitone with Do it! (Return) and OK to its question, then Ctrl+S.
before=$(md5sum <"$WORK/focus.nvl")
keys alt+t c
wait_window "^Transposing$"
keys Up Return
wait_window "^Confirm$"
keys Return
wait_gone "^Confirm$"
wait_gone "^Transposing$"
wait_until "the main window to have the keyboard after Transpose" has_focus "$WINDOW"
saves
[ "$(md5sum <"$WORK/focus.nvl")" != "$before" ] || fail "the transposed score was not saved"
echo "Ctrl+S worked after Transpose"

kill -0 "$APP_PID" || fail "the editor ended"
screenshot focus.png
