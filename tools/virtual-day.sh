#!/usr/bin/env bash
# A long headless run on the virtual clock, under the sanitizers, whose memory must stay flat:
# by default a whole day of virtual time from 23:30 (so it crosses midnight) on each adapter.
# The test command runs its short form: `tools/virtual-day.sh 1 vga` (an hour across midnight).
#
#   bash tools/virtual-day.sh [HOURS] [ADAPTER...]     (defaults: 24, vga ega cga)
#
# For each run it prints the wall time, the peak resident memory and the resident memory at a
# tenth and at the end of the run; it fails if the run does not end with status 0 or if the
# memory at the end is more than 4 MiB above what it was a tenth of the way in. AddressSanitizer's
# quarantine is off, so that memory freed and not yet reused does not pass for a leak.
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-24}
shift || true
adapters=("$@")
[ ${#adapters[@]} -gt 0 ] || adapters=(vga ega cga)

bash tools/build.sh build-sanitize -DWIRESCAPE_SANITIZE=ON -DWIRESCAPE_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
program=build-sanitize/wirescape
seconds=$((hours * 3600))
margin_kib=4096

resident_kib() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
}

milliseconds() {
    echo $(($(date +%s%N) / 1000000))
}

for adapter in "${adapters[@]}"; do
    ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$program" --display=headless --adapter="$adapter" --seed=1 --time=23:30:00 \
        --seconds="$seconds" </dev/null &
    pid=$!
    start=$(milliseconds)
    samples=()
    # Sampled every tenth of a second while it runs.
    while kill -0 "$pid" 2>/dev/null; do
        now=$(resident_kib "$pid")
        [ "${now:-0}" -gt 0 ] && samples+=("$now")
        sleep 0.1
    done
    status=0
    wait "$pid" || status=$?
    elapsed=$(($(milliseconds) - start))
    count=${#samples[@]}
    if [ "$count" -lt 10 ]; then
        echo "virtual day: the $adapter run was too short to judge its memory ($count samples)" >&2
        exit 1
    fi
    peak=0
    for sample in "${samples[@]}"; do
        [ "$sample" -gt "$peak" ] && peak=$sample
    done
    # A tenth of the way in, the allocator has settled; from there on memory must stay flat.
    early=${samples[$((count / 10))]}
    late=${samples[$((count - 1))]}
    printf '%s: %s h of virtual time in %d.%03d s, status %d, peak %d KiB, a tenth in %d KiB, at the end %d KiB\n' \
        "$adapter" "$hours" $((elapsed / 1000)) $((elapsed % 1000)) "$status" "$peak" "$early" "$late"
    if [ "$status" -ne 0 ]; then
        echo "virtual day: the $adapter run ended with status $status" >&2
        exit 1
    fi
    if [ "$late" -gt $((early + margin_kib)) ]; then
        echo "virtual day: the $adapter run's memory grew from $early to $late KiB" >&2
        exit 1
    fi
done
