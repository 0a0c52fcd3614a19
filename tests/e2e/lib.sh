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

# Starts the editor with the settings given as INI text and waits for its window.
start_editor() {
  printf '%b' "$1" >"$NOTAVEL_HOME/NOTAVL5.INI"
  shift
  "$NOTAVEL" "$@" >"$WORK/editor.log" 2>&1 &
  APP_PID=$!
  for _ in $(seq 100); do
    WINDOW=$(xdotool search --onlyvisible --name "Notavel" 2>/dev/null | tail -1 || true)
    [ -n "$WINDOW" ] && break
    sleep 0.1
  done
  [ -n "$WINDOW" ] || { echo "the editor's window did not appear"; cat "$WORK/editor.log"; exit 1; }
  sleep 1
  # There is no window manager: the keyboard follows the pointer into the window.
  xdotool mousemove --window "$WINDOW" 600 500
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
}

# Keys one at a time, as xdotool names them, with a pause for the window to keep up.
keys() {
  for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.08; done
}

screenshot() {
  "$GRAB" "$OUT/$1" 2>/dev/null
}

fail() {
  echo "FAIL: $*"
  screenshot failure.png || true
  cat "$WORK/editor.log" || true
  exit 1
}
