#!/usr/bin/env bash
# The options dialog in the real editor, opened from the Options menu with a score open: each of
# its nine pages shown in turn (a screenshot of each), the automatic save's minutes stepped up
# from 25 with the arrow key, American terms chosen, OK; the settings file then holds the new
# values.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

start_editor '[Options]\nTips=0\nTemplates=0\nBackupinterval=25\nLanguage=0\n[User]\nLevel=3\n'
new_score
# Options > Configure.
keys alt+o c
wait_window "^Notavel 5 Options$"
pages=(desktop music score language folders printer system cosmetic toolbars)
for i in "${!pages[@]}"; do
  if [ "$i" -gt 0 ]; then
    mark_screen
    keys ctrl+Tab
    wait_screen_change "the options page \"${pages[$i]}\" shown"
  fi
  screenshot "options-$((i + 1))-${pages[$i]}.png"
done
# Back on the Desktop page: Alt+V is "e&very", the minutes field; Up steps 25 to 30.
keys ctrl+Tab
keys alt+v Up
# The Language page: Alt+R is "Ame&rican".
for _ in 1 2 3; do keys ctrl+Tab; done
mark_screen
keys alt+r
wait_screen_change "American terms chosen"
screenshot options-american.png
mark_screen
keys ctrl+shift+Tab ctrl+shift+Tab
wait_screen_change "the score page shown again"
screenshot options-score-american.png
# OK: the dialog closes, then the settings file is written once, whole (renamed into place).
cp "$NOTAVEL_HOME/NOTAVL5.INI" "$WORK/before.ini"
settings_written() { ! cmp -s "$WORK/before.ini" "$NOTAVEL_HOME/NOTAVL5.INI"; }
keys alt+k
wait_gone "^Notavel 5 Options$"
wait_until "the settings file to be written" settings_written
grep -q '^Backupinterval=30' "$NOTAVEL_HOME/NOTAVL5.INI" || { cat "$NOTAVEL_HOME/NOTAVL5.INI"; fail "the minutes were not written"; }
grep -q '^Language=1' "$NOTAVEL_HOME/NOTAVL5.INI" || { cat "$NOTAVEL_HOME/NOTAVL5.INI"; fail "American terms were not written"; }
echo "the options dialog showed its nine pages and OK wrote the new values"
