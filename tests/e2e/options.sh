#!/usr/bin/env bash
# The options dialog in the real editor, opened from the Options menu with a score open: each of
# its nine pages shown in turn (a screenshot of each), the automatic save's minutes stepped up
# from 25 with the arrow key, American terms chosen, OK; the settings file then holds the new
# values.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nBackupinterval=25\nLanguage=0\n[User]\nLevel=3\n'
keys alt+f n
sleep 1
# Options > Configure.
keys alt+o c
sleep 1
dialog=$(xdotool search --onlyvisible --name "Notavel 5 Options" 2>/dev/null | tail -1 || true)
[ -n "$dialog" ] || fail "the options dialog did not open from the menu"
pages=(desktop music score language folders printer system cosmetic toolbars)
for i in "${!pages[@]}"; do
  [ "$i" -gt 0 ] && keys ctrl+Tab
  sleep 0.4
  screenshot "options-$((i + 1))-${pages[$i]}.png"
done
# Back on the Desktop page: Alt+V is "e&very", the minutes field; Up steps 25 to 30.
keys ctrl+Tab
sleep 0.3
keys alt+v Up
# The Language page: Alt+R is "Ame&rican".
for _ in 1 2 3; do keys ctrl+Tab; done
keys alt+r
sleep 0.3
screenshot options-american.png
keys ctrl+shift+Tab ctrl+shift+Tab
sleep 0.3
screenshot options-score-american.png
keys alt+k
sleep 1
grep -q '^Backupinterval=30' "$NOTAVEL_HOME/NOTAVL5.INI" || { cat "$NOTAVEL_HOME/NOTAVL5.INI"; fail "the minutes were not written"; }
grep -q '^Language=1' "$NOTAVEL_HOME/NOTAVL5.INI" || { cat "$NOTAVEL_HOME/NOTAVL5.INI"; fail "American terms were not written"; }
echo "the options dialog showed its nine pages and OK wrote the new values"
