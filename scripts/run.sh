#!/usr/bin/env bash
# Opens the desktop window when there is a display, otherwise serves the UI to a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/native/app/vorlent
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
exec "$bin" serve "$@"
