#!/usr/bin/env bash
# Installs what is missing, builds wirescape and runs the whole test suite: once as built for
# users, once more under AddressSanitizer and UndefinedBehaviorSanitizer; then builds the Debian
# packages and has lintian check them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash tools/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs"

bash tools/build.sh build-sanitize -DWIRESCAPE_SANITIZE=ON -DWIRESCAPE_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Debug
# The system's X and D-Bus libraries keep some memory for the life of the process.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$PWD/tools/lsan-suppressions.txt":print_suppressions=0 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

bash tools/package.sh --check
