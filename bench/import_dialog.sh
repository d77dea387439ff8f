#!/usr/bin/env bash
# The Import dialog with a 5,000-request Postman collection, timed in the page of `vorlent serve`.
# Usage: bench/import_dialog.sh [build-dir]   (the app must be built). Not part of the CI run.
exec "$(dirname "$0")/page_bench.sh" import_dialog "$@"
