#!/usr/bin/env bash
# A monkey in the real editor: a few hundred keys and clicks drawn from a fixed seed, notes, modes,
# undo and redo, text, lines, with Ctrl+S now and then. Every saved file must load clean with
# nvl check (exit 0) and the editor must still be running at the end. Any box that opens is
# answered with Esc, as an impatient user would. The seed and step of a failure are printed, so
# the run can be repeated.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

SEED=${MONKEY_SEED:-5}
STEPS=${MONKEY_STEPS:-300}
RANDOM=$SEED

start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n'
new_score
keys 4 c space
save_as "$WORK/monkey.nvl"
wait_page

keys_pool=(a b c d e f g a b c d e f g 1 2 3 4 5 6 7 8 space space space Return Escape BackSpace Delete
  Left Right Up Down Home End period numbersign minus plus r u
  F9 F11 F12 ctrl+F11 F3 F7 F10 ctrl+z ctrl+z ctrl+y ctrl+n ctrl+d ctrl+l ctrl+r ctrl+j shift+Right)

# Closes whatever box the last step opened (a warning, a question, a dialog), and gives the
# keyboard back to the main window.
windows_fewer_than() { [ "$(app_windows)" -lt "$1" ]; }
dismiss() {
  local tries=0
  until app_windows_are 1; do
    tries=$((tries + 1))
    [ "$tries" -le 20 ] || fail "step $step (seed $SEED): a window would not close"
    local w
    w=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | grep -vx "$WINDOW" | tail -1)
    [ -n "$w" ] && xdotool windowfocus "$w" 2>/dev/null
    local before
    before=$(app_windows)
    keys Escape
    # A box that Escape does not close is tried again after a second.
    WAIT_SECONDS=1 poll_until windows_fewer_than "$before" || true
  done
  has_focus "$WINDOW" || refocus
}

saves=0
save_now() {
  # Back to Music mode with nothing half made, then Ctrl+S.
  keys Escape Escape F7 Escape
  dismiss
  keys ctrl+s
  dismiss
  wait_until "step $step (seed $SEED): Ctrl+S to save" title_is "Notavel 5 - $WORK/monkey.nvl"
  local code=0
  "$NVL" check "$WORK/monkey.nvl" >"$WORK/check.txt" 2>&1 || code=$?
  if [ "$code" != 0 ]; then
    cp "$WORK/monkey.nvl" "$OUT/monkey-failed.nvl"
    fail "step $step (seed $SEED): nvl check exit $code on the saved score: $(cat "$WORK/check.txt")"
  fi
  saves=$((saves + 1))
}

for step in $(seq "$STEPS"); do
  kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended at step $step (seed $SEED)"
  r=$((RANDOM % 100))
  if [ "$r" -lt 70 ]; then
    keys "${keys_pool[RANDOM % ${#keys_pool[@]}]}"
  elif [ "$r" -lt 85 ]; then
    xdotool mousemove $((px + 20 + RANDOM % 700)) $((py + 10 + RANDOM % 300)) click 1
  elif [ "$r" -lt 92 ]; then
    # A drag: a line in Line mode, a move or a block elsewhere.
    xdotool mousemove $((px + 20 + RANDOM % 700)) $((py + 10 + RANDOM % 300)) mousedown 1
    xdotool mousemove $((px + 20 + RANDOM % 700)) $((py + 10 + RANDOM % 300)) mouseup 1
  elif [ "$r" -lt 96 ]; then
    xdotool type --delay 5 "la"
  else
    save_now
  fi
  dismiss
done
save_now
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended (seed $SEED)"
cp "$WORK/monkey.nvl" "$OUT/monkey.nvl"
screenshot monkey.png
echo "$STEPS steps from seed $SEED: $saves saves, each loading clean; the editor still running"
