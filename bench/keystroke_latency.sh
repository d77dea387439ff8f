#!/usr/bin/env bash
# Keystroke to screen in the editor, measured in the page (Performance API) over 200 keystrokes
# per field, with an empty store as the baseline and with 10,000 saved requests.
# Usage: bench/keystroke_latency.sh [build-dir]   (the app must be built). Not part of the CI run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bin=$build/native/app/vorlent
[ -x "$bin" ] || { echo "missing $bin (build the app first)" >&2; exit 1; }
cd "$root/web"
VORLENT_BIN=$bin npx playwright test -c bench/playwright.bench.config.ts keystroke.bench.ts
