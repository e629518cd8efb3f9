#!/usr/bin/env bash
# The demonstration in a web browser. Installs what is missing (emscripten, Chromium, and the
# npm packages of the page's tests), then builds the static site into build-web/site/
# (index.html, wirescape.js, wirescape.wasm) with emscripten.
#
#   bash tools/web.sh            build the site
#   bash tools/web.sh --serve    build it and serve it on http://127.0.0.1:8000/ (Ctrl+C stops)
#   bash tools/web.sh --test     build it and the native program, and run the page's tests in
#                                headless Chromium; the last line says "N passed, N failed"
#   bash tools/web.sh --measure  the same builds, then the site's size, the first picture's
#                                time and the CPU at 60 Hz beside the native window's
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in
    "" | --serve | --test | --measure) ;;
    *)
        echo "usage: bash tools/web.sh [--serve | --test | --measure]" >&2
        exit 2
        ;;
esac

bash tools/install-deps.sh --web
# The npm packages the tests need, as the lock file pins them.
if [ ! -f web/node_modules/.package-lock.json ] ||
    [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi
# emcc runs its JavaScript optimizer with Node.js, which finds its modules where Debian keeps
# them; the build folder's link step says so itself too.
export NODE_PATH=/usr/share/nodejs
if [ ! -f build-web/build.ninja ]; then
    emcmake cmake -S web -B build-web -G Ninja >/dev/null
fi
cmake --build build-web

case "$mode" in
    --serve)
        echo "Serving build-web/site on http://127.0.0.1:8000/ (Ctrl+C stops)"
        exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
        ;;
    --test)
        bash tools/build.sh build >/dev/null
        exec node web/tests/run.mjs build-web/site build/wirescape
        ;;
    --measure)
        bash tools/build.sh build >/dev/null
        exec node web/tests/measure.mjs build-web/site build/wirescape
        ;;
esac
