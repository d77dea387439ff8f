#!/usr/bin/env bash
# OpenAPI import of GitHub's REST description (shipped by @octokit/openapi): Vorlent's import
# (text to a stored index, then every operation to a request) beside openapi-to-postmanv2
# converting the same file to a Postman collection. Time and peak resident memory of each, and
# the floor under ours: the file read and parsed by simdjson alone and by nlohmann alone.
# Usage: bench/openapi_vs_npm.sh [build-dir]   (default build-bench-openapi, configured as
# Release when it does not hold the benchmark program yet). Not part of the CI run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-openapi}

if [[ ! -x $build/native/bench/vorlent_openapi_bench ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLENT_BUILD_BENCH=ON \
    -DVORLENT_BUILD_APP=OFF -DVORLENT_BUILD_WEB=OFF -DVORLENT_BUILD_TESTS=OFF >/dev/null
  nice -n 19 ninja -C "$build" -j2 vorlent_openapi_bench >/dev/null
fi

npm_dir=$root/bench/openapi_vs_npm
if [[ ! -d $npm_dir/node_modules/@octokit/openapi || ! -d $npm_dir/node_modules/openapi-to-postmanv2 ]]; then
  (cd "$npm_dir" && npm install --no-audit --no-fund --silent)
fi
document=$npm_dir/node_modules/@octokit/openapi/generated/api.github.com.json

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command under /usr/bin/time -v; prints its standard output, then the peak RSS in KiB.
measure() {
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt"
  cat "$work/out.txt"
  awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt"
}

mapfile -t ours < <(measure "$build/native/bench/vorlent_openapi_bench" "$document" "$work/data")
mapfile -t theirs < <(measure node "$npm_dir/bench.mjs" "$document")
# The floor: the same file read and parsed by each JSON library alone, in the same kind of process.
mapfile -t simd < <(measure "$build/native/bench/vorlent_openapi_bench" "$document" "$work/data" \
  --floor-simdjson)
mapfile -t tree < <(measure "$build/native/bench/vorlent_openapi_bench" "$document" "$work/data" \
  --floor-nlohmann)

python3 - "$document" "${ours[0]}" "${ours[1]}" "${theirs[0]}" "${theirs[1]}" \
  "${simd[0]}" "${simd[1]}" "${tree[0]}" "${tree[1]}" <<'PY'
import json, os, sys
document, ours, our_rss, theirs, their_rss, simd, simd_rss, tree, tree_rss = sys.argv[1:]
ours, theirs = json.loads(ours), json.loads(theirs)
our_rss, their_rss = int(our_rss) / 1024, int(their_rss) / 1024
print(f"document: {os.path.basename(document)} ({os.path.getsize(document) / 1048576:.1f} MiB), "
      f"{ours['operations']} operations, large-spec mode {ours['largeSpecMode']}")
print(f"{'':<26}{'vorlent':>12}{'npm':>12}{'npm/vorlent':>13}")
print(f"{'time (ms)':<26}{ours['totalMs']:>12.0f}{theirs['totalMs']:>12.0f}"
      f"{theirs['totalMs'] / ours['totalMs']:>12.1f}x")
print(f"{'peak RSS (MiB)':<26}{our_rss:>12.0f}{their_rss:>12.0f}{their_rss / our_rss:>12.1f}x")
print(f"requests: vorlent {ours['requests']} (import {ours['importMs']:.0f} ms, "
      f"render {ours['renderMs']:.0f} ms), npm {theirs['requests']}")
for name, floor, rss in (("simdjson", simd, simd_rss), ("nlohmann", tree, tree_rss)):
    floor = json.loads(floor)
    print(f"floor, read + {name} parse alone: {floor['totalMs']:.0f} ms "
          f"(npm/floor {theirs['totalMs'] / floor['totalMs']:.1f}x), peak RSS {int(rss) / 1024:.0f} MiB")
PY
