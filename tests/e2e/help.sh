#!/usr/bin/env bash
# Help in the real editor: F1 opens the manual at the page of the mode the score window is in
# (Music, Text, Line), Help > Notation Guidelines and the page's popup menu open the notation page,
# and Explain (Shift+F1) followed by a click on the page opens the page of the current mode.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\n[User]\nLevel=3\n'
new_score

# manual_shows TITLE: the manual window comes up titled "Notavel 5 Manual: TITLE"; a screenshot
# is kept, then Esc closes it and the keyboard goes back to the main window.
manual_shows() {
  wait_window "^Notavel 5 Manual: $1\$"
  screenshot "manual-$2.png"
  keys Escape
  wait_gone "^Notavel 5 Manual"
  refocus
}

# F1 in Music mode: the page on entering notes.
keys F1
manual_shows "Entering notes" music

# F9 (Text mode), F1: the page on texts; Esc leaves Text mode.
keys F9
keys F1
manual_shows "Texts and lyrics" text
keys Escape

# F11 (Line mode), F1: the page on lines; Esc leaves Line mode.
keys F11
keys F1
manual_shows "Lines, curves, hairpins, shapes and symbols" line
keys Escape

# Help > Notation Guidelines.
keys alt+h n
manual_shows "Notation guidelines" guidelines

# Explain, then a click on the page, which explains nothing itself: the page of Music mode.
wait_page
keys shift+F1
xdotool mousemove $((px + 200)) $((py + 300)) click 1
manual_shows "Entering notes" explain

# The popup menu of empty paper ends with Notation Guide: Up from the top reaches it.
wait_page
menus_before=$(app_windows)
xdotool mousemove $((px + 200)) $((py + 300)) click 3
wait_until "the page's popup menu to open" app_windows_are $((menus_before + 1))
keys Up Return
manual_shows "Notation guidelines" popup-guide

echo "help: F1 per mode, Notation Guidelines, Explain and the popup's Notation Guide open the manual"
