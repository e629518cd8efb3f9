#!/usr/bin/env bash
# Installs, from Debian's packages, everything wirescape's build, tests and front-ends need.
# Safe to run again: it installs only what is missing and says nothing when all is present.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config python3
    # libraries: PNG snapshots, the SDL2 window, terminfo for the terminal
    libpng-dev libsdl2-dev libncurses-dev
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
    # the Debian package: its dependencies (dpkg-shlibdeps, file), its checks (lintian, the
    # manual page's renderers, the XML checker)
    dpkg-dev file lintian man-db groff-base libxml2-utils
)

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
