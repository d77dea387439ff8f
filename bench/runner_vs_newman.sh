#!/usr/bin/env bash
# Collection runs against one loopback server: `vorlent run` beside newman on the same Postman
# collection of sequential GETs of a 1 KB JSON document, and the curl tool fetching the same
# URLs in one process (it reuses its connection too). Requests per second and peak resident
# memory of each; then a parallel run of many requests, beside curl --parallel.
#
# Usage: bench/runner_vs_newman.sh [build-dir] [requests] [parallel-requests]
# (defaults: build-bench-runner, configured as Release when it lacks the programs; 1000; 10000).
# newman is installed into bench/runner_vs_newman/node_modules on first use. Not part of CI.
# Run it on a quiet machine: `uptime` should show a load below 1.5.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-runner}
requests=${2:-1000}
parallel_requests=${3:-10000}

vorlent=$build/native/app/vorlent
server_bin=$build/native/bench/vorlent_bench_server
if [[ ! -x $vorlent || ! -x $server_bin ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLENT_BUILD_BENCH=ON \
    -DVORLENT_BUILD_WEB=OFF -DVORLENT_BUILD_TESTS=OFF >/dev/null
  nice -n 19 ninja -C "$build" -j2 vorlent vorlent_bench_server >/dev/null
fi
command -v curl >/dev/null || { echo "the curl tool is not installed" >&2; exit 1; }

npm_dir=$root/bench/runner_vs_newman
if [[ ! -x $npm_dir/node_modules/.bin/newman ]]; then
  (cd "$npm_dir" && npm install --no-audit --no-fund --silent)
fi
newman=$npm_dir/node_modules/.bin/newman

echo "load before the run: $(uptime)"

work=$(mktemp -d)
# shellcheck source=bench/loopback_server.sh
source "$root/bench/loopback_server.sh"
start_loopback_server "$server_bin" "$work"
url="http://127.0.0.1:$port/json1k"

# A Postman collection of N GETs of the same document, and the same URLs for curl.
collection() {
  python3 - "$url" "$1" <<'PY'
import json, sys
url, count = sys.argv[1], int(sys.argv[2])
print(json.dumps({
    "info": {"name": "bench", "schema":
             "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
    "item": [{"name": f"get {i}", "request": {"method": "GET", "url": url}}
             for i in range(count)]}))
PY
}
collection "$requests" >"$work/sequential.json"
collection "$parallel_requests" >"$work/parallel.json"
urls() {
  for _ in $(seq "$1"); do printf 'url = "%s"\noutput = "/dev/null"\n' "$url"; done
}
urls "$requests" >"$work/sequential.conf"
urls "$parallel_requests" >"$work/parallel.conf"

# Prints the wall time in seconds and the peak RSS in KiB of one command.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>"$work/err" || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))" "$(tail -n1 "$work/rss")"
}

# Each tool warms up with one request first.
curl -s -o /dev/null "$url"
read -r curl_us curl_rss < <(measure curl -s --config "$work/sequential.conf")
read -r ours_us ours_rss < <(measure "$vorlent" run "$work/sequential.json" --reporters json \
  --reporter-json-export "$work/ours.json")
read -r newman_us newman_rss < <(measure "$newman" run "$work/sequential.json" -r json \
  --reporter-json-export "$work/newman.json")
read -r par_us par_rss < <(measure "$vorlent" run "$work/parallel.json" --parallel \
  --reporters json --reporter-json-export "$work/ours_parallel.json")
read -r curl_par_us curl_par_rss < <(measure curl -s --parallel --parallel-max 6 \
  --config "$work/parallel.conf")

python3 - "$requests" "$parallel_requests" "$ours_us" "$ours_rss" "$newman_us" "$newman_rss" \
  "$curl_us" "$curl_rss" "$par_us" "$par_rss" "$curl_par_us" "$curl_par_rss" \
  "$work/ours.json" "$work/ours_parallel.json" <<'PY'
import json, sys
n, pn = int(sys.argv[1]), int(sys.argv[2])
ours, ours_rss, newman, newman_rss, curl, curl_rss, par, par_rss, cpar, cpar_rss = map(
    int, sys.argv[3:13])
for path, count in ((sys.argv[13], n), (sys.argv[14], pn)):
    passed = json.load(open(path))["summary"]["passed"]
    if passed != count:
        sys.exit(f"vorlent run passed {passed} of {count} requests ({path})")
rate = lambda count, us: count / (us / 1e6)
print(f"{n} sequential GETs of 1 KB JSON over loopback (whole process, start-up included)")
print(f"{'':<22}{'req/s':>10}{'peak RSS MiB':>14}")
for name, us, rss in (("vorlent run", ours, ours_rss), ("newman", newman, newman_rss),
                      ("curl (one process)", curl, curl_rss)):
    print(f"{name:<22}{rate(n, us):>10.0f}{rss / 1024:>14.1f}")
print(f"vorlent / newman: {newman / ours:.1f}x   vorlent / curl: {curl / ours:.2f}x")
print(f"{pn} GETs in parallel (one host: vorlent keeps 6 at once, curl --parallel-max 6)")
print(f"{'vorlent run --parallel':<22}{rate(pn, par):>10.0f}{par_rss / 1024:>14.1f}")
print(f"{'curl --parallel':<22}{rate(pn, cpar):>10.0f}{cpar_rss / 1024:>14.1f}")
PY
