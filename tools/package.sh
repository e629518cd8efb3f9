#!/usr/bin/env bash
# Builds the Debian packages in folders of their own and prints the path of each .deb: wirescape
# (build-package/) and, for servers, wirescape-terminal without SDL2 or X (build-package-terminal/).
# With --check, the manual page, the settings description and each package are checked as well,
# the packages by lintian (the test command runs it so). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
if [ "${1:-}" = --check ]; then
    check=true
fi
bash tools/install-deps.sh

# Debian's own build flags, with every hardening feature, as a Debian package is built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

fail() {
    echo "package check: $*" >&2
    exit 1
}

if $check; then
    warnings=$(groff -wall -man -z docs/wirescape.6 2>&1)
    [ -z "$warnings" ] || fail "docs/wirescape.6: $warnings"
    xmllint --noout packaging/wirescape.xml packaging/wirescape.svg
fi

package() {
    local build=$1
    shift
    # A Release build installed under /usr, without the tests and benchmarks a package never holds.
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DWIRESCAPE_TESTS=OFF -DWIRESCAPE_BENCHMARKS=OFF "$@" >/dev/null
    cmake --build "$build" >&2
    rm -f "$build"/*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
    deb=$(ls "$PWD/$build"/*.deb)
    if $check; then
        # No tag is overridden: a warning is as much a failure as an error.
        if ! lintian --fail-on error,warning "$deb" 2>&1 |
            { grep -v '^running with root privileges' || true; } >&2; then
            fail "lintian rejects $deb"
        fi
    fi
    echo "$deb"
}

package build-package -DWIRESCAPE_WINDOW=ON
if $check; then
    dpkg-deb -c "$deb" | grep -q ' ./usr/share/xscreensaver/config/wirescape.xml$' ||
        fail "$deb has no settings description for xscreensaver"
fi

package build-package-terminal -DWIRESCAPE_WINDOW=OFF
if $check; then
    ! dpkg-deb -c "$deb" | grep -E ' ./usr/(share/applications|share/xscreensaver|libexec)/' ||
        fail "$deb holds the window's files"
    [ "$(dpkg-deb -f "$deb" Conflicts Replaces)" = $'Conflicts: wirescape\nReplaces: wirescape' ] ||
        fail "$deb does not take the place of wirescape"
    # Only a build whose targets follow the option leaves SDL2 out of the program.
    if grep -q 'option(WIRESCAPE_WINDOW' CMakeLists.txt; then
        ! dpkg-deb -f "$deb" Depends | grep -E 'libsdl|libx11|libxcb|libwayland' ||
            fail "$deb depends on SDL2 or X"
    fi
fi
