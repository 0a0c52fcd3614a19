#!/usr/bin/env bash
# Files in the real editor: a score recovered from the automatic save a crash left comes back
# under its own name, asks where to save, and is not offered again once saved; an export given a
# bare name gets its type's extension; nothing is written on the terminal when nothing failed.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

ini='[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
# What a crash while editing skye.nvl leaves in the settings folder: the automatic save and the
# name of the score it holds.
"$NVL" sample -o "$NOTAVEL_HOME/AutoSave.NVL" >/dev/null
printf '%s\n' "$WORK/skye.nvl" >"$NOTAVEL_HOME/AutoSave.name"

# Started by hand: the recovery question comes with the main window and takes the keyboard, so
# the main window is not given it first (start_editor would wait for that).
printf '%b' "$ini" >"$NOTAVEL_HOME/NOTAVL5.INI"
"$NOTAVEL" >"$WORK/editor.log" 2>&1 &
APP_PID=$!
WINDOW=
wait_until "the editor's window to appear" main_window_shown
xdotool mousemove --window "$WINDOW" 600 500
wait_window "^Warning$"
keys alt+y
wait_gone "^Warning$"
refocus
wait_title_is "Notavel 5 - $WORK/skye.nvl(modified)"
wait_page
echo "the recovered score came back as skye.nvl"

# Ctrl+S asks where to save it, proposing its own name; saved, the automatic save file goes.
keys ctrl+s
wait_window "^Save Score As$"
xdotool type --delay 15 "$WORK/skye-recovered.nvl"
keys Return
wait_gone "^Save Score As$"
wait_title_is "Notavel 5 - $WORK/skye-recovered.nvl"
wait_saved "$WORK/skye-recovered.nvl"
[ ! -e "$NOTAVEL_HOME/AutoSave.NVL" ] || fail "the automatic save file is still there after the save"
[ ! -e "$WORK/skye.nvl" ] || fail "the recovered score was written over its old name without asking"
refocus
echo "the first save asked for a name and removed the automatic save file"

# File > Export > MusicXML, "skye" typed: skye.musicxml is written.
keys alt+f e x
wait_window "^Export as MusicXML$"
xdotool type --delay 15 "$WORK/skye"
keys Return
wait_gone "^Export as MusicXML$"
wait_until "skye.musicxml to be written" test -s "$WORK/skye.musicxml"
[ ! -e "$WORK/skye" ] || fail "the export was written without its extension"
grep -q "<score-partwise" "$WORK/skye.musicxml" || fail "skye.musicxml is no MusicXML score"
refocus
echo "the MusicXML export added .musicxml to a bare name"

# Nothing was said on the terminal: the sound library's complaints about a machine without a
# sound card are kept for when playing fails.
[ ! -s "$WORK/editor.log" ] || fail "the editor wrote on the terminal: $(head -c 2000 "$WORK/editor.log")"

# A crash now: the next start offers nothing to recover and opens a new score at once.
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
start_editor "$ini"
new_score
no_window "^Warning$" || fail "the saved recovery was offered again"
echo "after the save, the next start offered no recovery"
