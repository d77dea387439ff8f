#!/usr/bin/env bash
# Cold start of the desktop window to an editor ready for typing, and what the window costs in memory with
# all the web engine's processes (proportional set size, so shared libraries count once).
#
# Each figure is read against a floor: bench/webkit_floor/webkit_floor.c, a bare GTK + WebKitGTK
# window with the app's compositing setting that paints a page holding one focused text field.
# That is the least this window technology costs on the machine, so the ratios say how much the
# app adds. The floor and the app's self-test run under Xvfb interleaved (floor, app, floor,
# app, ...) so that a change in the machine's load hits both alike; each app run gets a fresh
# data dir. Prints median and range of each figure, then the ratios.
#
# Usage: bench/desktop_startup.sh [build-dir] [runs]
#   build-dir  where the app was built (default build); the floor is compiled into
#              build-dir/bench/ when missing or older than its source
#   runs       runs of each program (default 10)
#   FLOOR_ONLY=1 runs only the floor (no app build needed)
#   VORLENT_GPU_COMPOSITING=1 turns compositing on in both, as in the app
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
runs=${2:-10}
floor_only=${FLOOR_ONLY:-0}
bin="$build_dir/native/app/vorlent"
floor_src=bench/webkit_floor/webkit_floor.c
floor_bin="$build_dir/bench/webkit_floor"
if [ "$floor_only" != 1 ]; then
  [ -x "$bin" ] || { echo "missing $bin (build the app first)" >&2; exit 1; }
fi
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed" >&2; exit 1; }

if [ ! -x "$floor_bin" ] || [ "$floor_src" -nt "$floor_bin" ]; then
  mkdir -p "$(dirname "$floor_bin")"
  # shellcheck disable=SC2046  # pkg-config's flags are meant to split
  cc -O2 -o "$floor_bin" "$floor_src" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
fi

data=""
trap '[ -z "$data" ] || rm -rf "$data"' EXIT

# The number in the line of `out` that matches the sed pattern, or a failure naming what was missing.
figure() {
  local value
  value=$(sed -n "s/$2/\\1/p" <<<"$1")
  [ -n "$value" ] || { printf '%s\n' "$1" >&2; echo "no '$3' line in the output above" >&2; exit 1; }
  echo "$value"
}

floor_paint=()
floor_memory=()
ready=()
editor=()
memory=()
for _ in $(seq "$runs"); do
  out=$(xvfb-run -a "$floor_bin" 2>&1) || { echo "$out" >&2; echo "the floor failed" >&2; exit 1; }
  floor_paint+=("$(figure "$out" '^floor: painted after \([0-9]*\) ms$' 'painted after')")
  floor_memory+=("$(figure "$out" '^floor: memory \([0-9.]*\) MiB.*' 'floor: memory')")
  [ "$floor_only" = 1 ] && continue

  data=$(mktemp -d)
  out=$(xvfb-run -a "$bin" --self-test --data-dir "$data" 2>&1) || { echo "$out" >&2; exit 1; }
  rm -rf "$data"
  data=""
  ready+=("$(figure "$out" '^self-test: ready after \([0-9]*\) ms$' 'ready after')")
  editor+=("$(figure "$out" '^self-test: editor ready after \([0-9]*\) ms$' 'editor ready after')")
  memory+=("$(figure "$out" '^self-test: memory \([0-9.]*\) MiB.*' 'self-test: memory')")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
range() { printf '%s\n' "$@" | sort -n | awk 'NR==1 {lo=$1} {hi=$1} END {printf "%s–%s", lo, hi}'; }

floor_ms=$(median "${floor_paint[@]}")
floor_mib=$(median "${floor_memory[@]}")
if [ "$floor_only" = 1 ]; then
  echo "runs:                  $runs of the floor"
else
  echo "runs:                  $runs of each, interleaved"
fi
echo "floor painted after:   ${floor_ms} ms (median; $(range "${floor_paint[@]}"))"
echo "floor memory (PSS):    ${floor_mib} MiB (median; $(range "${floor_memory[@]}"))"
[ "$floor_only" = 1 ] && exit 0

ready_ms=$(median "${ready[@]}")
editor_ms=$(median "${editor[@]}")
memory_mib=$(median "${memory[@]}")
echo "frame ready after:     ${ready_ms} ms (median; $(range "${ready[@]}"); the start-up gate has opened)"
echo "editor ready after:    ${editor_ms} ms (median; $(range "${editor[@]}"); target 1000 ms, ratio $(awk -v v="$editor_ms" 'BEGIN{printf "%.2f", v/1000}'))"
echo "memory (PSS):          ${memory_mib} MiB (median; $(range "${memory[@]}"); target 250 MB = 238 MiB, ratio $(awk -v v="$memory_mib" 'BEGIN{printf "%.2f", v/238.4}'))"
echo "editor ready / floor paint: $(awk -v a="$editor_ms" -v b="$floor_ms" 'BEGIN{printf "%.2f", a/b}')× (medians; goal ≤ 1.5×)"
echo "memory − floor memory:      $(awk -v a="$memory_mib" -v b="$floor_mib" 'BEGIN{printf "%.1f", a-b}') MiB (medians; goal ≤ 50 MiB)"
