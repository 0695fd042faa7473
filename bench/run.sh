#!/bin/bash
# Runs the benchmarks on the shipped dictionary, times look(1) over the same words, and counts
# the real door's system calls at an idle prompt and for a redraw (bench/door_syscalls.py).
# Usage: bash bench/run.sh BUILD   (after building the lexi_bench and door_dir targets)
set -euo pipefail
BUILD=${1:-build}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$BUILD" && pwd)
export LEXI_DICTIONARY="$BUILD/door/lexicade.dic"
export LEXI_WORDS="$SOURCE/data/words.txt"
export LEXI_DOOR_DIR="$BUILD/door"
export LEXI_SAVE_DIR="$BUILD"  # the save benchmark needs a real disk, not /tmp
[ -f "$LEXI_DICTIONARY" ] || { echo "run.sh: $LEXI_DICTIONARY is missing; build the door_dir target" >&2; exit 1; }

echo "== lexi_bench (dictionary $LEXI_DICTIONARY)"
"$BUILD/lexi_bench" --benchmark_counters_tabular=true

# look(1) answers one word per process over a plain sorted text file (binary search on the
# file). Every 100th word of the list is looked up, each in its own process, and the cost of
# starting a process that does nothing (/bin/true) over the same words is timed too, so the
# search itself is the difference of the two.
if command -v look >/dev/null; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  tr a-z A-Z < "$LEXI_WORDS" | LC_ALL=C sort -u > "$work/words.sorted"
  awk 'NR % 100 == 1' "$work/words.sorted" > "$work/sample"
  n=$(wc -l < "$work/sample")
  start=$(date +%s%N)
  while read -r w; do look "$w" "$work/words.sorted" > /dev/null || true; done < "$work/sample"
  look_ns=$(( $(date +%s%N) - start ))
  start=$(date +%s%N)
  while read -r w; do /bin/true "$w" "$work/words.sorted" > /dev/null || true; done < "$work/sample"
  true_ns=$(( $(date +%s%N) - start ))
  echo "== look(1) over $n words of $(wc -l < "$work/words.sorted") in a sorted text file"
  awk -v n="$n" -v l="$look_ns" -v t="$true_ns" 'BEGIN {
    printf "look(1) per word, process start included: %8.1f us  (%.0f words/s)\n", l / n / 1000, n / (l / 1e9);
    printf "process start alone (/bin/true):          %8.1f us\n", t / n / 1000;
    printf "look(1) search alone (difference):        %8.1f us  (%.0f words/s)\n", (l - t) / n / 1000, n / ((l - t) / 1e9) }'
else
  echo "look(1) is not installed (Debian package bsdextrautils); skipped"
fi

echo "== system calls of the door (strace)"
/usr/bin/python3 "$SOURCE/bench/door_syscalls.py" "$BUILD" || echo "door_syscalls.py failed" >&2
