#!/usr/bin/env bash
# The desktop window under Xvfb, driven through its self-test: the UI loads, a storage round
# trip crosses the bridge, a GET typed into the editor goes to a local server and its response
# is shown, and a screenshot of the result is written and checked.
# Usage: scripts/desktop_check.sh <vorlent binary> <screenshot.png>
set -euo pipefail
bin=$1
shot=$2
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/site" "$work/data"
printf '{"service":"desktop-check","items":[{"id":1,"name":"first"},{"id":2,"name":"second"}]}' \
  >"$work/site/items.json"
# A loopback server on a free port; the port is written once it listens.
python3 - "$work/site" "$work/port" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os; os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")/items.json"

out=$(WEBKIT_DISABLE_COMPOSITING_MODE=1 timeout 120 xvfb-run -a -s "-screen 0 1280x900x24" \
  "$bin" --self-test --data-dir "$work/data" --screenshot "$shot" --send "$url" 2>&1) || {
  echo "$out"
  echo "desktop check: the self-test failed" >&2
  exit 1
}
echo "$out"
grep -q "^self-test: sent GET $url: 200" <<<"$out" || {
  echo "desktop check: the window did not show a 200 response for $url" >&2
  exit 1
}
python3 - "$shot" <<'PY'
import struct, sys, zlib
path = sys.argv[1]
data = open(path, "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit(f"desktop check: {path} is not a PNG")
width, height = struct.unpack(">II", data[16:24])
# A blank or single-colour window compresses to almost nothing; a rendered UI does not.
if width < 800 or height < 600 or len(data) < 20000:
    sys.exit(f"desktop check: screenshot {width}x{height}, {len(data)} bytes looks empty")
print(f"desktop check: screenshot {path}: {width}x{height}, {len(data)} bytes")
PY
