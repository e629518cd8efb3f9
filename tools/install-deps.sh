#!/usr/bin/env bash
# Installs, from Debian's packages, everything wirescape's build, tests and front-ends need;
# with --web, what the web build and its tests need too (tools/web.sh asks for it).
# Safe to run again: it installs only what is missing and says nothing when all is present.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config python3
    # libraries: PNG snapshots, GIF recordings, the SDL2 window, terminfo for the terminal
    libpng-dev libgif-dev libsdl2-dev libncurses-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # the libFuzzer harnesses: clang and its fuzzer and sanitizer runtimes
    clang-14 libclang-rt-14-dev
    # the real front-ends under test: a terminal multiplexer, a virtual X server and its tools,
    # and Mesa's OpenGL drivers, whose llvmpipe is the OpenGL on the CPU the window must notice
    tmux xvfb xdotool x11-utils xauth libgl1-mesa-dri
    # the screen-saver daemon that runs wirescape, and a hack of its that the window's cost is
    # measured beside (tools/window-cost.py)
    xscreensaver xscreensaver-data-extra
    # the yardstick the terminal's bytes and CPU are measured by (tools/terminal-vs-cmatrix.sh)
    cmatrix
    # the Debian package: its dependencies (dpkg-shlibdeps, file), its checks (lintian, the
    # manual page's renderers, the XML checker)
    dpkg-dev file lintian man-db groff-base libxml2-utils
)

# The web build: emscripten, a browser to run the page in, and Node.js and npm only where the
# machine has none of its own (Debian's npm conflicts with a Node.js that brings its own npm).
if [ "${1:-}" = --web ]; then
    packages+=(emscripten chromium)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
