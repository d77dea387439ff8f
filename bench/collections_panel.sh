#!/usr/bin/env bash
# The collections panel with 10,000 saved requests in 50 folders: opening and closing folders
# and typing in the sidebar's search box, each timed in the page to the next frame.
# Usage: bench/collections_panel.sh [build-dir]   (the app must be built). Not part of the CI run.
exec "$(dirname "$0")/page_bench.sh" collections_panel "$@"
