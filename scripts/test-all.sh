#!/usr/bin/env bash
# Sets everything up, builds, and runs every suite: C++ unit tests, the same under ASan+UBSan,
# fuzz smoke runs, web unit tests, end-to-end tests against `vorlent serve`, and the desktop
# window under Xvfb. Ends with one line: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
results=$root/build/test-results
rm -rf "$results"
mkdir -p "$results"
steps=$results/steps.tsv
: >"$steps"
# Let clones in other folders (CI) reuse compiled objects from this machine's cache.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true

# step NAME COMMAND...: runs one step; its pass or fail is counted when it has no report of its own.
step() {
  local name=$1
  shift
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    printf '%s\tpass\n' "$name" >>"$steps"
  else
    printf '%s\tfail\n' "$name" >>"$steps"
    echo "=== $name FAILED"
  fi
  echo "=== $name took $((SECONDS - start)) s"
}

step setup scripts/setup.sh
step build scripts/build.sh build -DVORLENT_BUILD_BENCH=ON
step unit-tests ctest --test-dir build -L unit --output-on-failure -j 2 \
  --output-junit "$results/ctest-junit.xml"

step web-unit-tests bash -c "cd web && npm run --silent typecheck && npm test --silent"
cp web/test-results/vitest-junit.xml "$results/" 2>/dev/null

step e2e-tests bash -c "cd web && VORLENT_BIN=$root/build/native/app/vorlent npm run --silent e2e"
cp web/test-results/e2e-junit.xml "$results/" 2>/dev/null

step desktop-window scripts/desktop_check.sh build/native/app/vorlent "$results/desktop.png"

# One clang tree serves the sanitizer unit tests and the fuzzers: everything is compiled once
# with ASan+UBSan and libFuzzer's coverage hooks, and only the fuzz targets link the fuzzing
# engine. Line tables are all the sanitizers' reports need, and cost less than full debug info.
step sanitizer-build env CC=clang CXX=clang++ scripts/build.sh build-sanitize \
  -DVORLENT_SANITIZE=ON -DVORLENT_FUZZ=ON -DVORLENT_BUILD_APP=OFF -DVORLENT_BUILD_WEB=OFF \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -gline-tables-only" \
  "-DCMAKE_C_FLAGS_DEBUG=-O0 -gline-tables-only"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  step sanitizer-tests ctest --test-dir build-sanitize -L unit --output-on-failure -j 2 \
  --output-junit "$results/ctest-asan-junit.xml"

# The fixtures each fuzzer starts from: files of the format it reads, so a short run begins
# inside real documents instead of at the empty input. Fuzzers without an entry start empty.
declare -A fuzz_seeds=(
  [model_json]="native/tests/data/model/round_trip/*/*.json"
  [curl_import]="native/tests/data/io/curl/*.curl"
  [postman_import]="native/tests/data/io/postman/*.json native/tests/data/io/detect/postman_*"
  [format_detection]="native/tests/data/io/detect/* native/tests/data/io/postman/*.json
    native/tests/data/io/curl/*.curl native/tests/data/specs/*"
  [spec_pipeline]="native/tests/data/specs/* native/tests/data/io/detect/openapi.yaml
    native/tests/data/io/detect/swagger.yaml"
  [workspace_reader]="native/tests/data/workspace/small-workspace/*.json
    native/tests/data/workspace/small-workspace/collections/*/*.json
    native/tests/data/workspace/small-workspace/collections/*/*/*.json
    native/tests/data/workspace/small-workspace/environments/*"
  [workspace_env]="native/tests/data/workspace/small-workspace/environments/*.env"
)

# seed_corpus NAME DIR: copies the fixtures of fuzzer NAME into DIR, each under its folder's
# name too, since fixtures of different folders share file names.
seed_corpus() {
  local pattern file
  for pattern in ${fuzz_seeds[$1]:-}; do
    for file in $pattern; do
      [ -f "$file" ] || { echo "fuzz seeds of $1: no file matches $pattern"; return 1; }
      cp "$file" "$2/$(basename "$(dirname "$file")")_$(basename "$file")"
    done
  done
}

# fuzz_one FUZZER: a short run of one fuzzer from its seeds; its pass or fail goes to the steps.
fuzz_one() {
  local fuzzer=$1 name corpus status=0
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  # The corpus folder is the fuzzer's own: it writes the new inputs it finds there.
  if seed_corpus "${name#vorlent_fuzz_}" "$corpus" &&
    "$fuzzer" -max_total_time=15 -rss_limit_mb=4096 "$corpus" >"$results/$name.log" 2>&1; then
    printf '%s\tpass\n' "fuzz-$name" >>"$steps"
  else
    printf '%s\tfail\n' "fuzz-$name" >>"$steps"
    tail -30 "$results/$name.log"
    status=1
  fi
  rm -rf "$corpus"
  return $status
}

# Each fuzzer is single-threaded and runs for a fixed time, so they run one per core.
fuzz_smoke() {
  cmake --build build-sanitize --target vorlent_fuzzers -j "$(nproc)" || return 1
  local failed=0 fuzzer running=0 cores
  cores=$(nproc)
  for fuzzer in build-sanitize/native/fuzz/vorlent_fuzz_*; do
    [ -x "$fuzzer" ] || continue
    if ((running >= cores)); then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_one "$fuzzer" &
    running=$((running + 1))
  done
  while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
  done
  return $failed
}
step fuzz-build-and-smoke fuzz_smoke

python3 scripts/summarize_tests.py "$results"
