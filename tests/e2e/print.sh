#!/usr/bin/env bash
# Printing to a PDF file in the real editor (there is no printer here): File > Print on a score
# writes NAME.pdf beside it, whole, with a page for every page of the score; a target that cannot
# be written (a read-only file) is refused with a message and the old file is left as it was,
# with no temporary file beside it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh" "$@"

"$NVL" sample -o "$WORK/skye.nvl" >/dev/null
pages=$("$NVL" info "$WORK/skye.nvl" --json | python3 -c 'import json, sys; print(json.load(sys.stdin)["pages"])')
start_editor '[Options]\nTips=0\nTemplates=0\nLock=0\n[User]\nLevel=3\n' "$WORK/skye.nvl"
wait_page

# print_pdf: File > Print, the print dialog accepted as it comes (a PDF file beside the score).
# A PDF file takes the score's paper whole, so nothing asks about a printer's paper or margins
# first: the print dialog is the first window.
print_pdf() {
  keys alt+f p
  wait_window "^Print"
  if xdotool search --onlyvisible --name '^(Error|Warning)$' >/dev/null 2>&1; then
    fail "printing to a PDF file asked about a printer's paper"
  fi
  keys Return
  # Over a file that is there, the print dialog asks first (in a second window of its title).
  if [ "${1:-}" = over ]; then
    wait_until "the question whether to write over the PDF file" test "$(xdotool search --onlyvisible --name '^Print$' | wc -l)" -ge 2
    keys alt+y
  fi
  wait_gone "^Print"
}

pdf_whole() { pdfinfo "$WORK/skye.pdf" >"$WORK/pdfinfo.txt" 2>/dev/null; }
print_pdf
wait_until "skye.pdf to be written whole (pdfinfo)" pdf_whole
printed=$(awk '/^Pages:/ {print $2}' "$WORK/pdfinfo.txt")
[ "$printed" = "$pages" ] || fail "skye.pdf has $printed pages, the score $pages"
grep -q "^Creator: *Notavel 5" "$WORK/pdfinfo.txt" || fail "skye.pdf was not made by the editor: $(cat "$WORK/pdfinfo.txt")"
refocus
echo "File > Print wrote skye.pdf whole: $printed pages"

# A read-only file in its place: refused with the reason, the old file kept.
printf 'old pdf' >"$WORK/skye.pdf"
chmod 444 "$WORK/skye.pdf"
print_pdf over
wait_window "^Error$"
screenshot print_refused.png
keys Return
wait_gone "^Error$"
refocus
[ "$(cat "$WORK/skye.pdf")" = "old pdf" ] || fail "the read-only skye.pdf was changed"
leftover=$(find "$WORK" -maxdepth 1 \( -name '*.part' -o -name '.skye*' \))
[ -z "$leftover" ] || fail "a refused print left $leftover"
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended"
echo "a read-only skye.pdf was refused and left as it was"
