#!/usr/bin/env bash
# Vorlent's cURL and Postman readers beside curlconverter and postman-collection on the same
# generated inputs: 1,000 cURL commands and a Postman collection of 5,000 requests.
# Usage: bench/io_vs_npm.sh [build-dir]   (default build-bench-io, configured as Release when
# it does not hold the benchmark program yet). Not part of the CI run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-io}
runs=${RUNS:-5}

if [[ ! -x $build/native/bench/vorlent_io_bench ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLENT_BUILD_BENCH=ON \
    -DVORLENT_BUILD_APP=OFF -DVORLENT_BUILD_WEB=OFF -DVORLENT_BUILD_TESTS=OFF >/dev/null
  nice -n 19 ninja -C "$build" -j2 vorlent_io_bench >/dev/null
fi

npm_dir=$root/bench/io_vs_npm
if [[ ! -d $npm_dir/node_modules/curlconverter || ! -d $npm_dir/node_modules/postman-collection ]]; then
  (cd "$npm_dir" && npm install --no-audit --no-fund --silent)
fi

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
node "$npm_dir/generate.mjs" "$inputs"

ours=$("$build/native/bench/vorlent_io_bench" "$inputs" "$runs")
theirs=$(node "$npm_dir/bench.mjs" "$inputs" "$runs")

python3 - "$ours" "$theirs" <<'PY'
import json, sys
ours, theirs = json.loads(sys.argv[1]), json.loads(sys.argv[2])
print(f"{'work':<40}{'vorlent ms':>12}{'npm ms':>12}{'npm/vorlent':>13}")
for label, key, count in (("1,000 cURL commands", "curlMs", "parsed"),
                          ("Postman collection, 5,000 requests", "postmanMs", "requests")):
    ratio = theirs[key] / ours[key] if ours[key] > 0 else float("inf")
    print(f"{label:<40}{ours[key]:>12.1f}{theirs[key]:>12.1f}{ratio:>12.1f}x")
    print(f"  read: vorlent {ours[count]}, npm {theirs[count]}")
PY
