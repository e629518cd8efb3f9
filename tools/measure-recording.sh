#!/usr/bin/env bash
# Measures what --record costs, for each of the seven scene kinds (the seeds of
# tools/scene_seeds.sh):
#
#   size  the bytes of ten seconds recorded headless at the default 30 frames a second, side by
#         side with what `gifsicle -O3` makes of the same recording (Debian's gifsicle, which
#         this script installs when it is missing: it is a measuring tool, not a dependency);
#   cpu   the CPU time a window run at --fps=30 takes with and without --record, on a virtual
#         X server with SDL's software renderer, as percentage points of one core.
#
# Usage: tools/measure-recording.sh [size|cpu|all] [SECONDS]   (default: all, 20 s a CPU run)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scene_seeds.sh
what=${1:-all}
cpu_seconds=${2:-20}

bash tools/build.sh build >/dev/null
scratch=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

measure_size() {
    if ! command -v gifsicle >/dev/null; then
        sudo=()
        if [ "$(id -u)" -ne 0 ]; then
            sudo=(sudo)
        fi
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends gifsicle >/dev/null
    fi
    printf '%-14s %10s %12s %7s\n' kind "--record" "gifsicle -O3" ratio
    local total=0 total_optimised=0
    for kind in "${!scene_kinds[@]}"; do
        local name=${scene_kinds[$kind]}
        build/wirescape --display=headless --seed="${scene_seeds[$kind]}" \
            --time="$scene_start_time" --seconds=10 --record="$scratch/$name.gif"
        gifsicle -O3 "$scratch/$name.gif" -o "$scratch/$name.optimised.gif"
        local size optimised
        size=$(stat -c %s "$scratch/$name.gif")
        optimised=$(stat -c %s "$scratch/$name.optimised.gif")
        total=$((total + size))
        total_optimised=$((total_optimised + optimised))
        printf '%-14s %10d %12d %7.3f\n' "$name" "$size" "$optimised" \
            "$(awk "BEGIN {print $size / $optimised}")"
    done
    printf '%-14s %10d %12d %7.3f\n' all "$total" "$total_optimised" \
        "$(awk "BEGIN {print $total / $total_optimised}")"
}

# The CPU seconds (user and system) that one window run takes.
cpu_of() {
    local TIMEFORMAT='%U %S'
    { time SDL_RENDER_DRIVER=software DISPLAY=":$display" build/wirescape --display=window \
        --fps=30 --seconds="$cpu_seconds" "$@" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}'
}

measure_cpu() {
    display=90
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
        display=$((display + 1))
    done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    server=$!
    sleep 1
    printf '%-14s %9s %9s %8s\n' kind "plain s" "record s" "+points"
    for kind in "${!scene_kinds[@]}"; do
        local seed=${scene_seeds[$kind]} plain recorded
        plain=$(cpu_of --seed="$seed")
        recorded=$(cpu_of --seed="$seed" --record="$scratch/window.gif")
        printf '%-14s %9.2f %9.2f %8.2f\n' "${scene_kinds[$kind]}" "$plain" "$recorded" \
            "$(awk "BEGIN {print ($recorded - $plain) * 100 / $cpu_seconds}")"
    done
}

case "$what" in
    size) measure_size ;;
    cpu) measure_cpu ;;
    all)
        measure_size
        echo
        measure_cpu
        ;;
    *)
        echo "usage: tools/measure-recording.sh [size|cpu|all] [SECONDS]" >&2
        exit 2
        ;;
esac
