#!/usr/bin/env bash
# Installs what is missing, builds wirescape and runs it with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh build >/dev/null
exec build/wirescape "$@"
