#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs the whole test suite.
#   ./test.sh              default build (build/)
#   ./test.sh --sanitize   address + undefined-behaviour sanitizers (build-asan/)
#   ./test.sh --tsan       thread sanitizer (build-tsan/)
#   ./test.sh --all        all three, one after another
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

run_suite() {
  local dir=$1
  shift
  scripts/build "$dir" -DKOV_WERROR=ON -DKOV_TESTS=ON "$@"
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600)
}

case "${1:-}" in
  "") run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
  --sanitize) run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKOV_SANITIZE=ON -DKOV_BENCH=OFF ;;
  --tsan) run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DKOV_TSAN=ON -DKOV_BENCH=OFF ;;
  --all)
    run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKOV_SANITIZE=ON -DKOV_BENCH=OFF
    run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DKOV_TSAN=ON -DKOV_BENCH=OFF
    ;;
  *) echo "usage: ./test.sh [--sanitize|--tsan|--all]" >&2; exit 2 ;;
esac
