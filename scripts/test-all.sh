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

step sanitizer-build scripts/build.sh build-asan -DVORLENT_SANITIZE=ON -DVORLENT_BUILD_APP=OFF \
  -DVORLENT_BUILD_WEB=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  step sanitizer-tests ctest --test-dir build-asan -L unit --output-on-failure -j 2 \
  --output-junit "$results/ctest-asan-junit.xml"

fuzz_smoke() {
  if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVORLENT_FUZZ=ON -DVORLENT_BUILD_APP=OFF \
      -DVORLENT_BUILD_WEB=OFF -DVORLENT_BUILD_TESTS=OFF || return 1
  fi
  cmake --build build-fuzz --target vorlent_fuzzers -j "$(nproc)" || return 1
  local failed=0 fuzzer corpus
  for fuzzer in build-fuzz/native/fuzz/vorlent_fuzz_*; do
    [ -x "$fuzzer" ] || continue
    corpus=$(mktemp -d)
    if "$fuzzer" -max_total_time=15 -rss_limit_mb=4096 "$corpus" >"$results/$(basename "$fuzzer").log" 2>&1; then
      printf '%s\tpass\n' "fuzz-$(basename "$fuzzer")" >>"$steps"
    else
      printf '%s\tfail\n' "fuzz-$(basename "$fuzzer")" >>"$steps"
      tail -30 "$results/$(basename "$fuzzer").log"
      failed=1
    fi
    rm -rf "$corpus"
  done
  return $failed
}
step fuzz-build-and-smoke fuzz_smoke

python3 scripts/summarize_tests.py "$results"
