#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, no benchmarks) into build-run/,
# showing the build's progress, and runs it with the arguments given. A folder of its own keeps
# this build and the test command's from rebuilding each other's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh build-run -DWIRESCAPE_TESTS=OFF -DWIRESCAPE_BENCHMARKS=OFF
exec build-run/wirescape "$@"
