#!/usr/bin/env bash
# Sequential GETs of a 1 KB JSON document over loopback: Vorlent's transport against the curl
# command-line tool (one process, a URL list, so it reuses its connection too), both against the
# same local server in the same run. Prints requests per second of each and their ratio.
#
# Usage: bench/transport_vs_curl.sh [build-dir] [requests]
# The build dir must have VORLENT_BUILD_BENCH=ON (targets vorlent_bench_transport and
# vorlent_bench_server).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_dir=${1:-build}
requests=${2:-2000}
bench_bin="$build_dir/native/bench/vorlent_bench_transport"
server_bin="$build_dir/native/bench/vorlent_bench_server"
for bin in "$bench_bin" "$server_bin"; do
  [ -x "$bin" ] || { echo "missing $bin (build with -DVORLENT_BUILD_BENCH=ON)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "the curl tool is not installed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed to read the results" >&2; exit 1; }

work=$(mktemp -d)
# shellcheck source=bench/loopback_server.sh
source "$root/bench/loopback_server.sh"
start_loopback_server "$server_bin" "$work"
url="http://127.0.0.1:$port/json1k"

# Both clients are warmed up by one request before timing.
for _ in $(seq "$requests"); do
  printf 'url = "%s"\noutput = "/dev/null"\n' "$url"
done >"$work/urls.conf"
curl -s -o /dev/null "$url"
start=$(date +%s%N)
curl -s --config "$work/urls.conf"
end=$(date +%s%N)

VORLENT_BENCH_URL="http://127.0.0.1:$port" VORLENT_BENCH_REQUESTS="$requests" \
  "$bench_bin" --benchmark_filter='SequentialGet1KB' --benchmark_format=json \
  >"$work/transport.json" 2>/dev/null

python3 - "$work/transport.json" "$requests" "$start" "$end" <<'PY'
import json, sys
results, requests, start, end = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
bench = json.load(open(results))["benchmarks"][0]
if bench.get("error_occurred"):
    sys.exit("transport benchmark failed: " + bench.get("error_message", ""))
transport = bench["items_per_second"]
curl = requests / ((end - start) / 1e9)
print(f"requests:          {requests} sequential GETs of 1 KB JSON over loopback")
print(f"curl tool:         {curl:10.0f} requests/s")
print(f"vorlent transport: {transport:10.0f} requests/s")
print(f"ratio:             {transport / curl:10.2f} (transport / curl)")
PY
