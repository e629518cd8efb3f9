#!/usr/bin/env bash
# Installs what is missing, builds wirescape and runs the whole test suite: once as built for
# users, once more under AddressSanitizer and UndefinedBehaviorSanitizer, once as built for
# servers without a desktop (no window front-end, no SDL2), then each fuzz harness for a fixed
# number of inputs; then it builds the Debian packages and has lintian check them, and last the
# web page: the same program built with emscripten, its tests in headless Chromium.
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

# An hour of virtual time across midnight under the sanitizers, whose memory must stay flat
# (tools/virtual-day.sh with no arguments runs the whole day on every adapter).
bash tools/virtual-day.sh 1 vga

# The build for servers: everything but the window, and a program that links no SDL2.
bash tools/build.sh build-no-window -DWIRESCAPE_WINDOW=OFF -DWIRESCAPE_BENCHMARKS=OFF
ctest --test-dir build-no-window --output-on-failure -j "$jobs"

# The fuzz harnesses, each from its seeds for the same fixed inputs every time (a few seconds);
# an input that breaks one fails the suite.
bash tools/fuzz.sh --runs=50000

# The Debian packages, checked by lintian.
bash tools/package.sh --check

# The web page, its pictures held against the native program's.
bash tools/web.sh --test
