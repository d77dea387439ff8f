#!/usr/bin/env bash
# Keystroke to screen in the editor, measured in the page (Performance API) over 200 keystrokes
# per field, with an empty store as the baseline and with 10,000 saved requests.
# Usage: bench/keystroke_latency.sh [build-dir]   (the app must be built). Not part of the CI run.
exec "$(dirname "$0")/page_bench.sh" keystroke "$@"
