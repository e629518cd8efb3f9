#!/usr/bin/env bash
# Makes the README's gallery: docs/gallery/NAME.gif, six seconds of each of the seven scene kinds,
# recorded headless (so the same files come out every time) by wirescape's own --record. The seed
# of each kind, and how it was found, are in tools/scene_seeds.sh.
#
# Usage: tools/gallery.sh            (re)make every file of docs/gallery/
#        tools/gallery.sh --search   find the seeds again, and say them
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scene_seeds.sh

seconds=6
# A little under 30 frames a second keeps the busiest scenes under the size a page can carry.
frames_per_second=25
limit_bytes=600000

bash tools/build.sh build >/dev/null

# Records the run with seed $1 into $2, and says its size in bytes.
record() {
    build/wirescape --display=headless --seed="$1" --time="$scene_start_time" \
        --seconds="$seconds" --record-fps="$frames_per_second" --record="$2"
    stat -c %s "$2"
}

if [ "${1:-}" = "--search" ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    found=()
    for kind in "${!scene_kinds[@]}"; do
        seed=0
        while :; do
            seed=$((seed + 1))
            [ "$(first_scene_kind "$seed")" -eq "$kind" ] || continue
            size=$(record "$seed" "$scratch/run.gif")
            echo "${scene_kinds[$kind]}: seed $seed, $size bytes"
            [ "$size" -lt "$limit_bytes" ] && break
        done
        found+=("$seed")
    done
    echo "scene_seeds=(${found[*]})"
    exit 0
fi

mkdir -p docs/gallery
for kind in "${!scene_kinds[@]}"; do
    file="docs/gallery/${scene_kinds[$kind]}.gif"
    size=$(record "${scene_seeds[$kind]}" "$file")
    printf '%-32s seed %-3s %7d bytes\n' "$file" "${scene_seeds[$kind]}" "$size"
    if [ "$size" -ge "$limit_bytes" ]; then
        echo "$file is larger than $limit_bytes bytes" >&2
        exit 1
    fi
done
