#!/usr/bin/env bash
# The Debian package, built from this build folder and unpacked where no build tree is near: it
# holds what an installed copy needs, its metadata passes the desktop's validators, the man pages
# cover every command and option nvl has, nvl works from the unpacked copy, and the editor opens
# from its desktop entry with its settings and automatic save in the user's XDG folders.
#   usage: package_test.sh SOURCE_DIR BUILD_DIR SCREEN_GRAB OUTDIR
set -euo pipefail
src=$1 build=$2 grab=$3 out=$4
mkdir -p "$out"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

deb=$("$src/scripts/package" "$build" | sed -n 's/^package: //p')
[ -f "$deb" ] || fail "no package was made"
[ "$(dpkg-deb --field "$deb" Package)" = notavel ] || fail "the package is not called notavel"
depends=$(dpkg-deb --field "$deb" Depends)
for dep in libqt6widgets6 libfluidsynth3 libpugixml1v5 libzip4 timgm6mb-soundfont fonts-liberation2; do
  [[ $depends == *"$dep"* ]] || fail "the package does not depend on $dep: $depends"
done

dpkg-deb -x "$deb" "$root"
usr=$root/usr
for f in bin/notavel bin/nvl bin/nvl-draw bin/nvl-audio \
  share/applications/org.notavel.Notavel.desktop share/metainfo/org.notavel.Notavel.metainfo.xml \
  share/mime/packages/notavel.xml share/bash-completion/completions/nvl \
  share/man/man1/nvl.1.gz share/man/man1/notavel.1.gz share/doc/notavel/copyright \
  share/icons/hicolor/scalable/apps/org.notavel.Notavel.svg \
  share/icons/hicolor/48x48/apps/org.notavel.Notavel.png \
  share/icons/hicolor/256x256/apps/org.notavel.Notavel.png \
  share/icons/hicolor/scalable/mimetypes/application-x-notavel-score.svg \
  share/icons/hicolor/32x32/mimetypes/application-x-notavel-score.png \
  share/notavel5/fonts/bravura/bravura.otf share/notavel5/fonts/bravura/metadata.json \
  share/notavel5/samples/sample.nvl "share/notavel5/templates/Voice and piano.NVT" \
  share/notavel5/manual/index.html share/notavel5/manual/nvl.html; do
  [ -s "$usr/$f" ] || fail "the package lacks /usr/$f"
done
# Nothing of the build or the tests comes along.
if dpkg-deb -c "$deb" | grep -E 'test|bench|\.a$|/include/' | grep -v 'bash-completion'; then
  fail "the package carries build or test files"
fi
for program in "$usr"/bin/*; do
  sections=$(readelf -S "$program")
  [[ $sections != *.debug_info* ]] || fail "$program is not stripped"
done

desktop-file-validate "$usr/share/applications/org.notavel.Notavel.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net "$usr/share/metainfo/org.notavel.Notavel.metainfo.xml" >"$root/as.log" 2>&1 ||
  { cat "$root/as.log"; fail "AppStream metadata invalid"; }
grep -q '^Icon=org.notavel.Notavel$' "$usr/share/applications/org.notavel.Notavel.desktop" ||
  fail "the desktop entry names another icon"

# The man pages read, and nvl's page names every command and every option of nvl --help.
MANWIDTH=100 man -l "$usr/share/man/man1/nvl.1.gz" >/dev/null 2>&1 || fail "man nvl does not read"
# The page's source with the roff escapes of hyphens and fonts taken out: what it names.
zcat "$usr/share/man/man1/nvl.1.gz" | sed 's/\\-/-/g; s/\\f[BIRP]//g' >"$root/nvl.txt"
MANWIDTH=100 man -l "$usr/share/man/man1/notavel.1.gz" >/dev/null 2>&1 || fail "man notavel does not read"
help=$("$usr/bin/nvl" --help)
while read -r _ command usage; do
  grep -q -- "^\.B $command " "$root/nvl.txt" || fail "man nvl does not describe $command"
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
    grep -q -- "$option" "$root/nvl.txt" || fail "man nvl does not name $option of $command"
  done
done < <(grep '^  nvl ' <<<"$help")

# nvl from the unpacked copy, in another folder, with the font it carries.
cd "$root"
env -u NOTAVEL_HOME -u NOTAVEL_BRAVURA_DIR -u NOTAVEL_SOURCE_DIR HOME="$root/user" \
  "$usr/bin/nvl" render "$usr/share/notavel5/samples/sample.nvl" -o "$root/sample.png" ||
  fail "the unpacked nvl does not render a sample"
[ -s "$root/sample.png" ] || fail "no picture"

# The completion offers nvl's commands.
bash -c "source /usr/share/bash-completion/bash_completion 2>/dev/null; source '$usr/share/bash-completion/completions/nvl'
  COMP_WORDS=('$usr/bin/nvl' 'mi'); COMP_CWORD=1; COMP_LINE='nvl mi'; COMP_POINT=6; _nvl '$usr/bin/nvl' mi nvl; echo \"\${COMPREPLY[*]}\"" \
  >"$root/completion.txt" 2>/dev/null || true
grep -qw midi "$root/completion.txt" || fail "the completion does not offer midi: $(cat "$root/completion.txt")"

# The editor from its desktop entry, on a sample, in a user's home with no NOTAVEL_HOME: the
# settings and the automatic save go to the XDG folders, nothing beside the binary.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  exec_line=$(sed -n 's/^Exec=//p' "$usr/share/applications/org.notavel.Notavel.desktop")
  command=${exec_line%% *}
  source "$src/tests/e2e/lib.sh" "$usr/bin/$command" "$usr/bin/nvl" "$grab" "$out"
  unset NOTAVEL_HOME XDG_CONFIG_HOME XDG_STATE_HOME
  export HOME=$WORK/user
  mkdir -p "$HOME"
  before=$(ls "$usr/bin")
  "$usr/bin/$command" "$usr/share/notavel5/samples/sample.nvl" >"$WORK/editor.log" 2>&1 &
  APP_PID=$!
  WINDOW=
  wait_until "the editor's window to appear" main_window_shown
  wait_title "sample"
  wait_page
  wait_until "the automatic save's lock in ~/.local/state/notavel5" test -e "$HOME/.local/state/notavel5/AutoSave.lock"
  [ -d "$HOME/.config/notavel5" ] || fail "no settings folder in ~/.config"
  [ "$(ls "$usr/bin")" = "$before" ] || fail "the editor wrote beside its binary: $(ls "$usr/bin")"
  "$grab" "$out/package-editor.png" 2>/dev/null || true
fi
echo "package: $(basename "$deb") $(du -h "$deb" | cut -f1), contents and metadata checked"
