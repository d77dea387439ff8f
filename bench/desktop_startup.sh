#!/usr/bin/env bash
# Cold start of the desktop window to an editor ready for typing, and what the window costs in memory with
# all the web engine's processes (proportional set size, so shared libraries count once).
# Runs the window's self-test under Xvfb several times with a fresh data dir each time and
# prints the median.
#
# Usage: bench/desktop_startup.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
runs=${2:-5}
bin="$build_dir/native/app/vorlent"
[ -x "$bin" ] || { echo "missing $bin (build the app first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed" >&2; exit 1; }

ready=()
editor=()
memory=()
for _ in $(seq "$runs"); do
  data=$(mktemp -d)
  out=$(xvfb-run -a "$bin" --self-test --data-dir "$data" 2>&1) || { echo "$out" >&2; exit 1; }
  rm -rf "$data"
  ready+=("$(sed -n 's/^self-test: ready after \([0-9]*\) ms$/\1/p' <<<"$out")")
  editor+=("$(sed -n 's/^self-test: editor ready after \([0-9]*\) ms$/\1/p' <<<"$out")")
  memory+=("$(sed -n 's/^self-test: memory \([0-9.]*\) MiB.*/\1/p' <<<"$out")")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ready_ms=$(median "${ready[@]}")
editor_ms=$(median "${editor[@]}")
memory_mib=$(median "${memory[@]}")
echo "runs:               $runs"
echo "frame ready after:  ${ready_ms} ms (median; the start-up gate has opened)"
echo "editor ready after: ${editor_ms} ms (median; target 1000 ms, ratio $(awk -v v="$editor_ms" 'BEGIN{printf "%.2f", v/1000}'))"
echo "memory (PSS):       ${memory_mib} MiB (median; target 250 MB = 238 MiB, ratio $(awk -v v="$memory_mib" 'BEGIN{printf "%.2f", v/238.4}'))"
