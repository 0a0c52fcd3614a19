#!/usr/bin/env bash
# Wall-clock time from starting the editor with a score on its command line to the score's first
# page painted on a real X screen (a private Xvfb), seen from outside: the screen is grabbed
# until the page shows ink. Each run starts the editor afresh with a settings folder of its own.
#   bench/first_paint.sh NOTAVEL SCREEN_GRAB SCORE [RUNS]
# e.g. bench/first_paint.sh build/src/app/notavel build/tests/edit/screen_grab largest.nvl 7
# Prints each run and the median in milliseconds. A grab takes a few tens of milliseconds, so a
# figure is late by up to one grab; the first figure with an empty score (no SCORE: give "")
# shows the editor's own start.
set -euo pipefail
NOTAVEL=$(realpath "$1") GRAB=$(realpath "$2") SCORE=${3:+$(realpath "$3")} RUNS=${4:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
# Without the music font the editor shows bare staves, which would be timed: refuse. (nvl is built
# beside the editor.)
check=$(mktemp -d)
if ! "$(dirname "$NOTAVEL")/../cli/nvl" render "$here/resources/samples/minuet-one-page.nvl" -o "$check/font.png" >/dev/null; then
  echo "error: no music font to draw with: run scripts/setup first" >&2
  exit 1
fi
rm -rf "$check"
# The end-to-end scripts' private X server, work folder and clean-up; the editor is started here
# afresh for each run rather than by the library's start_editor.
source "$here/tests/e2e/lib.sh" "$NOTAVEL" "" "$GRAB" "${TMPDIR:-/tmp}"
times=()
for run in $(seq "$RUNS"); do
  export NOTAVEL_HOME=$WORK/home$run XDG_RUNTIME_DIR=$WORK/run$run
  mkdir -p "$NOTAVEL_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  printf '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n' >"$NOTAVEL_HOME/NOTAVL5.INI"
  start=$(now_ms)
  if [ -n "$SCORE" ]; then "$NOTAVEL" "$SCORE" >"$WORK/editor.log" 2>&1 & else "$NOTAVEL" >"$WORK/editor.log" 2>&1 & fi
  APP_PID=$!
  deadline=$((start + 60000))
  if [ -n "$SCORE" ]; then what=--page-ink; else what=--page; fi
  # An empty editor shows no page: its first paint is its main window appearing.
  until { [ -n "$SCORE" ] && "$GRAB" "$what" >/dev/null 2>&1; } ||
        { [ -z "$SCORE" ] && xdotool search --onlyvisible --name "^Notavel 5" >/dev/null 2>&1; }; do
    kill -0 "$APP_PID" 2>/dev/null || { echo "the editor ended"; cat "$WORK/editor.log"; exit 1; }
    [ "$(now_ms)" -lt "$deadline" ] || { echo "no page after 60 s"; exit 1; }
  done
  ms=$(($(now_ms) - start))
  rss=$(awk '/VmRSS/ {print int($2 / 1024)}' "/proc/$APP_PID/status")
  echo "run $run: ${ms} ms to the first page, ${rss} MB resident then"
  times+=("$ms")
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "median: ${median} ms over ${RUNS} runs"
