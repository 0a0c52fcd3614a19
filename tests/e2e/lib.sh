# Shared by the end-to-end scripts: a private X server, a private settings folder, the editor
# started in it, and helpers to drive it.
#   usage: source lib.sh NOTAVEL NVL SCREEN_GRAB OUTDIR
set -euo pipefail
NOTAVEL=$1 NVL=$2 GRAB=$3 OUT=$4
mkdir -p "$OUT"
WORK=$(mktemp -d)
# An X server of our own: it picks a display number nobody holds (taking that number's lock) and
# tells us which once it accepts connections. -noreset: by default the server resets itself
# whenever its last client leaves, and a client connecting during the reset is turned away; the
# probe below leaves just before the editor comes, and about one start in a hundred failed so
# ("could not connect to display").
XVFB_PID=
APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
[ -s "$WORK/display" ] || { echo "no X server could be started"; cat "$WORK/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$WORK/display")
xdotool getmouselocation >/dev/null 2>&1 || { echo "the X server on $DISPLAY does not answer"; exit 1; }

export NOTAVEL_HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run
mkdir -p "$NOTAVEL_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Waiting. Nothing below sleeps for a fixed time where something can be seen instead: each wait
# polls for what the next step needs and gives up after a deadline, generous because the machine
# may be busy, naming what it waited for.
WAIT_SECONDS=20
now_ms() { local t=${EPOCHREALTIME/./}; echo $((10#$t / 1000)); }

# poll_until COMMAND...: runs COMMAND until it succeeds; false once the deadline has passed.
poll_until() {
  local deadline=$(($(now_ms) + WAIT_SECONDS * 1000))
  until "$@"; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
# wait_until WHAT COMMAND...: the same, failing with WHAT after the deadline.
wait_until() {
  local what=$1
  shift
  poll_until "$@" || fail "waited ${WAIT_SECONDS} s for $what"
}

# The newest visible window whose title matches the (extended, case-blind) regex.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
no_window() { [ -z "$(window_named "$1")" ]; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Gives the window the keyboard and waits until the X server has done it. There is no window
# manager: a window closing leaves the keyboard to whatever is under the pointer.
give_focus() {
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_until "$2 to take the keyboard" has_focus "$1"
}
refocus() { give_focus "$WINDOW" "the main window"; }

# wait_window TITLE: waits for a window of that title and gives it the keyboard; its id in DIALOG.
wait_window() {
  wait_until "the window \"$1\" to open" has_window "$1"
  DIALOG=$(window_named "$1")
  give_focus "$DIALOG" "the window \"$1\""
}
# wait_gone TITLE: waits until no window of that title is shown.
wait_gone() { wait_until "the window \"$1\" to close" no_window "$1"; }

# The main window's title: "Notavel 5 - NAME", "(modified)" after the name while unsaved.
title() { xdotool getwindowname "$WINDOW" 2>/dev/null; }
title_matches() { [[ "$(title)" =~ $1 ]]; }
title_is() { [ "$(title)" = "$1" ]; }
wait_title() { wait_until "the title to match \"$1\"" title_matches "$1"; }
wait_title_is() { wait_until "the title \"$1\"" title_is "$1"; }

# The score page on the screen: its top left corner in px py once the page is drawn (a score
# is loaded a moment after its window opens, and the page is drawn from it).
page_shown() { read -r px py < <("$GRAB" --page 2>/dev/null); }
wait_page() { wait_until "the score page to be drawn" page_shown; }

# The editor's windows shown, menus (which have no title) included.
app_windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l; }
app_windows_are() { [ "$(app_windows)" -eq "$1" ]; }

# Screen changes: mark_screen keeps a picture; wait_screen_change waits for the screen to differ.
mark_screen() { "$GRAB" "$WORK/mark.png" 2>/dev/null || fail "the screen could not be grabbed"; }
screen_changed() { "$GRAB" "$WORK/now.png" 2>/dev/null && ! cmp -s "$WORK/mark.png" "$WORK/now.png"; }
wait_screen_change() { wait_until "the screen to change: $1" screen_changed; }
# wait_screen_still WHAT: waits for two grabs in a row alike (the work behind a change done).
screen_still() {
  "$GRAB" "$WORK/now.png" 2>/dev/null || return 1
  cmp -s "$WORK/mark.png" "$WORK/now.png" && return 0
  mv "$WORK/now.png" "$WORK/mark.png"
  return 1
}
wait_screen_still() { mark_screen; wait_until "the screen to stand still: $1" screen_still; }

# A saved score: written whole once nvl reads it clean.
saved_whole() { [ -s "$1" ] && "$NVL" check "$1" >/dev/null 2>&1; }
wait_saved() { wait_until "$1 to be written whole (nvl check)" saved_whole "$1"; }

# Ctrl+S on an unnamed score: the name typed into the save dialog; waits until the title names
# the file, no longer modified, and the file reads back clean.
save_as() {
  keys ctrl+s
  wait_window "^Save Score As$"
  xdotool type --delay 15 "$1"
  keys Return
  wait_gone "^Save Score As$"
  wait_title_is "Notavel 5 - $1"
  wait_saved "$1"
  refocus
}

# Starts the editor with the settings given as INI text and waits for its window.
start_editor() {
  printf '%b' "$1" >"$NOTAVEL_HOME/NOTAVL5.INI"
  shift
  "$NOTAVEL" "$@" >"$WORK/editor.log" 2>&1 &
  APP_PID=$!
  WINDOW=
  wait_until "the editor's window to appear" main_window_shown
  # There is no window manager: the keyboard follows the pointer into the window.
  xdotool mousemove --window "$WINDOW" 600 500
  refocus
}
main_window_shown() {
  kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended before its window appeared"
  WINDOW=$(window_named "^Notavel 5")
  [ -n "$WINDOW" ]
}

# File > New, "Blank stave" in the New score dialog: one empty stave; waits for its page.
new_score() {
  keys alt+f n
  wait_window "^New score$"
  keys alt+b
  wait_gone "^New score$"
  wait_title_is "Notavel 5 - NONAME1.NVL"
  wait_page
  refocus
}

# Keys one at a time, as xdotool names them.
keys() {
  for k in "$@"; do xdotool key --clearmodifiers "$k"; done
}

# Saves the screen as OUT/NAME once it stands still (two grabs in a row alike). Only a picture to
# look at: after a few seconds of change the last grab is kept.
screenshot() {
  local deadline=$(($(now_ms) + 3000))
  rm -f "$WORK/still.png"
  until [ "$(now_ms)" -ge "$deadline" ]; do
    "$GRAB" "$WORK/again.png" 2>/dev/null || continue
    if cmp -s "$WORK/still.png" "$WORK/again.png"; then break; fi
    mv "$WORK/again.png" "$WORK/still.png"
  done
  [ -f "$WORK/again.png" ] || mv "$WORK/still.png" "$WORK/again.png" 2>/dev/null || fail "no screenshot $1 could be taken"
  mv "$WORK/again.png" "$OUT/$1"
}

fail() {
  echo "FAIL: $*"
  if [ -n "${WINDOW:-}" ]; then
    echo "the main window's title: $(title)"
    echo "windows shown: $(for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do printf '"%s" ' "$(xdotool getwindowname "$w")"; done)"
  fi
  "$GRAB" "$OUT/failure.png" 2>/dev/null || true
  cat "$WORK/editor.log" || true
  exit 1
}
