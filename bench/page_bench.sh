#!/usr/bin/env bash
# Runs one of the in-page benchmarks (web/bench/<name>.bench.ts) against `vorlent serve`.
# Usage: bench/page_bench.sh NAME [build-dir]   (the app must be built). Not part of the CI run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: bench/page_bench.sh NAME [build-dir]}
build=${2:-$root/build}
bin=$build/native/app/vorlent
[ -x "$bin" ] || { echo "missing $bin (build the app first)" >&2; exit 1; }
cd "$root/web"
VORLENT_BIN=$bin npx playwright test -c bench/playwright.bench.config.ts "$name.bench.ts"
