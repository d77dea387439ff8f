#!/usr/bin/env bash
# The collections panel with 10,000 saved requests in 50 folders: opening and closing folders
# and typing in the sidebar's search box, each timed in the page to the next frame.
# Usage: bench/collections_panel.sh [build-dir]   (the app must be built). Not part of the CI run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/native/app/vorlent
[ -x "$bin" ] || { echo "missing $bin (build the app first)" >&2; exit 1; }
cd "$root/web"
VORLENT_BIN=$bin npx playwright test -c bench/playwright.bench.config.ts collections_panel.bench.ts
