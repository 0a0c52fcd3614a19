# Shared by the end-to-end scripts: a private X server, a private settings folder, the editor
# started in it, and helpers to drive it.
#   usage: source lib.sh NOTAVEL NVL SCREEN_GRAB OUTDIR
set -euo pipefail
NOTAVEL=$1 NVL=$2 GRAB=$3 OUT=$4
mkdir -p "$OUT"
WORK=$(mktemp -d)
# A display number nobody holds, with an X server of our own on it: a server that fails to start
# (another one still closing on that number) sends us on to the next number.
XVFB_PID=
APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
for n in $(seq $((140 + RANDOM % 40)) 199); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:$n
  for _ in $(seq 50); do
    kill -0 "$XVFB_PID" 2>/dev/null || break
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
  done
  kill -0 "$XVFB_PID" 2>/dev/null && xdotool getmouselocation >/dev/null 2>&1 && break
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
done
[ -n "$XVFB_PID" ] || { echo "no X server could be started"; exit 1; }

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
