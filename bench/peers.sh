#!/usr/bin/env bash
# nvl beside other programs doing the same work on the same music, in one run: each pair is run
# RUNS times, interleaved (ours, theirs, ours, ...), the CPU time of every run (perf stat
# task-clock, children included) and its wall-clock time taken; prints a Markdown table of the
# medians and the ratio of the CPU medians.
#   bench/peers.sh BUILD [RUNS]      (BUILD: the build folder, e.g. build)
# The music: `long` (make_scores long: 1000 one-stave systems of bars of crotchets) and the
# one-page minuet of the samples, each as a score and as the ABC nvl writes of it; the largest
# legal score (make_scores largest) for the load against `cat`; the minuet as MusicXML for
# MuseScore 3 (run fewer times: it takes seconds).
set -euo pipefail
build=$(realpath "${1:?the build folder}")
runs=${2:-11}
here=$(cd "$(dirname "$0")/.." && pwd)
nvl=$build/src/cli/nvl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/playback/make_scores" long long.nvl >/dev/null
"$build/bench/playback/make_scores" largest largest.nvl >/dev/null
cp "$here/resources/samples/minuet-one-page.nvl" minuet.nvl
"$nvl" abc-export long.nvl -o long.abc
"$nvl" abc-export minuet.nvl -o minuet.abc
"$nvl" musicxml-export minuet.nvl -o minuet.musicxml
export QT_QPA_PLATFORM=offscreen

now_us() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }
# One run: prints "CPU_MS WALL_MS".
run() {
  local start cpu
  rm -f i.nvl x.nvl # the imports write new scores only
  start=$(now_us)
  cpu=$(perf stat -x, -e task-clock sh -c "$1" 2>&1 >/dev/null | awk -F, '/task-clock/{print $1}')
  echo "$cpu $(( ($(now_us) - start) / 1000 ))"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# pair WHAT RUNS OURS THEIRS PEER
pair() {
  local what=$1 n=$2 ours=$3 theirs=$4 peer=$5
  # Once untimed, so a failing command is told rather than timed.
  rm -f i.nvl x.nvl
  sh -c "$ours" >/dev/null 2>&1 || { echo "failed: $ours" >&2; exit 1; }
  sh -c "$theirs" >/dev/null 2>&1 || { echo "failed: $theirs" >&2; exit 1; }
  : >ours.txt
  : >theirs.txt
  for _ in $(seq "$n"); do
    run "$ours" >>ours.txt
    run "$theirs" >>theirs.txt
  done
  local oc ow tc tw
  oc=$(cut -d' ' -f1 ours.txt | median)
  ow=$(cut -d' ' -f2 ours.txt | median)
  tc=$(cut -d' ' -f1 theirs.txt | median)
  tw=$(cut -d' ' -f2 theirs.txt | median)
  awk -v w="$what" -v o="\`$ours\`" -v t="\`$theirs\`" -v p="$peer" -v oc="$oc" -v ow="$ow" -v tc="$tc" -v tw="$tw" \
    'BEGIN {printf "| %s | %s | %.1f ms (%d ms) | %s: %s | %.1f ms (%d ms) | %.2f |\n", w, o, oc, ow, p, t, tc, tw, oc / tc}'
}

# The table names the tool by its name, not its path.
mkdir bin
ln -s "$nvl" bin/nvl
PATH=$work/bin:$PATH
echo "| Work | Ours | CPU (wall) | Peer | CPU (wall) | Ratio (CPU) |"
echo "|---|---|---|---|---|---|"
N=nvl
pair "score to MIDI, 1000 staves" "$runs" "$N midi long.nvl -o o.mid" "abc2midi long.abc -o a.mid" abc2midi
pair "ABC to MIDI, 1000 staves" "$runs" "$N abc-import long.abc --stave-size 0.3 -o i.nvl && $N midi i.nvl -o o.mid" \
  "abc2midi long.abc -o a.mid" abc2midi
pair "ABC to MIDI, a one-page tune" "$runs" "$N abc-import minuet.abc -o i.nvl && $N midi i.nvl -o o.mid" \
  "abc2midi minuet.abc -o a.mid" abc2midi
pair "ABC to a score, a one-page tune" "$runs" "$N abc-import minuet.abc -o i.nvl" "abcm2ps minuet.abc -O a.ps" abcm2ps
pair "a one-page tune drawn, page 1 as a picture" "$runs" "$N render minuet.nvl -o p.png" "abcm2ps minuet.abc -O a.ps" abcm2ps
pair "a one-page tune drawn, page 1 as SVG" "$runs" "$N render minuet.nvl -o p.svg" "abcm2ps minuet.abc -O a.ps" abcm2ps
pair "every page printed, 1000 staves" "$runs" "$N render long.nvl -o p.pdf" "abcm2ps long.abc -O a.ps" abcm2ps
pair "ABC to printed pages, a one-page tune" "$runs" "$N abc-import minuet.abc -o i.nvl && $N render i.nvl -o p.pdf" \
  "abcm2ps minuet.abc -O a.ps" abcm2ps
pair "loading the largest legal score (55 MB)" "$runs" "$N check largest.nvl" "cat largest.nvl" cat
pair "MusicXML to PDF, a one-page tune" 3 \
  "$N musicxml-import minuet.musicxml -o x.nvl && $N render x.nvl -o x.pdf" \
  "musescore3 -o m.pdf minuet.musicxml" "MuseScore 3"
