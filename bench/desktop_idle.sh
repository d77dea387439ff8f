#!/usr/bin/env bash
# The desktop window left alone: CPU time used by the window and all of the web engine's
# processes while nothing happens, and their memory (PSS) at the start and the end of that time.
# An idle window should use no CPU at all (nothing polls); any time counted here is a timer or a
# loop that runs without a reason.
#
# Usage: bench/desktop_idle.sh [build-dir] [seconds]
#   build-dir  where the app was built (default build)
#   seconds    how long the window is watched once it is up (default 60)
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."

# Runs under the X server: starts the window, waits for it to come up, then watches it.
watch_window() {
  local bin=$1 data=$2 seconds=$3
  "$bin" --data-dir "$data" >"$data/window.log" 2>&1 &
  local window=$!
  # The window and every process below it (the web engine's web and network processes).
  tree() {
    local pids=("$window") more=1 pid
    while ((more)); do
      more=0
      for pid in /proc/[0-9]*; do
        pid=${pid#/proc/}
        local parent
        parent=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null) || continue
        if [[ " ${pids[*]} " == *" $parent "* && " ${pids[*]} " != *" $pid "* ]]; then
          pids+=("$pid")
          more=1
        fi
      done
    done
    echo "${pids[@]}"
  }
  # The sum over the given processes of what `$1 PID` prints (a process gone counts nothing).
  sum_over() {
    local each=$1 total=0 pid value
    shift
    for pid in "$@"; do
      value=$("$each" "$pid" 2>/dev/null) || continue
      total=$((total + ${value:-0}))
    done
    echo "$total"
  }
  cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
  pss_kib() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
  # CPU ticks (user + system), and PSS in MiB, of the given processes.
  ticks() { sum_over cpu_ticks "$@"; }
  pss() { awk -v k="$(sum_over pss_kib "$@")" 'BEGIN {printf "%.1f", k / 1024}'; }
  # Start-up, the state restored and the page's deferred work done, before the watch begins.
  sleep 15
  kill -0 "$window" 2>/dev/null || { cat "$data/window.log" >&2; echo "the window exited" >&2; return 1; }
  local pids
  read -r -a pids <<<"$(tree)"
  local hz start_ticks start_pss end_ticks end_pss
  hz=$(getconf CLK_TCK)
  start_ticks=$(ticks "${pids[@]}")
  start_pss=$(pss "${pids[@]}")
  local pid before=()
  for pid in "${pids[@]}"; do before+=("$(ticks "$pid")"); done
  # Wake-ups of each thread: the context switches it made by sleeping again.
  switches() {
    local pid task
    for pid in "$@"; do
      for task in /proc/"$pid"/task/*; do
        printf '%s %s/%s %s\n' "${task##*/}" "$(cat "/proc/$pid/comm" 2>/dev/null)" \
          "$(cat "$task/comm" 2>/dev/null)" \
          "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null)"
      done
    done
  }
  local switches_before
  switches_before=$(switches "${pids[@]}")
  sleep "$seconds"
  echo "threads that woke up (wake-ups in ${seconds} s):"
  join <(sort <<<"$switches_before") <(switches "${pids[@]}" | sort) |
    awk '$5 > $3 {printf "  %-40s %d\n", $2, $5 - $3}' | sort -k2 -n -r
  end_ticks=$(ticks "${pids[@]}")
  end_pss=$(pss "${pids[@]}")
  local i
  for i in "${!pids[@]}"; do
    pid=${pids[$i]}
    echo "  $(cat "/proc/$pid/comm" 2>/dev/null || echo gone): $((($(ticks "$pid") - before[i]) * 1000 / hz)) ms"
  done
  kill "$window" 2>/dev/null || true
  wait "$window" 2>/dev/null || true
  echo "processes watched:   ${#pids[@]} (the window and the engine's processes)"
  echo "watched for:         ${seconds} s with nothing happening"
  echo "CPU time used:       $(((end_ticks - start_ticks) * 1000 / hz)) ms in all (ticks of $((1000 / hz)) ms)"
  echo "memory (PSS):        ${start_pss} MiB at the start, ${end_pss} MiB at the end"
}
# xvfb-run runs its command through a shell that drops exported functions: it runs this script
# again, which then does the watching under the X server.
if [ "${1:-}" = --under-x ]; then
  shift
  watch_window "$@"
  exit
fi

build_dir=${1:-build}
seconds=${2:-60}
bin="$build_dir/native/app/vorlent"
[ -x "$bin" ] || { echo "missing $bin (build the app first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed" >&2; exit 1; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
xvfb-run -a "$script" --under-x "$bin" "$data" "$seconds"
