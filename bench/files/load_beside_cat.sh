#!/usr/bin/env bash
# Loading a score beside reading its bytes, for two builds in one run: `cat FILE`, `A check FILE`
# and `B check FILE` run in turn RUNS times (CPU time from perf stat's task-clock), then each
# build once more for its peak memory (/usr/bin/time). Prints the medians and the load average.
#   bench/files/load_beside_cat.sh RUNS FILE NVL_A NVL_B
# e.g. bench/files/load_beside_cat.sh 11 largest.nvl ../main/build/src/cli/nvl build/src/cli/nvl
set -euo pipefail
runs=$1 file=$2 a=$3 b=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpu() { perf stat -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/{print $1}'; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for _ in $(seq "$runs"); do
  cpu cat "$file" >>"$work/cat"
  cpu "$a" check "$file" >>"$work/a"
  cpu "$b" check "$file" >>"$work/b"
done
echo "file: $(stat -c %s "$file") bytes; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "cat: $(median <"$work/cat") ms CPU"
echo "A: $(median <"$work/a") ms CPU, peak $(peak "$a" check "$file") KB"
echo "B: $(median <"$work/b") ms CPU, peak $(peak "$b" check "$file") KB"
