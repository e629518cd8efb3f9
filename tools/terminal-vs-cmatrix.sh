#!/usr/bin/env bash
# What wirescape's terminal front-end costs beside Debian's cmatrix, the usual yardstick of a
# busy text-mode screen saver: both run at once, each in a tmux pane of the same size, for the
# same seconds; the bytes each writes to its terminal (tmux's pipe-pane) and the CPU each uses
# (/proc/PID/stat), after a few seconds for both to settle.
#
#   bash tools/terminal-vs-cmatrix.sh [SECONDS] [COLUMNS] [ROWS] [WIRESCAPE ARGUMENTS...]
#
# Defaults: 20 seconds at 160 x 50, and the densest scene at the default options (seed 25
# builds the nest of cubes first; /T 120 keeps it for the whole run). Needs tmux, cmatrix
# (tools/install-deps.sh installs both) and build/wirescape (tools/build.sh), or the program
# WIRESCAPE names.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
columns=${2:-160}
rows=${3:-50}
shift 3 2>/dev/null || shift $#
arguments=("$@")
if [ ${#arguments[@]} -eq 0 ]; then
    arguments=(--seed=25 /T 120)
fi
settle_seconds=3
program=${WIRESCAPE:-$PWD/build/wirescape}
[ -x "$program" ] || { echo "$program is missing: run tools/build.sh first" >&2; exit 1; }
command -v cmatrix >/dev/null || { echo "cmatrix is missing: run tools/install-deps.sh" >&2; exit 1; }

folder=$(mktemp -d)
socket="wirescape-vs-cmatrix-$$"
tmux_() { env -u TMUX tmux -L "$socket" -f /dev/null "$@"; }
finish() {
    tmux_ kill-server 2>/dev/null || true
    rm -rf "$folder"
}
trap finish EXIT

quoted_arguments=$(printf ' %q' "${arguments[@]}")
start_pane() {
    local name=$1 command=$2
    tmux_ new-session -d -x "$columns" -y "$rows" -s "$name" \
        "exec env TERM=tmux-256color LC_ALL=C.UTF-8 $command"
    tmux_ pipe-pane -o -t "$name" "cat > $folder/$name.bytes"
}
start_pane wirescape "$(printf %q "$program") --display=terminal$quoted_arguments"
start_pane cmatrix "cmatrix"
sleep "$settle_seconds"

# utime + stime in clock ticks, and the bytes written so far.
cpu_ticks() { awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$1/stat"; }
written() { stat -c %s "$folder/$1.bytes"; }
declare -A pid ticks bytes
for name in wirescape cmatrix; do
    pid[$name]=$(tmux_ display -p -t "$name" '#{pane_pid}')
    ticks[$name]=$(cpu_ticks "${pid[$name]}")
    bytes[$name]=$(written "$name")
done
sleep "$seconds"
hertz=$(getconf CLK_TCK)
declare -A rate cpu
for name in wirescape cmatrix; do
    rate[$name]=$(( ($(written "$name") - bytes[$name]) / seconds ))
    cpu[$name]=$(awk -v t="$(( $(cpu_ticks "${pid[$name]}") - ticks[$name] ))" -v s="$seconds" \
        -v h="$hertz" 'BEGIN { printf "%.2f", 100 * t / h / s }')
done
echo "$columns x $rows, $seconds s, wirescape${quoted_arguments}"
printf '%-10s %12s %8s\n' "" "bytes/s" "CPU %"
for name in wirescape cmatrix; do
    printf '%-10s %12d %8s\n' "$name" "${rate[$name]}" "${cpu[$name]}"
done
awk -v w="${rate[wirescape]}" -v c="${rate[cmatrix]}" -v wc="${cpu[wirescape]}" \
    -v cc="${cpu[cmatrix]}" 'BEGIN {
        printf "wirescape / cmatrix: %.2f x the bytes, %.2f x the CPU\n", w / c, (cc > 0 ? wc / cc : 0)
    }'
