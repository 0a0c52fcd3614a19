#!/usr/bin/env bash
# The folder rules hold on the tree, and an include that breaks them is caught with its place.
set -euo pipefail
src=$1
check() { cmake -DSOURCE_DIR="$1" -P "$src/scripts/check_deps.cmake" 2>&1; }
check "$src" >/dev/null || { echo "the tree breaks its own folder rules:"; check "$src"; exit 1; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/doc" "$tmp/src/model" "$tmp/src/layout" "$tmp/src/render"
cp "$src/doc/architecture.md" "$tmp/doc/"
for d in $(ls "$src/src"); do mkdir -p "$tmp/src/$d"; done
expect_refused() { # file, line, what the message must name
  printf '%s\n' "$2" >"$tmp/$1"
  if out=$(check "$tmp"); then echo "not refused: $2 in $1"; exit 1; fi
  grep -q "$3" <<<"$out" || { echo "refusal of $2 in $1 does not say \"$3\":"; echo "$out"; exit 1; }
  rm "$tmp/$1"
}
expect_refused src/model/bad.h '#include "layout/neaten.h"' 'src/model/bad.h.*may not include layout/'
expect_refused src/layout/bad.cpp '#include "render/canvas.h"' 'src/layout/bad.cpp.*may not include render/'
expect_refused src/layout/qt.cpp '#include <QString>' 'src/layout/qt.cpp.*Qt-free core'
# The page drawing is free of Qt, so that nvl draws SVG without it; the Qt canvases are raster's.
expect_refused src/render/qt.cpp '#include <QPainter>' 'src/render/qt.cpp.*Qt-free core'
expect_refused src/layout/ns.h $'namespace nv::render {\nvoid Draw();\n}' 'src/layout/ns.h: declares in nv::render'
expect_refused src/render/ns.cpp $'namespace nv::output {\nclass Pdf;\nint pages = 0;\n}' 'src/render/ns.cpp: declares in nv::output'
mkdir "$tmp/src/newfolder"
expect_refused src/newfolder/a.h '// nothing' 'src/newfolder/ has no row'
rmdir "$tmp/src/newfolder"
# What the rules allow passes: a Qt header in a drawing folder, a core header in the editor, a
# type of another folder named ahead of its use, a folder's own namespace.
printf '#include <QPainter>\n#include "model/score.h"\n' >"$tmp/src/raster/ok.cpp"
printf 'namespace nv::render {\nclass Canvas;\nstruct Page;\n} // namespace nv::render\nnamespace nv::output {\nvoid Print();\n}\n' >"$tmp/src/output/ok.h"
check "$tmp" >/dev/null || { echo "allowed includes refused:"; check "$tmp"; exit 1; }
echo "folder rules hold"
