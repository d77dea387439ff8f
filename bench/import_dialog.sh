#!/usr/bin/env bash
# The Import dialog with a 5,000-request Postman collection, timed in the page of `vorlent serve`.
# Usage: bench/import_dialog.sh [build-dir]   (the app must be built). Not part of the CI run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/native/app/vorlent
[ -x "$bin" ] || { echo "missing $bin (build the app first)" >&2; exit 1; }
cd "$root/web"
VORLENT_BIN=$bin npx playwright test -c bench/playwright.bench.config.ts import_dialog.bench.ts
